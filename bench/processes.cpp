/*
 * Starts, watches and ends the bench's child processes with posix_spawn and wait4, and brings up
 * an Xvfb server of the bench's own for them. Each Child enlists its pid in a fixed table of
 * atomics when it is spawned and discharges it when it is reaped, so the handler that
 * endChildrenOnInterrupt installs can send SIGTERM to whatever is still alive. runToEnd and
 * capture wrap a Child whose output goes to temporary files, which are read back once it has
 * ended. XServer uses runToEnd to probe its display with xdpyinfo. Times come from the monotonic
 * clock, and memory from the rusage that wait4 returns.
 */
#include "processes.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vexa::bench {
namespace {

// The children alive, for the interrupt handler, which may only read atomics.
std::array<std::atomic<pid_t>, 64> g_children{};

// Claims the first slot holding 0 by compare-exchange, so two spawns never take the same slot;
// when all 64 slots are taken, the pid is not recorded.
void enlist(pid_t pid) {
    for (auto& slot : g_children) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, pid))
            return;
    }
}

// Clears only the slot that holds exactly this pid; for a pid that was never enlisted it does
// nothing.
void discharge(pid_t pid) {
    for (auto& slot : g_children) {
        pid_t expected = pid;
        if (slot.compare_exchange_strong(expected, 0))
            return;
    }
}

// Runs inside a signal handler, so it only loads atomics and calls kill(). It then restores the
// default action and raises the signal again, so the bench itself ends as the signal would have
// ended it.
void onInterrupt(int signal) {
    for (auto& slot : g_children)
        if (const pid_t pid = slot.load(); pid > 0)
            kill(pid, SIGTERM);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Owns the C strings handed to posix_spawn.
class CStrings {
public:
    // All byte arrays are built before any pointer is taken, so the data() pointers stay valid;
    // the trailing nullptr ends the array as posix_spawn requires.
    explicit CStrings(const QStringList& strings) {
        for (const QString& s : strings)
            m_bytes.push_back(s.toLocal8Bit());
        for (QByteArray& b : m_bytes)
            m_pointers.push_back(b.data());
        m_pointers.push_back(nullptr);
    }
    char** data() { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_bytes;
    std::vector<char*> m_pointers;
};

// An Xauthority file with one MIT-MAGIC-COOKIE-1 of 16 random bytes, for any display (family
// FamilyWild, no address, no display number): the server picks its display number itself.
bool writeCookie(const QString& path) {
    // Each field is its length, two bytes, most significant first, then its bytes.
    const auto counted = [](const QByteArray& bytes) {
        QByteArray field;
        // For example, the 18-byte name gives the two bytes 0x00 0x12 and then the name.
        field.append(char(bytes.size() >> 8)).append(char(bytes.size() & 0xFF)).append(bytes);
        return field;
    };
    QByteArray cookie(16, Qt::Uninitialized);
    // Writes 16 / 4 = 4 random 32-bit words, which cover all 16 bytes.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(cookie.data()), cookie.size() / 4);
    // 0xFFFF is the family; the address and the display number are empty fields.
    const QByteArray entry = QByteArray("\xFF\xFF", 2) + counted({}) + counted({}) +
                             counted("MIT-MAGIC-COOKIE-1") + counted(cookie);
    QFile file(path);
    // NewOnly fails if the file already exists, and the owner-only permissions keep other users
    // from reading the cookie.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
           file.write(entry) == entry.size() && file.flush();
}

QStringList mergedEnvironment(const QStringList& overrides) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : overrides) {
        // The name is what comes before the first '=', and the rest is the value, which may itself
        // hold '='. An entry replaces a variable of the same name or adds one.
        const auto equals = entry.indexOf(u'=');
        environment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    return environment.toStringList();
}

} // namespace

double monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void sleepMs(double ms) {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

void endChildrenOnInterrupt() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, onInterrupt);
}

// stdin reads /dev/null; stdout and stderr go to their paths, created or truncated with mode 0644,
// or to /dev/null when no path is given.
Child::Child(const Setup& setup) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray out =
        setup.stdoutPath.isEmpty() ? QByteArray("/dev/null") : setup.stdoutPath.toLocal8Bit();
    const QByteArray err =
        setup.stderrPath.isEmpty() ? QByteArray("/dev/null") : setup.stderrPath.toLocal8Bit();
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);

    // Both CStrings must live until posix_spawnp returns, because it reads them during the call.
    CStrings argv(setup.argv);
    CStrings envp(mergedEnvironment(setup.environment));
    // Taken just before the spawn, so wallMs includes the cost of starting the process.
    m_startedMs = monotonicMs();
    const int error = posix_spawnp(&m_pid, argv.data()[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // m_pid is reset to -1, so running() is false and the destructor does nothing.
    if (error != 0) {
        m_pid = -1;
        throw std::runtime_error("cannot start " + setup.argv.value(0).toStdString() + ": " +
                                 std::strerror(error));
    }
    enlist(m_pid);
}

Child::~Child() {
    if (running())
        terminate();
}

// Returns nullopt only when not blocking and the child has not ended yet; a child no longer
// running gives a default Exit with status -1. wait4 is retried on EINTR; on any other failure the
// child is still dropped from the table, and its status stays -1.
std::optional<Exit> Child::reap(bool block) {
    if (!running())
        return Exit{};
    int status = 0;
    rusage usage{};
    pid_t done;
    do
        done = wait4(m_pid, &status, block ? 0 : WNOHANG, &usage);
    while (done < 0 && errno == EINTR);
    const double endedMs = monotonicMs();
    if (done == 0)
        return std::nullopt;
    discharge(m_pid);
    m_pid = -1;
    Exit exit;
    exit.wallMs = endedMs - m_startedMs;
    // For example, a ru_maxrss of 204800 KiB gives 200 MiB.
    exit.maxRssMiB = double(usage.ru_maxrss) / 1024.0; // KiB on Linux
    if (done > 0)
        exit.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exit;
}

Exit Child::wait() {
    // A blocking reap never returns nullopt, so the dereference holds.
    return *reap(true);
}

// Polls every 5 ms and checks the deadline after each try, so at least one reap happens even with
// a timeout of 0.
std::optional<Exit> Child::waitFor(int timeoutMs) {
    const double until = monotonicMs() + timeoutMs;
    for (;;) {
        if (std::optional<Exit> exit = reap(false))
            return exit;
        if (monotonicMs() >= until)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

Exit Child::terminate() {
    if (!running())
        return {};
    kill(m_pid, SIGTERM);
    if (std::optional<Exit> exit = waitFor(2000))
        return *exit;
    // After SIGKILL the call blocks until the child is reaped.
    kill(m_pid, SIGKILL);
    return wait();
}

QString Captured::failure(const QString& what) const {
    // Only the first line of the trimmed stderr is quoted: for example, status 1 with stderr
    // "bad\nmore" gives "X exited with status 1: bad".
    const QString said = err.trimmed().section(u'\n', 0, 0);
    const QString how = status ? QStringLiteral("%1 exited with status %2").arg(what).arg(*status)
                               : QStringLiteral("%1 did not finish").arg(what);
    return said.isEmpty() ? how : QStringLiteral("%1: %2").arg(how, said);
}

Captured runToEnd(const QStringList& argv, const QStringList& environment, int timeoutMs) {
    // Output goes to temporary files, which the child can fill while waitFor polls without anyone
    // reading them.
    QTemporaryFile out, err;
    if (!out.open() || !err.open())
        return {.err = QStringLiteral("no temporary file for its output")};
    Captured captured;
    try {
        Child child({.argv = argv,
                     .environment = environment,
                     .stdoutPath = out.fileName(),
                     .stderrPath = err.fileName()});
        // On a timeout, status stays empty, and the Child's destructor terminates the child before
        // the files are read.
        if (const std::optional<Exit> exit = child.waitFor(timeoutMs))
            captured.status = exit->status;
    } catch (const std::runtime_error& e) {
        // A spawn failure gives no status, with the exception's text as err.
        captured.err = QString::fromLocal8Bit(e.what());
        return captured;
    }
    captured.out = QString::fromLocal8Bit(out.readAll());
    captured.err = QString::fromLocal8Bit(err.readAll());
    return captured;
}

// A non-zero status, a timeout or a failed spawn all give nullopt; stderr is dropped.
std::optional<QString> capture(const QStringList& argv, const QStringList& environment, int timeoutMs) {
    Captured captured = runToEnd(argv, environment, timeoutMs);
    if (!captured.succeeded())
        return std::nullopt;
    return std::move(captured.out);
}

XServer::XServer(const QString& size) {
    // Checked first, so that a missing xdpyinfo is reported as such and not as a server that never
    // came up.
    if (QStandardPaths::findExecutable(QStringLiteral("xdpyinfo")).isEmpty())
        throw std::runtime_error(
            "xdpyinfo, which tries the server, is not installed (Debian package x11-utils)");
    const QString cookie = m_folder.filePath(QStringLiteral("xauthority"));
    if (!m_folder.isValid() || !writeCookie(cookie))
        throw std::runtime_error("no cookie for Xvfb");
    // A server that does not get there (a display number still being given up by another
    // server, a machine under load) is stopped and another started.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (start(cookie, size))
            return;
    throw std::runtime_error("Xvfb did not come up (three tries)");
}

bool XServer::start(const QString& cookie, const QString& size) {
    // Xvfb picks a free display itself and writes its number on this pipe once it accepts clients.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    // F_DUPFD gives the lowest free descriptor of 10 or above, without close-on-exec, so Xvfb
    // inherits it.
    const int writeEnd = fcntl(fds[1], F_DUPFD, 10); // without O_CLOEXEC: Xvfb keeps it
    close(fds[1]);
    try {
        m_server.emplace(Child::Setup{
            .argv = {QStringLiteral("Xvfb"), QStringLiteral("-displayfd"), QString::number(writeEnd),
                     QStringLiteral("-auth"), cookie, QStringLiteral("-screen"), QStringLiteral("0"),
                     size + QStringLiteral("x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")}});
    } catch (...) {
        // Both ends are closed before rethrowing, so that no descriptor is left open.
        close(writeEnd);
        close(fds[0]);
        throw;
    }
    // The bench's copy of the write end is closed, so that read sees end of file if Xvfb exits
    // instead of waiting.
    close(writeEnd);

    QByteArray number;
    pollfd readable{fds[0], POLLIN, 0};
    char c = 0;
    // Reads one byte at a time until a newline, end of file, an error or 15 s without data; for
    // example, "1\n" gives DISPLAY=:1, and an empty number means Xvfb reported no display.
    while (poll(&readable, 1, 15000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    const QString display = QStringLiteral("DISPLAY=:") + QString::fromLatin1(number);
    m_clientEnvironment = {display, QStringLiteral("XAUTHORITY=") + cookie};
    // Started only once a client with the cookie gets in; one without it must be turned away.
    bool in = false;
    // Up to 50 tries, 100 ms apart, each xdpyinfo allowed 5 s; the loop is skipped at once when no
    // number arrived.
    for (int tries = 0; !number.isEmpty() && !in && tries < 50; ++tries, sleepMs(100))
        in = runToEnd({QStringLiteral("xdpyinfo")}, m_clientEnvironment, 5000).succeeded();
    if (!in) {
        // Resetting the optional destroys the Child, which terminates Xvfb.
        m_server.reset(); // stopped
        return false;
    }
    // With an empty cookie file, xdpyinfo must fail; if it succeeds, that is an error rather than
    // a reason to retry.
    if (runToEnd({QStringLiteral("xdpyinfo")}, {display, QStringLiteral("XAUTHORITY=/dev/null")}, 5000)
            .succeeded())
        throw std::runtime_error("Xvfb lets a client in without its cookie");
    return true;
}

} // namespace vexa::bench
