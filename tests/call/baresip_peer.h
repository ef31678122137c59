#pragma once

// A resident's phone for the tests: Debian's baresip on 127.0.0.1, set up in the test's own
// folder, scripted through its ctrl_tcp interface. Each process the tests start dies with the
// test process (PR_SET_PDEATHSIG) and is killed by its PID when its owner goes, on every path.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>
#include <QtEndian>
#include <cmath>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace vexa::testing {

// A file's whole text, or nothing when it cannot be read: what a program the test started said.
inline QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

inline QString baresipProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("baresip"));
}

// A port free on 127.0.0.1 at this moment, for TCP and UDP alike.
inline quint16 freePort() {
    for (;;) {
        QTcpServer tcp;
        tcp.listen(QHostAddress::LocalHost, 0);
        QUdpSocket udp;
        if (udp.bind(QHostAddress::LocalHost, tcp.serverPort()))
            return tcp.serverPort();
    }
}

// A process that goes when its owner does, and when the test process does; in a process group
// of its own, whose number is its PID, so that what it starts goes with it. What it says on
// standard error goes to `errors`, if named.
inline void startOwned(QProcess& process, const QString& program, const QStringList& arguments,
                       const QString& errors = {}) {
    process.setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    process.setStandardOutputFile(QProcess::nullDevice());
    if (errors.isEmpty())
        process.setStandardErrorFile(QProcess::nullDevice());
    else
        process.setStandardErrorFile(errors, QIODevice::Append);
    process.start(program, arguments);
}

// Asked to stop with `signal` (SIGTERM: each server ends its own children, and the agent its
// baresip), then killed with its whole group whatever is left after a while.
inline void stopOwned(QProcess& process, int signal = SIGTERM) {
    if (process.state() == QProcess::NotRunning)
        return;
    const pid_t pid = pid_t(process.processId());
    ::kill(pid, signal);
    process.waitForFinished(3000);
    ::kill(-pid, SIGKILL);
    process.waitForFinished(3000);
}

// Runs the event loop until `done` or `limitMs` has passed; the limit only keeps a broken
// test from hanging, nothing is asserted of the time taken.
template <typename Done> bool waitFor(Done done, int limitMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

// A mono 16 kHz tone, what baresip's aufile plays as a phone's microphone for the length of a
// call (at its end it hangs up).
inline void writeTone(const QString& path, int seconds) {
    const int rate = 16000;
    const quint32 samples = quint32(rate * seconds);
    QByteArray wav;
    auto put = [&](auto value) {
        value = qToLittleEndian(value);
        wav.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    wav += "RIFF";
    put(quint32(36 + samples * 2));
    wav += "WAVEfmt ";
    put(quint32(16)), put(quint16(1)), put(quint16(1)), put(quint32(rate)), put(quint32(rate * 2));
    put(quint16(2)), put(quint16(16));
    wav += "data";
    put(quint32(samples * 2));
    for (quint32 i = 0; i < samples; ++i)
        put(qint16(3000 * std::sin(2 * M_PI * 440 * i / rate)));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(wav);
}

// The real call agent (`program`) for `building`, listening at `socket`, its files in `folder` and what it
// says in `log`, its sound as `options` say (--audio-source, --audio-player, --baresip). True once
// its socket is there; false when it stopped first.
inline bool startCallAgent(QProcess& agent, const QString& program, const QString& building,
                           const QString& socket, const QString& folder, const QStringList& options,
                           const QString& log) {
    // A killed agent leaves its socket behind; the new one is known by a socket of its own.
    QFile::remove(socket);
    startOwned(agent, program,
               QStringList{QStringLiteral("--building"), building, QStringLiteral("--socket"), socket,
                           QStringLiteral("--folder"), folder} +
                   options,
               log);
    waitFor([&] { return QFile::exists(socket) || agent.state() == QProcess::NotRunning; });
    return agent.state() != QProcess::NotRunning && QFile::exists(socket);
}

// The same, its microphone playing `tone`, its loudspeaker going nowhere.
inline bool startCallAgent(QProcess& agent, const QString& program, const QString& building,
                           const QString& socket, const QString& folder, const QString& tone,
                           const QString& log) {
    return startCallAgent(agent, program, building, socket, folder,
                          QStringList{QStringLiteral("--audio-source"), QStringLiteral("aufile,") + tone,
                                      QStringLiteral("--audio-player"), QStringLiteral("aubridge,panel")},
                          log);
}

class BaresipPeer {
public:
    // `user` answers at sip:user@127.0.0.1:sipPort, or registered at `registrar` (a port on
    // 127.0.0.1) as sip:user@127.0.0.1:registrar; "auto" answers at once, "manual" rings.
    // Its microphone plays `tone` and its loudspeaker goes nowhere; without a tone, `moreConfig`
    // gives its sound (a sound card of the test's). `accountParameters` go on its account as they
    // are (";mediaenc=srtp-mand"), `moreConfig` at the end of its config ("sip_certificate PATH").
    BaresipPeer(const QString& folder, const QString& user, const QString& answerMode, const QString& tone,
                quint16 registrar = 0, const QString& accountParameters = {}, const QString& moreConfig = {})
        : m_sipPort(freePort()), m_user(user), m_registrar(registrar) {
        QDir().mkpath(folder);
        const quint16 control = freePort();
        QFile config(folder + QStringLiteral("/config"));
        config.open(QIODevice::WriteOnly);
        config.write(QStringLiteral("poll_method epoll\n"
                                    "sip_listen 127.0.0.1:%1\n"
                                    "net_interface 127.0.0.1\n"
                                    "module_path /usr/lib/baresip/modules\n"
                                    "module g722.so\nmodule g711.so\nmodule srtp.so\nmodule dtls_srtp.so\n"
                                    "module_tmp account.so\nmodule_app menu.so\nmodule_app ctrl_tcp.so\n"
                                    "ctrl_tcp_listen 127.0.0.1:%2\n")
                         .arg(m_sipPort)
                         .arg(control)
                         .toUtf8());
        if (!tone.isEmpty())
            config.write(QStringLiteral("audio_player aubridge,%1\n"
                                        "audio_source aufile,%2\n"
                                        "audio_alert aubridge,%1\n"
                                        "module aufile.so\nmodule aubridge.so\n")
                             .arg(user, tone)
                             .toUtf8());
        config.write(moreConfig.toUtf8() + '\n');
        config.close();
        // No account at start: added once the test hears baresip's events, so that it hears the
        // registration too.
        QFile accounts(folder + QStringLiteral("/accounts"));
        accounts.open(QIODevice::WriteOnly);
        accounts.close();
        startOwned(m_process, baresipProgram(), {QStringLiteral("-f"), folder});
        QObject::connect(&m_control, &QTcpSocket::readyRead, [this] { onReadable(); });
        waitFor([&] {
            if (m_control.state() == QAbstractSocket::UnconnectedState)
                m_control.connectToHost(QHostAddress::LocalHost, control);
            return m_control.waitForConnected(100);
        });
        command(QStringLiteral("uanew"),
                (registrar ? QStringLiteral("<sip:%1@127.0.0.1:%2>;regint=60;outbound=\"sip:127.0.0.1:%2\";"
                                            "answermode=%3")
                                 .arg(user)
                                 .arg(registrar)
                                 .arg(answerMode)
                           : QStringLiteral("<sip:%1@127.0.0.1:%2>;regint=0;answermode=%3")
                                 .arg(user)
                                 .arg(m_sipPort)
                                 .arg(answerMode)) +
                    accountParameters);
    }
    ~BaresipPeer() { stopOwned(m_process); }

    bool ready() const { return m_control.state() == QAbstractSocket::ConnectedState; }
    QString address() const {
        return QStringLiteral("sip:%1@127.0.0.1:%2").arg(m_user).arg(m_registrar ? m_registrar : m_sipPort);
    }
    quint16 sipPort() const { return m_sipPort; }

    void command(const QString& command, const QString& params = {}) {
        const QByteArray json = QJsonDocument(QJsonObject{{QStringLiteral("command"), command},
                                                          {QStringLiteral("params"), params}})
                                    .toJson(QJsonDocument::Compact);
        m_control.write(QByteArray::number(json.size()) + ':' + json + ',');
        m_control.flush();
    }

    // The types of the call events it has seen: "CALL_INCOMING", "CALL_ESTABLISHED"…
    const QStringList& seen() const { return m_seen; }
    bool waitToSee(const QString& type) {
        return waitFor([&] { return m_seen.contains(type); });
    }
    // What baresip said with the last event of `type` ("Connection reset by peer" with a
    // CALL_CLOSED), or nothing.
    QString paramOf(const QString& type) const {
        const qsizetype last = m_seen.lastIndexOf(type);
        return last >= 0 ? m_params.at(last) : QString();
    }

private:
    void onReadable() {
        m_buffer += m_control.readAll();
        for (qsizetype colon; (colon = m_buffer.indexOf(':')) >= 0;) {
            const qsizetype length = m_buffer.left(colon).toLongLong();
            if (m_buffer.size() < colon + length + 2)
                return;
            const QJsonObject o = QJsonDocument::fromJson(m_buffer.mid(colon + 1, length)).object();
            m_buffer.remove(0, colon + length + 2);
            if (o.value(QStringLiteral("event")).toBool()) {
                m_seen << o.value(QStringLiteral("type")).toString();
                m_params << o.value(QStringLiteral("param")).toString();
            }
        }
    }

    quint16 m_sipPort;
    QString m_user;
    quint16 m_registrar;
    QProcess m_process;
    QTcpSocket m_control;
    QByteArray m_buffer;
    QStringList m_seen;
    QStringList m_params; // each event's, beside m_seen
};

} // namespace vexa::testing
