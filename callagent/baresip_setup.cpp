#include "callagent/baresip_setup.h"

#include "io/printable.h"
#include "io/regular_file.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QUrl>
#include <array>

namespace vexa::agent {
namespace {

// "sip:panel@127.0.0.1:5070" -> "127.0.0.1:5070" when the host is an address of this machine's
// own: baresip then listens and sends its media there alone.
struct Host {
    QString address;
    int port = -1;
};

Host hostOf(const QString& sip) {
    const qsizetype at = sip.indexOf(u'@');
    QString rest = sip.mid(at >= 0 ? at + 1 : sip.indexOf(u':') + 1);
    rest = rest.left(rest.indexOf(u';') >= 0 ? rest.indexOf(u';') : rest.size());
    const qsizetype colon = rest.lastIndexOf(u':');
    Host host{rest.left(colon), colon >= 0 ? rest.mid(colon + 1).toInt() : 5060};
    // With no port, the whole rest is the host and SIP's usual 5060 stands.
    if (colon < 0)
        host.address = rest;
    return host;
}

Result<Done> writePrivate(const QString& path, const QByteArray& text) {
    QFile file(path);
    // Owner-only permissions are set before the text goes in, and a short write fails the same way
    // as a file that would not open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(text) != text.size())
        return Failure{QStringLiteral("cannot write %1: %2").arg(printable(path), file.errorString())};
    return Done{};
}

Result<QString> readPassword(const QString& path) {
    QByteArray bytes;
    QString why;
    if (readRegularFile(path, 4096, bytes, &why) != FileRead::Ok)
        return Failure{QStringLiteral("cannot read the password file %1: %2").arg(printable(path), why)};
    // Trimmed, so the file's trailing line end is not part of the password.
    const QString password = QString::fromUtf8(bytes).trimmed();
    // baresip reads an account's parameters up to the next ';' or space.
    if (password.isEmpty() || std::any_of(password.begin(), password.end(), [](QChar c) {
            // Control characters, '"' and '>' are refused along with ';' and whitespace.
            return c.isSpace() || c == u';' || c == u'"' || c == u'>' || c.unicode() < 0x20;
        }))
        return Failure{QStringLiteral("the password in %1 is empty or has a space, ';', '\"' or '>', "
                                      "which baresip cannot take")
                           .arg(printable(path))};
    return password;
}

// What baresip calls each media encryption in an account (";mediaenc="), and the module that
// brings it.
struct MediaEncryptionName {
    MediaEncryption encryption;
    const char* mediaenc;
    const char* module;
};
// Srtp and SrtpMandatory share srtp.so. An encryption absent from the table gets no module and no
// mediaenc parameter.
constexpr std::array<MediaEncryptionName, 3> kMediaEncryptionNames{{
    {MediaEncryption::Srtp, "srtp", "srtp.so"},
    {MediaEncryption::SrtpMandatory, "srtp-mand", "srtp.so"},
    {MediaEncryption::DtlsSrtp, "dtls_srtp", "dtls_srtp.so"},
}};

const MediaEncryptionName* mediaEncryptionName(MediaEncryption encryption) {
    for (const MediaEncryptionName& name : kMediaEncryptionNames)
        if (name.encryption == encryption)
            return &name;
    return nullptr;
}

// The module that drives `device` ("alsa,default" needs alsa.so).
QString moduleOf(const QString& device) {
    // Everything before the first comma names the module; a device with no comma, such as "pulse",
    // gives pulse.so.
    return device.section(u',', 0, 0) + QStringLiteral(".so");
}

} // namespace

Result<Done> writeBaresipSetup(const CallSettings& call, const BaresipOptions& options) {
    // mkpath also succeeds on an existing folder, whose permissions are then set to owner-only
    // each time.
    if (!QDir().mkpath(options.folder) ||
        !QFile::setPermissions(options.folder,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return Failure{QStringLiteral("cannot make the folder %1").arg(printable(options.folder))};

    const Host own = hostOf(call.account);
    QStringList config{
        QStringLiteral("poll_method epoll"),
        QStringLiteral("call_max_calls 16"),
        QStringLiteral("audio_player %1").arg(options.audioPlayer),
        QStringLiteral("audio_source %1").arg(options.audioSource),
        QStringLiteral("audio_alert %1").arg(options.audioPlayer),
        QStringLiteral("module_path /usr/lib/baresip/modules"),
        // G.722 first: wideband where the phone has it, G.711 where it has not.
        QStringLiteral("module g722.so"),
        QStringLiteral("module g711.so"),
        QStringLiteral("module_tmp account.so"),
        QStringLiteral("module_app menu.so"),
        QStringLiteral("module_app ctrl_tcp.so"),
        QStringLiteral("ctrl_tcp_listen 127.0.0.1:%1").arg(options.controlPort),
    };
    // Added only when not already there, so a source and player on one driver, alsa for both say,
    // load it once.
    for (const QString& module : QStringList{moduleOf(options.audioSource), moduleOf(options.audioPlayer)})
        if (!config.contains(QStringLiteral("module ") + module))
            config << QStringLiteral("module ") + module;
    if (const MediaEncryptionName* name = mediaEncryptionName(call.mediaEncryption))
        config << QStringLiteral("module %1").arg(QLatin1String(name->module));
    // Only a literal address parses. A host name gives a null QHostAddress and leaves sip_listen
    // and net_interface out of the config.
    if (!QHostAddress(own.address).isNull()) {
        config << QStringLiteral("sip_listen %1:%2").arg(own.address).arg(own.port);
        config << QStringLiteral("net_interface %1").arg(own.address);
    }

    const QDir folder(options.folder);
    // The config goes first; if it fails, the accounts file is not touched.
    if (Result<Done> written =
            writePrivate(folder.filePath(QStringLiteral("config")), config.join(u'\n').toUtf8() + '\n');
        !written)
        return written;
    // No account in it: the agent adds the one account once it hears baresip's events, so that
    // it hears how the registration went, and the password never lies in a file.
    return writePrivate(folder.filePath(QStringLiteral("accounts")), {});
}

Result<QString> accountLine(const CallSettings& call) {
    QString account = u'<' + call.account + QStringLiteral(">;answermode=manual");
    if (call.registrar.isEmpty()) {
        account += QStringLiteral(";regint=0");
    } else {
        account += QStringLiteral(";regint=600;outbound=\"%1\"").arg(call.registrar);
    }
    if (const MediaEncryptionName* name = mediaEncryptionName(call.mediaEncryption))
        account += QStringLiteral(";mediaenc=%1").arg(QLatin1String(name->mediaenc));
    if (!call.passwordFile.isEmpty()) {
        const Result<QString> password = readPassword(call.passwordFile);
        // A password file that cannot be read, or that holds a refused password, fails the whole
        // line, so no account goes out without its password.
        if (!password)
            return Failure{password.why()};
        account += QStringLiteral(";auth_pass=") + *password;
    }

    return account;
}

} // namespace vexa::agent
