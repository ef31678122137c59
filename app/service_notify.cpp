#include "app/service_notify.h"

#include "io/log.h"
#include "io/printable.h"

#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vexa {

namespace {

// The shortest watchdog the panel can promise to satisfy: its window thread is legitimately
// busy for tens of milliseconds at a time (the first frame), and a unit asking for less is
// misconfigured. Pinging faster than every 50 ms would only spend the idle panel's wake-ups.
constexpr std::uint64_t shortestUsec = 100'000;
// Beyond a day the interval no longer fits a timer; pings twice a day satisfy any longer one.
constexpr std::uint64_t longestUsec = 86'400'000'000;

// An environment variable's value as a message shows it: escaped, and cut after `shown` bytes.
QString quoted(const QByteArray& value, qsizetype shown = 40) {
    return u'\'' + printable(QString::fromLocal8Bit(value.left(shown))) +
           (value.size() > shown ? QStringLiteral("...'") : QStringLiteral("'"));
}

// Sends `state` to systemd as sd_notify() does (one datagram to NOTIFY_SOCKET: a path, or "@name"
// in the abstract namespace) but never waits: sd_notify() blocks while the socket's queue is
// full, which would stop the window's thread whenever systemd (or whoever listens) does not
// read. Here a full queue drops this message: the next ping makes up for a lost ping, and the
// notifier sends a lost READY=1 again. 0, or the error.
int notify(const QByteArray& address, const char* state) {
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    const bool abstract = address.startsWith('@');
    if (!abstract && !address.startsWith('/'))
        return EAFNOSUPPORT;
    // A path needs its terminating zero inside sun_path; an abstract name's '@' stands for the
    // leading zero, so its name may fill the rest (107 bytes).
    if (address.size() + (abstract ? 0 : 1) > qsizetype(sizeof where.sun_path))
        return ENAMETOOLONG;
    std::memcpy(where.sun_path, address.constData(), size_t(address.size()));
    if (abstract)
        where.sun_path[0] = '\0';
    // An abstract name is exactly its bytes; a path ends at its terminating zero.
    const auto length =
        socklen_t(offsetof(sockaddr_un, sun_path) + size_t(address.size()) + (abstract ? 0 : 1));

    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    ssize_t sent;
    do
        sent = ::sendto(fd, state, std::strlen(state), MSG_DONTWAIT | MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr*>(&where), length);
    while (sent < 0 && errno == EINTR);
    const int error = sent < 0 ? errno : 0;
    ::close(fd);
    return error;
}

} // namespace

WatchdogPings watchdogPings(bool set, const QByteArray& usec) {
    if (!set)
        return {};
    std::uint64_t value = 0;
    const char* end = usec.constData() + usec.size();
    const auto [stop, error] = std::from_chars(usec.constData(), end, value);
    const bool digitsOnly = !usec.isEmpty() && stop == end;
    if (!digitsOnly || (error != std::errc() && error != std::errc::result_out_of_range))
        return {0, QStringLiteral("WATCHDOG_USEC is %1, not a whole number of microseconds; the "
                                  "watchdog is not pinged.")
                       .arg(quoted(usec))};
    if (error == std::errc::result_out_of_range)
        value = longestUsec + 1;
    if (value == 0)
        return {0, QStringLiteral("WATCHDOG_USEC is 0; the watchdog is not pinged.")};
    if (value < shortestUsec)
        return {static_cast<int>(shortestUsec / 2000),
                QStringLiteral("WATCHDOG_USEC is %1, less than the %2 the panel can promise; it "
                               "pings every %3 ms.")
                    .arg(value)
                    .arg(shortestUsec)
                    .arg(shortestUsec / 2000)};
    if (value > longestUsec)
        return {static_cast<int>(longestUsec / 2000),
                QStringLiteral("WATCHDOG_USEC is %1, more than a day; the panel pings every 12 hours.")
                    .arg(quoted(usec))};
    return {static_cast<int>(value / 2000), QString()};
}

ServiceNotifier::ServiceNotifier(QObject* parent) : QObject(parent) {
    m_socket = qgetenv("NOTIFY_SOCKET");
    if (!underSystemd())
        return;
    m_pings = watchdogPings(qEnvironmentVariableIsSet("WATCHDOG_USEC"), qgetenv("WATCHDOG_USEC"));
    if (!m_pings.warning.isEmpty())
        qCWarning(lcApp).noquote() << m_pings.warning;
}

void ServiceNotifier::ready() {
    if (!underSystemd() || m_readyAsked)
        return;
    m_readyAsked = true;
    sendReady();
    if (m_pings.everyMs <= 0)
        return;
    m_timer = new QTimer(this);
    // A ping may come a little early or late (coarse timers may be merged with others to save
    // wake-ups): at half the interval that costs nothing.
    m_timer->setTimerType(Qt::CoarseTimer);
    m_timer->setInterval(m_pings.everyMs);
    connect(m_timer, &QTimer::timeout, this, [this] { send("WATCHDOG=1"); });
    m_timer->start();
}

void ServiceNotifier::sendReady() {
    if (send("READY=1"))
        return;
    // Until systemd hears READY=1 the unit stays "activating", and its start times out: unlike a
    // ping, nothing later stands in for it, so it goes again until it is taken. Soon at first (a
    // queue that was full a moment drains fast), then more and more seldom, for a socket that
    // is gone for good should not wake the panel ten times a second for ever.
    QTimer::singleShot(m_readyRetryMs, this, [this] { sendReady(); });
    m_readyRetryMs = std::min(2 * m_readyRetryMs, longestReadyRetryMs);
}

bool ServiceNotifier::send(const char* state) {
    const int error = notify(m_socket, state);
    if (error == 0)
        return true;
    // Said once: the panel goes on answering touches; a watchdog that hears nothing restarts it.
    warnOnce(lcApp, QStringLiteral("notify systemd"),
             QStringLiteral("cannot notify systemd through NOTIFY_SOCKET=%1: %2")
                 .arg(quoted(m_socket, sizeof(sockaddr_un::sun_path)),
                      QString::fromLocal8Bit(std::strerror(error))));
    return false;
}

} // namespace vexa
