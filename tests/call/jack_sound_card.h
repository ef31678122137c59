#pragma once

// A sound card for real calls on a machine with none: a JACK server on its dummy driver, which
// keeps time as a card does, and the test's mouths and ears as clients of it. Each baresip (the
// agent's, the phone's) is a JACK client too, and the test wires its microphone to a mouth and
// its loudspeaker to an ear. Mouths and ears count the server's frames, so that what an ear hears
// is placed in time against what a mouth said, to the sample.

#include "baresip_peer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <jack/jack.h>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <vector>

namespace vexa::testing {

// JACK keeps its server's socket and shared memory in /dev/shm, some of it under fixed names,
// and leaves some behind. While one of these lives, the process (and what it starts from this
// thread) sees a /dev/shm of its own, `folder`, in a mount namespace of its own: nothing JACK
// writes lands outside it. Needs the right to mount (root here).
class OwnShm {
public:
    explicit OwnShm(const QString& folder) {
        QDir().mkpath(folder);
        const QByteArray path = QFile::encodeName(folder);
        if (::unshare(CLONE_NEWNS) != 0)
            m_why = QStringLiteral("a mount namespace: ") + QString::fromLocal8Bit(std::strerror(errno));
        else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                 ::mount(path.constData(), "/dev/shm", nullptr, MS_BIND, nullptr) != 0)
            m_why = QStringLiteral("a /dev/shm of its own: ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    ~OwnShm() {
        if (m_why.isEmpty())
            ::umount2("/dev/shm", MNT_DETACH);
    }
    OwnShm(const OwnShm&) = delete;
    OwnShm& operator=(const OwnShm&) = delete;

    // Empty once it holds; else why not.
    const QString& why() const { return m_why; }

private:
    QString m_why;
};

inline QString jackdProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("jackd"));
}

// baresip's lines for a microphone and loudspeaker on the card, as JACK client `client`: JACK
// takes floating-point samples only, and the test wires the ports itself.
inline QString baresipJackLines(const QString& client) {
    return QStringLiteral("ausrc_format float\nauplay_format float\njack_client_name %1\n"
                          "jack_connect_ports no\n")
        .arg(client);
}

// The phone's microphone and loudspeaker on the card (BaresipPeer's `audio`).
inline QString phoneOnJack(const QString& client) {
    return QStringLiteral("audio_player jack,%1\naudio_source jack,%1\naudio_alert jack,%1\nmodule jack.so\n")
               .arg(client) +
           baresipJackLines(client);
}

// The agent writes baresip's setup itself, for a real sound card (ALSA's 16-bit samples). For
// the card here, the agent is given this as its baresip: it adds the lines the card needs to
// that setup, and keeps what baresip says in FOLDER/baresip.out (the agent discards it), where
// the codec of each call is named.
inline QString agentBaresipOnJack(const QString& folder, const QString& client) {
    const QString path = QDir(folder).filePath(QStringLiteral("baresip-on-jack"));
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    script.write(QStringLiteral("#!/bin/sh\n"
                                "# started as: baresip -f FOLDER\n"
                                "cat >>\"$2/config\" <<'EOF'\n%1EOF\n"
                                "exec '%2' \"$@\" >\"$2/baresip.out\" 2>&1\n")
                     .arg(baresipJackLines(client), baresipProgram())
                     .toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// jackd on its dummy driver, named `name` (its clients find it through JACK_DEFAULT_SERVER),
// at `rate` Hz with periods of `period` frames.
class JackServer {
public:
    JackServer(const QString& name, int rate, int period, const QString& log) {
        qputenv("JACK_DEFAULT_SERVER", name.toUtf8());
        qputenv("JACK_NO_START_SERVER", "1");
        qputenv("JACK_NO_AUDIO_RESERVATION", "1");
        startOwned(m_process, jackdProgram(),
                   {QStringLiteral("--no-realtime"), QStringLiteral("-n"), name, QStringLiteral("-d"),
                    QStringLiteral("dummy"), QStringLiteral("-r"), QString::number(rate),
                    QStringLiteral("-p"), QString::number(period)},
                   log);
    }
    ~JackServer() { stopOwned(m_process); }

    bool running() const { return m_process.state() != QProcess::NotRunning; }

private:
    QProcess m_process;
};

// The card's server in a /dev/shm of its own, at `rate` Hz in periods of `period` frames: one a
// process, as JACK's client library keeps the shared memory of the first server it reached for
// the life of the process.
class JackPlace {
public:
    JackPlace(const QString& folder, int rate, int period)
        : m_shm(QDir(folder).filePath(QStringLiteral("shm"))) {
        if (baresipProgram().isEmpty() || jackdProgram().isEmpty()) {
            m_unavailable =
                QStringLiteral("baresip or jackd is not installed (Debian's baresip-core, jackd2)");
        } else if (!m_shm.why().isEmpty()) {
            m_unavailable = QStringLiteral("JACK needs ") + m_shm.why();
        } else {
            m_server = std::make_unique<JackServer>(QStringLiteral("vexa-%1").arg(::getpid()), rate, period,
                                                    QDir(folder).filePath(QStringLiteral("jackd.log")));
        }
    }

    // Why no card can be had here (a reason to skip), or empty.
    const QString& unavailable() const { return m_unavailable; }

private:
    OwnShm m_shm;
    std::unique_ptr<JackServer> m_server;
    QString m_unavailable;
};

// The test's side of the card: mouths play a signal (a function of the frame), ears record every
// frame. Mouths and ears are two JACK clients, so that sound goes one way through the graph
// (mouth, baresip's microphone; baresip's loudspeaker, ear) and JACK adds no period of its own to
// break a loop; both count frames on the server's one clock, from the first period either sees.
class JackCard {
public:
    using Signal = std::function<float(std::uint64_t frame)>;

    // Joins the server of JACK_DEFAULT_SERVER, once it answers; room for `seconds` of each ear.
    JackCard(std::vector<Signal> mouths, int ears, int seconds) : m_signals(std::move(mouths)) {
        // It says every failed try to reach a server starting, and more.
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
        waitFor([&] {
            if (!m_mouthClient)
                m_mouthClient = jack_client_open("mouth", JackNoStartServer, nullptr);
            if (m_mouthClient && !m_earClient)
                m_earClient = jack_client_open("ear", JackNoStartServer, nullptr);
            return m_earClient != nullptr;
        });
        if (!m_earClient)
            return;
        m_rate = int(jack_get_sample_rate(m_earClient));
        m_capacity = std::size_t(seconds) * std::size_t(m_rate);
        for (std::size_t i = 0; i < m_signals.size(); ++i)
            m_mouths.push_back(jack_port_register(m_mouthClient, std::to_string(i).c_str(),
                                                  JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
        for (int i = 0; i < ears; ++i) {
            m_ears.push_back(jack_port_register(m_earClient, std::to_string(i).c_str(),
                                                JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
            m_heard.emplace_back(new float[m_capacity]());
        }
        jack_set_process_callback(m_mouthClient, &JackCard::speak, this);
        jack_set_process_callback(m_earClient, &JackCard::hear, this);
        jack_activate(m_mouthClient);
        jack_activate(m_earClient);
    }
    ~JackCard() {
        for (jack_client_t* client : {m_earClient, m_mouthClient})
            if (client)
                jack_client_close(client);
    }
    JackCard(const JackCard&) = delete;
    JackCard& operator=(const JackCard&) = delete;

    bool ready() const { return m_earClient != nullptr; }
    int rate() const { return m_rate; }
    // The frames the ears have heard so far.
    std::uint64_t frames() const { return m_heardFrames.load(std::memory_order_acquire); }

    // Wires mouth `mouth` to the microphone of baresip's JACK client `client`, and its
    // loudspeaker to ear `ear`. baresip opens them when a call's audio starts, each as a client of
    // its own ("panel", "panel-01"): true once both are wired.
    bool wire(int mouth, int ear, const QString& client) {
        const QString of = u'^' + QRegularExpression::escape(client) + QStringLiteral("(-[0-9]+)?:");
        return waitFor([&] {
            const bool spoken =
                connectAll(of + QStringLiteral("input_"), JackPortIsInput, [&](const char* port) {
                    return jack_connect(m_mouthClient, jack_port_name(m_mouths[mouth]), port);
                });
            const bool heard =
                connectAll(of + QStringLiteral("output_"), JackPortIsOutput, [&](const char* port) {
                    return jack_connect(m_earClient, port, jack_port_name(m_ears[ear]));
                });
            return spoken && heard;
        });
    }

    // What ear `ear` heard from frame `from` up to `to` (at most what it has heard so far).
    std::vector<float> heard(int ear, std::uint64_t from, std::uint64_t to) const {
        to = std::min({to, frames(), std::uint64_t(m_capacity)});
        if (from >= to)
            return {};
        return std::vector<float>(m_heard[ear].get() + from, m_heard[ear].get() + to);
    }

    // Waits until the ears have heard past `frame`.
    bool waitForFrame(std::uint64_t frame) {
        return waitFor([&] { return frames() >= frame; }, 60000);
    }

private:
    template <typename Connect>
    bool connectAll(const QString& pattern, unsigned long flags, Connect connect) {
        const char** ports =
            jack_get_ports(m_earClient, pattern.toUtf8().constData(), JACK_DEFAULT_AUDIO_TYPE, flags);
        if (!ports)
            return false;
        bool all = true;
        for (const char** port = ports; *port; ++port) {
            const int status = connect(*port);
            all = all && (status == 0 || status == EEXIST);
        }
        jack_free(ports);
        return all;
    }

    // The frame of this period's first sample, counted from the first period either client saw.
    std::uint64_t frameOf(jack_client_t* client) {
        const std::uint64_t now = jack_last_frame_time(client);
        std::uint64_t origin = kNoOrigin;
        m_origin.compare_exchange_strong(origin, now);
        return now - m_origin.load();
    }

    static int speak(jack_nframes_t n, void* self) {
        auto* card = static_cast<JackCard*>(self);
        const std::uint64_t start = card->frameOf(card->m_mouthClient);
        for (std::size_t m = 0; m < card->m_mouths.size(); ++m) {
            auto* out = static_cast<float*>(jack_port_get_buffer(card->m_mouths[m], n));
            for (jack_nframes_t i = 0; i < n; ++i)
                out[i] = card->m_signals[m](start + i);
        }
        return 0;
    }

    static int hear(jack_nframes_t n, void* self) {
        auto* card = static_cast<JackCard*>(self);
        const std::uint64_t start = card->frameOf(card->m_earClient);
        for (std::size_t e = 0; e < card->m_ears.size(); ++e) {
            const auto* in = static_cast<const float*>(jack_port_get_buffer(card->m_ears[e], n));
            for (jack_nframes_t i = 0; i < n && start + i < card->m_capacity; ++i)
                card->m_heard[e][start + i] = in[i];
        }
        card->m_heardFrames.store(start + n, std::memory_order_release);
        return 0;
    }

    static constexpr std::uint64_t kNoOrigin = ~std::uint64_t(0);
    std::vector<Signal> m_signals;
    jack_client_t* m_mouthClient = nullptr;
    jack_client_t* m_earClient = nullptr;
    int m_rate = 0;
    std::size_t m_capacity = 0;
    std::vector<jack_port_t*> m_mouths;
    std::vector<jack_port_t*> m_ears;
    std::vector<std::unique_ptr<float[]>> m_heard;
    std::atomic<std::uint64_t> m_origin{kNoOrigin};
    std::atomic<std::uint64_t> m_heardFrames{0};
};

} // namespace vexa::testing
