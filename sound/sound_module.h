#pragma once

#include "sound/prompt_player.h"

#include <QString>

#include <memory>

namespace vexa {

// The SDL player, loaded from its module beside the program when sound is first wanted: after the
// window's first frame. Linked into the program, SDL and the thirty-odd libraries it brings
// (PulseAudio, libsndfile, FLAC, Wayland, X extensions...) would be mapped at start-up, costing
// the first frame time and memory for a device that opens only after it.
class SoundModulePlayer final : public PromptPlayer {
public:
    explicit SoundModulePlayer(QString modulePath);
    ~SoundModulePlayer() override;
    SoundModulePlayer(const SoundModulePlayer&) = delete;
    SoundModulePlayer& operator=(const SoundModulePlayer&) = delete;

    // Loads the module and opens the audio device. Without the module, says so once on stderr and
    // stays silent for good; without a device, the module's player does the same. Called again,
    // it does nothing. play() calls it if nobody has.
    void open();

    void play(const QString& path) override;

    // The module's file in `folder`: the program's own folder, in the build tree as installed.
    static QString modulePathIn(const QString& folder);

private:
    QString m_modulePath;
    bool m_opened = false;
    std::unique_ptr<PromptPlayer> m_player; // made by the module; null while silent
};

} // namespace vexa

// The module's one entry point: a new SDL player, its device opened (or silent, having said why
// through Qt's logging, which the module shares with the program), owned by the caller. The
// number in its name changes with this declaration, so that a module left from another build
// is refused instead of misread.
extern "C" vexa::PromptPlayer* vexa_sound_open_player_3();
