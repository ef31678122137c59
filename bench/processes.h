#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <sys/types.h>

namespace vexa::bench {

// How a child ended, from wait4(): its own figures, whatever else the machine was doing.
struct Exit {
    int status = -1;      // exit status, or 128 + the signal that ended it
    double wallMs = 0;    // from just before it was spawned to just after it was reaped
    double maxRssMiB = 0; // peak resident memory (ru_maxrss)
};

// One child process started by the bench. Every child still running is sent SIGTERM if the
// bench is interrupted, and by the destructor.
class Child {
public:
    struct Setup {
        QStringList argv;        // argv[0] is looked up on PATH when it has no '/'
        QStringList environment; // NAME=VALUE, added to (or replacing in) the bench's own
        QString stdoutPath;      // empty: /dev/null
        QString stderrPath;      // empty: /dev/null
        int inheritedFd = -1;    // a descriptor the child keeps open
    };

    explicit Child(const Setup& setup); // throws std::runtime_error when it cannot start
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return m_pid; }
    bool running() const { return m_pid > 0; }

    Exit wait();
    std::optional<Exit> waitFor(int timeoutMs);
    // SIGTERM, then SIGKILL after two seconds.
    Exit terminate();

private:
    std::optional<Exit> reap(bool block);

    pid_t m_pid = -1;
    double m_startedMs = 0;
};

// A short helper run to its end: its exit status (none when it could not start or took too
// long, and was ended) and what it wrote.
struct Captured {
    std::optional<int> status;
    QString out;
    QString err;

    bool succeeded() const { return status == 0; }
    // What went wrong, in a sentence about `what` ("xdotool search"), its own message included.
    QString failure(const QString& what) const;
};
Captured runToEnd(const QStringList& argv, const QStringList& environment = {}, int timeoutMs = 10000);

// Standard output of a helper that succeeded; nullopt otherwise.
std::optional<QString> capture(const QStringList& argv, const QStringList& environment = {},
                               int timeoutMs = 10000);

// An Xvfb server of the bench's own, on a display it picks itself, which lets in only clients
// with its cookie (as the tests' servers do, tests/app/xvfb.sh): no other local user can
// connect and send the panel input. Stopped by the destructor.
class XServer {
public:
    // Of one screen of `size` ("1920x1080"). Throws std::runtime_error when Xvfb does not come
    // up, or lets anyone in.
    explicit XServer(const QString& size = QStringLiteral("1280x1024"));
    // DISPLAY and XAUTHORITY, for the environment of a client of this server.
    const QStringList& clientEnvironment() const { return m_clientEnvironment; }

private:
    // Starts Xvfb once; false, with no server left running, when it did not get there.
    bool start(const QString& cookie, const QString& size);

    QTemporaryDir m_folder; // its cookie; declared first, so that it outlasts the server
    std::optional<Child> m_server;
    QStringList m_clientEnvironment;
};

// Makes an interrupted bench end its children instead of leaving them behind.
void endChildrenOnInterrupt();

// Milliseconds on the monotonic clock.
double monotonicMs();

void sleepMs(double ms);

} // namespace vexa::bench
