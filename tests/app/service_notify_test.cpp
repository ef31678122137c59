// The panel as a systemd service: READY=1 once its first frame is painted, then watchdog pings
// from the window's thread, which stop while the panel does not run; outside systemd, nothing.
// The real program talks to a notification socket of the test's own.
#include "app/service_notify.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vexa::testing {
namespace {

TEST(WatchdogPings, HalfTheIntervalAndABadValueSaidOnce) {
    const struct {
        const char* name;
        bool set;
        QByteArray usec;
        int everyMs;
        const char* warning; // a part of the line on stderr, or "" for none
    } rows[] = {
        {"unset", false, "", 0, ""},
        {"ten seconds", true, "10000000", 5000, ""},
        {"odd microseconds", true, "200999", 100, ""},
        {"the shortest", true, "100000", 50, ""},
        {"a day", true, "86400000000", 43200000, ""},
        {"empty", true, "", 0, "'', not a whole number"},
        {"words", true, "ten seconds", 0, "'ten seconds', not a whole number"},
        {"negative", true, "-5000000", 0, "not a whole number"},
        {"with a sign", true, "+5000000", 0, "not a whole number"},
        {"with a unit", true, "5s", 0, "not a whole number"},
        {"trailing space", true, "5000000 ", 0, "not a whole number"},
        {"fraction", true, "5000000.5", 0, "not a whole number"},
        {"zero", true, "0", 0, "is 0; the watchdog is not pinged"},
        {"too short", true, "1000", 50, "pings every 50 ms"},
        {"too long", true, "86400000001", 43200000, "pings every 12 hours"},
        {"beyond 64 bits", true, "99999999999999999999999", 43200000, "pings every 12 hours"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const WatchdogPings pings = watchdogPings(row.set, row.usec);
        EXPECT_EQ(pings.everyMs, row.everyMs);
        if (*row.warning) {
            EXPECT_TRUE(pings.warning.contains(QLatin1String(row.warning))) << pings.warning.toStdString();
            EXPECT_TRUE(pings.warning.startsWith(QLatin1String("WATCHDOG_USEC")))
                << pings.warning.toStdString();
        } else {
            EXPECT_TRUE(pings.warning.isEmpty()) << pings.warning.toStdString();
        }
    }
}

TEST(ServiceNotifier, OutsideSystemdKeepsNoTimer) {
    const QByteArray saved = qgetenv("NOTIFY_SOCKET");
    qunsetenv("NOTIFY_SOCKET");
    qputenv("WATCHDOG_USEC", "200000");
    ServiceNotifier notifier;
    notifier.ready();
    EXPECT_FALSE(notifier.underSystemd());
    EXPECT_TRUE(notifier.findChildren<QTimer*>().isEmpty());
    qunsetenv("WATCHDOG_USEC");
    if (!saved.isEmpty())
        qputenv("NOTIFY_SOCKET", saved);
}

// An AF_UNIX datagram socket, as systemd listens on: a path, or "@name" in the abstract
// namespace.
class NotifySocket {
public:
    explicit NotifySocket(const std::string& address) : m_address(address) {
        m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        // A path keeps room for its terminating zero; an abstract name may fill sun_path.
        address.copy(where.sun_path, sizeof where.sun_path - (address.front() == '@' ? 0 : 1));
        if (address.front() == '@')
            where.sun_path[0] = '\0';
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size() +
                                                   (address.front() == '@' ? 0 : 1));
        m_bound = m_fd >= 0 && bind(m_fd, reinterpret_cast<const sockaddr*>(&where), length) == 0;
    }
    ~NotifySocket() {
        if (m_fd >= 0)
            close(m_fd);
    }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    bool bound() const { return m_bound; }
    const std::string& address() const { return m_address; }

    // The next message, or nothing once `waitMs` has passed without one.
    std::optional<std::string> receive(int waitMs) {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, waitMs) != 1)
            return std::nullopt;
        char buffer[4096];
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        return n < 0 ? std::nullopt : std::optional<std::string>(std::string(buffer, static_cast<size_t>(n)));
    }
    // Throws away what was sent before now.
    void drain() {
        while (receive(0)) {
        }
    }
    // Sends to itself until its queue takes no more, as a listener that stopped reading leaves
    // it; how many it took.
    int fill() {
        sockaddr_un where{};
        socklen_t length = sizeof where;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&where), &length);
        const int sender = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        int sent = 0;
        while (sendto(sender, "X", 1, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&where), length) == 1)
            ++sent;
        const bool full = errno == EAGAIN;
        close(sender);
        return full ? sent : -1;
    }

private:
    std::string m_address;
    int m_fd = -1;
    bool m_bound = false;
};

// A generous wait for messages that come at once, so that a loaded machine (or the sanitizer
// build) is not mistaken for a fault.
constexpr int patienceMs = 20000;
// The pings the tests ask for come every 100 ms.
constexpr const char* watchdogUsec = "200000";
constexpr int pingMs = 100;

// Where systemd may put its notification socket.
enum class Address {
    SocketFile,
    AbstractSocket,
    LongestAbstractName, // 107 bytes after the '@', which stands for sun_path's leading zero
};

class PanelUnderSystemd : public ::testing::TestWithParam<Address> {
protected:
    // With `trace`, the panel's trace is kept for traceLines().
    void start(const QString& notifySocket, const QByteArray& usec, bool trace = false) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        env.remove(QStringLiteral("NOTIFY_SOCKET"));
        env.remove(QStringLiteral("WATCHDOG_USEC"));
        if (!notifySocket.isEmpty())
            env.insert(QStringLiteral("NOTIFY_SOCKET"), notifySocket);
        if (!usec.isNull())
            env.insert(QStringLiteral("WATCHDOG_USEC"), QString::fromLatin1(usec));
        // The kiosk's compositor is the unit's main process: the panel pings all the same.
        env.insert(QStringLiteral("WATCHDOG_PID"), QStringLiteral("1"));
        panel.setProcessEnvironment(env);
        if (!trace)
            panel.setStandardOutputFile(QProcess::nullDevice());
        panel.setStandardErrorFile(stderrPath());
        panel.start(QStringLiteral(VEXA_PANEL_PROGRAM),
                    trace ? QStringList{QStringLiteral("--trace")} : QStringList{});
        ASSERT_TRUE(panel.waitForStarted(patienceMs)) << panel.errorString().toStdString();
    }

    void TearDown() override {
        if (panel.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(panel.processId()), SIGCONT);
        panel.kill();
        panel.waitForFinished(patienceMs);
    }

    // Waits until the panel is really stopped, not merely sent SIGSTOP.
    bool stopped() {
        const QString stat = QStringLiteral("/proc/%1/stat").arg(panel.processId());
        for (int i = 0; i < patienceMs / 10; ++i) {
            QFile file(stat);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            const QByteArray text = file.readAll();
            // The state follows the command's name in brackets: "1234 (vexa-panel) T ...".
            const qsizetype close = text.lastIndexOf(')');
            if (close >= 0 && text.mid(close + 2, 1) == "T")
                return true;
            usleep(10000);
        }
        return false;
    }

    QStringList stderrLines() {
        QFile file(stderrPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QString stderrPath() const { return folder.filePath(QStringLiteral("stderr.txt")); }

    // Waits until the trace holds `count` lines with `text`, or patience runs out; how many it holds.
    int traceLinesWith(const QByteArray& text, int count) {
        for (int waited = 0; traced.count(text) < count && waited < patienceMs; waited += 50) {
            panel.waitForReadyRead(50);
            traced += panel.readAllStandardOutput();
        }
        return int(traced.count(text));
    }
    QByteArray traced;

    // The line the panel writes once under systemd, for the service's journal.
    const QRegularExpression onTheScreen{
        QStringLiteral(R"(^vexa-panel: version \S+ on the screen \d+ ms after start, at scale 1; ready\.$)")};

    QTemporaryDir folder;
    QProcess panel;
};

TEST_P(PanelUnderSystemd, ReadyThenPingsThatStopWhileThePanelIsStopped) {
    const std::string abstract = "@vexa-notify-test-" + std::to_string(getpid());
    std::string address;
    switch (GetParam()) {
    case Address::SocketFile:
        address = folder.filePath(QStringLiteral("notify")).toStdString();
        break;
    case Address::AbstractSocket:
        address = abstract;
        break;
    case Address::LongestAbstractName:
        address = abstract + '-' + std::string(sizeof(sockaddr_un::sun_path) - abstract.size() - 1, 'x');
        ASSERT_EQ(address.size(), sizeof(sockaddr_un::sun_path));
        break;
    }
    NotifySocket socket(address);
    ASSERT_TRUE(socket.bound()) << socket.address();
    start(QString::fromStdString(socket.address()), watchdogUsec);

    EXPECT_EQ(socket.receive(patienceMs), "READY=1");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(socket.receive(patienceMs), "WATCHDOG=1") << "ping " << i;
    // The service's journal has one line of the panel's own: when it came up, and how large.
    const QStringList up = stderrLines().filter(onTheScreen);
    ASSERT_EQ(up.size(), 1) << stderrLines().join(u'\n').toStdString();
    EXPECT_TRUE(
        up[0].startsWith(QStringLiteral("vexa-panel: version ") + QStringLiteral(VEXA_VERSION) + u' '))
        << up[0].toStdString();

    // A panel that does not run does not ping, so systemd would restart it.
    ::kill(static_cast<pid_t>(panel.processId()), SIGSTOP);
    ASSERT_TRUE(stopped());
    socket.drain();
    EXPECT_EQ(socket.receive(5 * pingMs), std::nullopt);

    ::kill(static_cast<pid_t>(panel.processId()), SIGCONT);
    EXPECT_EQ(socket.receive(patienceMs), "WATCHDOG=1");
    EXPECT_EQ(socket.receive(patienceMs), "WATCHDOG=1");
    EXPECT_TRUE(stderrLines().filter(QStringLiteral("WATCHDOG")).isEmpty())
        << stderrLines().join(u'\n').toStdString();
    EXPECT_TRUE(stderrLines().filter(QStringLiteral("NOTIFY")).isEmpty())
        << stderrLines().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(, PanelUnderSystemd,
                         ::testing::Values(Address::SocketFile, Address::AbstractSocket,
                                           Address::LongestAbstractName),
                         [](const ::testing::TestParamInfo<Address>& info) {
                             switch (info.param) {
                             case Address::SocketFile:
                                 return std::string("SocketFile");
                             case Address::AbstractSocket:
                                 return std::string("AbstractSocket");
                             case Address::LongestAbstractName:
                                 return std::string("LongestAbstractName");
                             }
                             return std::string();
                         });

// Without a watchdog interval it can use, the panel still says it is ready, says once what
// is wrong, and does not ping.
TEST_F(PanelUnderSystemd, AnUnusableWatchdogIntervalIsSaidOnceAndNotPinged) {
    NotifySocket socket(folder.filePath(QStringLiteral("notify")).toStdString());
    ASSERT_TRUE(socket.bound());
    start(QString::fromStdString(socket.address()), "5 seconds");
    EXPECT_EQ(socket.receive(patienceMs), "READY=1");
    EXPECT_EQ(socket.receive(3 * pingMs), std::nullopt);
    EXPECT_EQ(stderrLines().filter(QStringLiteral("WATCHDOG_USEC")).size(), 1)
        << stderrLines().join(u'\n').toStdString();
}

// A socket that is not there: said once, however many pings fail, and the panel runs on.
TEST_F(PanelUnderSystemd, ASocketThatIsNotThereIsSaidOnce) {
    start(folder.filePath(QStringLiteral("nobody-listens")), watchdogUsec);
    const auto said = [&] { return stderrLines().filter(QStringLiteral("NOTIFY_SOCKET")); };
    for (int i = 0; i < patienceMs / 10 && said().isEmpty(); ++i)
        usleep(10000);
    usleep(3 * pingMs * 1000); // three failed pings later
    EXPECT_EQ(said().size(), 1) << stderrLines().join(u'\n').toStdString();
    EXPECT_EQ(panel.state(), QProcess::Running);
}

// A listener that stops reading leaves the socket's queue full: pings are dropped, said once,
// and the window's thread goes on (a send that waited for room would stop it, and its clock,
// for good).
TEST_F(PanelUnderSystemd, ASocketNobodyReadsNeverStopsTheWindow) {
    NotifySocket socket(folder.filePath(QStringLiteral("notify")).toStdString());
    ASSERT_TRUE(socket.bound());
    ASSERT_GT(socket.fill(), 0);
    start(QString::fromStdString(socket.address()), watchdogUsec, true);
    // The clock's tick, once a second, is the window's thread at work; pings are due ten times as often.
    EXPECT_GE(traceLinesWith(R"("ev":"Timer","el":"tmrSystemTimer")", 3), 3);
    EXPECT_EQ(panel.state(), QProcess::Running);
    const QStringList said = stderrLines().filter(QStringLiteral("NOTIFY_SOCKET"));
    ASSERT_EQ(said.size(), 1) << stderrLines().join(u'\n').toStdString();
    EXPECT_TRUE(said[0].endsWith(QString::fromLocal8Bit(std::strerror(EAGAIN)))) << said[0].toStdString();
}

// READY=1 dropped on a full queue is sent again once the queue has room: nothing else would
// tell systemd the panel is up, and its start would time out. With or without watchdog pings
// (which a full queue drops too, and the next one makes up for).
TEST_F(PanelUnderSystemd, AReadyDroppedOnAFullQueueIsSentAgain) {
    for (const QByteArray& usec : {QByteArray(), QByteArray(watchdogUsec)}) {
        SCOPED_TRACE(usec.isNull() ? "no watchdog" : "a watchdog");
        NotifySocket socket(folder.filePath(QStringLiteral("notify")).toStdString());
        ASSERT_TRUE(socket.bound());
        ASSERT_GT(socket.fill(), 0);
        start(QString::fromStdString(socket.address()), usec);
        const auto said = [&] { return stderrLines().filter(QStringLiteral("NOTIFY_SOCKET")); };
        for (int i = 0; i < patienceMs / 10 && said().isEmpty(); ++i)
            usleep(10000);
        ASSERT_EQ(said().size(), 1) << stderrLines().join(u'\n').toStdString();
        // The listener reads again: what filled the queue, then what the panel sends.
        QElapsedTimer waited;
        waited.start();
        std::optional<std::string> message;
        do
            message = socket.receive(patienceMs);
        while (message && *message != "READY=1" && waited.elapsed() < patienceMs);
        EXPECT_EQ(message, "READY=1");
        panel.kill();
        panel.waitForFinished(patienceMs);
        QFile::remove(folder.filePath(QStringLiteral("notify")));
        QFile::remove(stderrPath());
    }
}

// NOTIFY_SOCKET comes from whoever started the panel: quoted in the panel's line, its escape
// sequences and line breaks show as text, and forge no line.
TEST_F(PanelUnderSystemd, AHostileSocketNameIsShownEscapedInOneLine) {
    const struct {
        const char* name;
        QString address;
        const char* shown; // within the line
    } rows[] = {
        {"terminal escapes and a bell", QStringLiteral("/nowhere/\x1b[2J\x1b]0;owned\x07"),
         R"(/nowhere/\x1b[2J\x1b]0;owned\x07')"},
        {"a forged line", QStringLiteral("/nowhere\nvexa-panel: replay finished OK"),
         R"('/nowhere\nvexa-panel: replay finished OK')"},
        {"neither a path nor @name", QStringLiteral("\x1b[31mred"), R"('\x1b[31mred')"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        start(row.address, watchdogUsec);
        const auto said = [&] { return stderrLines().filter(QStringLiteral("NOTIFY_SOCKET")); };
        for (int i = 0; i < patienceMs / 10 && said().isEmpty(); ++i)
            usleep(10000);
        panel.kill();
        panel.waitForFinished(patienceMs);
        QFile file(stderrPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray err;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty() && !onTheScreen.match(QString::fromUtf8(line)).hasMatch())
                err += line + '\n';
        EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
        EXPECT_EQ(err.count('\x1b') + err.count('\x07'), 0) << err.toStdString();
        EXPECT_TRUE(err.startsWith("vexa-panel: cannot notify systemd through NOTIFY_SOCKET='"))
            << err.toStdString();
        EXPECT_TRUE(err.contains(row.shown)) << err.toStdString();
    }
}

} // namespace
} // namespace vexa::testing
