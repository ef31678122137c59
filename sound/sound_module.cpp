#include "sound/sound_module.h"

#include "io/log.h"
#include "io/printable.h"
#include "io/regular_file.h"

#include <QFile>

#include <dlfcn.h>

#include <exception>

namespace vexa {
namespace {

constexpr char kEntry[] = "vexa_sound_open_player_3";

} // namespace

SoundModulePlayer::SoundModulePlayer(QString modulePath) : m_modulePath(std::move(modulePath)) {}

// The module stays loaded to the end: unloading SDL and what it loaded would only risk its exit
// handlers finding their code gone.
SoundModulePlayer::~SoundModulePlayer() = default;

QString SoundModulePlayer::modulePathIn(const QString& folder) {
    return folder + QStringLiteral("/" VEXA_SOUND_MODULE_FILE);
}

void SoundModulePlayer::open() {
    if (m_opened)
        return;
    m_opened = true;
    // Its messages quote the module's name, and the loader's the names of what it needs.
    const auto goSilent = [](const QString& why) {
        qCWarning(lcSound).noquote() << QStringLiteral(
                                            "cannot load the sound module (%1); the panel goes on silently.")
                                            .arg(printable(why));
    };
    // The loader opens what it is given and waits on it: a FIFO in the module's place would
    // hold the window's thread for good, a device would be read without end.
    if (const RegularFile file(m_modulePath); file.status() != FileRead::Ok) {
        goSilent(m_modulePath + QStringLiteral(": ") + file.refusal());
        return;
    }
    void* module = dlopen(QFile::encodeName(m_modulePath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        goSilent(QString::fromLocal8Bit(dlerror()));
        return;
    }
    const auto entry = reinterpret_cast<decltype(&vexa_sound_open_player_3)>(dlsym(module, kEntry));
    if (!entry) {
        dlclose(module);
        goSilent(m_modulePath +
                 QStringLiteral(" has no %1: not this panel's module").arg(QLatin1String(kEntry)));
        return;
    }
    try {
        m_player.reset(entry());
    } catch (const std::exception& e) {
        goSilent(QString::fromLocal8Bit(e.what()));
    }
}

void SoundModulePlayer::play(const QString& path) {
    open();
    if (m_player)
        m_player->play(path);
}

} // namespace vexa
