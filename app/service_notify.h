#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QTimer;

namespace vexa {

// How often the watchdog is to be pinged, read from systemd's WATCHDOG_USEC.
struct WatchdogPings {
    int everyMs = 0; // 0: not at all
    QString warning; // when the value was refused or brought into range: one line to warn()
};

// Half the interval systemd gave, so that one late ping never lets the watchdog fire. Unset:
// no pings, silently. Not a whole number, or 0: no pings. Outside 100 ms to a day: pings as
// for the nearest end of that range.
WatchdogPings watchdogPings(bool set, const QByteArray& usec);

// Tells systemd, when the panel runs as its service, that the panel is up (READY=1, once its
// first frame is painted) and, while the unit has a watchdog, that it still answers: the pings
// come from a timer on the window's own thread, so a window thread that hangs stops them and
// systemd restarts the panel. Outside systemd (no NOTIFY_SOCKET) it does nothing and keeps no
// timer.
//
// In the kiosk unit the compositor is the unit's main process and the panel its child, so
// WATCHDOG_PID names the compositor; the panel pings all the same (the unit accepts
// notifications from every process in it), which is why WATCHDOG_USEC is read here rather
// than through sd_watchdog_enabled(), which would refuse it for that PID.
class ServiceNotifier final : public QObject {
public:
    // Reads NOTIFY_SOCKET and WATCHDOG_USEC; warns once if the latter is unusable.
    explicit ServiceNotifier(QObject* parent = nullptr);

    bool underSystemd() const { return !m_socket.isEmpty(); }

    // The first frame is painted: READY=1, and the watchdog pings begin. A READY=1 the socket
    // does not take (its queue full) is sent again, 100 ms later, then at doubling intervals up
    // to 5 s, until it is taken.
    void ready();

private:
    void sendReady();
    bool send(const char* state); // whether it was sent

    QByteArray m_socket; // NOTIFY_SOCKET as the process started with it
    WatchdogPings m_pings;
    bool m_readyAsked = false;
    int m_readyRetryMs = 100;
    static constexpr int longestReadyRetryMs = 5000;
    QTimer* m_timer = nullptr;
};

} // namespace vexa
