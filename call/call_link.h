#pragma once

#include "call/call_event.h"
#include "clock/clock.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLocalSocket;

namespace vexa {

// The panel's end of the local channel to the call agent, a Unix socket (in the kiosk, under
// /run/vexa-panel-call/). The panel has no network of its own: the agent places the calls and
// tells of them here, one CallEvent at a time, in order. When the agent is not there, or goes
// away during a call, the call ends with CallEnd::AgentGone, and the link tries again every
// reconnectDelay until the agent is back. An agent started with the panel takes a moment to
// listen: for its first startupGrace the link tries every startupRetry, and says nothing.
class CallLink {
public:
    using Listener = std::function<void(const CallEvent&)>;

    static constexpr Millis reconnectDelay = 2000;
    static constexpr Millis startupGrace = 5000;
    static constexpr Millis startupRetry = 100;

    // Connects at once; `listener` hears every event, on the clock's thread.
    CallLink(QString socketPath, Clock& clock, Listener listener);
    ~CallLink();
    CallLink(const CallLink&) = delete;
    CallLink& operator=(const CallLink&) = delete;

    // Rings every address at once; the first phone to answer has the call, and the others stop.
    // A call while another is under way replaces it: the listener hears nothing more of the old
    // one. Without the agent, the call ends (AgentGone) on the clock's next turn, never inside
    // this call.
    void call(const QStringList& addresses);
    // Ends the call under way, whatever its stage; the agent answers Ended(HungUpHere).
    void hangUp();

    bool agentThere() const;
    bool inCall() const { return m_inCall; }

private:
    void connectNow();
    void onConnected();
    void onGone();
    void onReadable();
    void deliver(qint64 number, const CallEvent& event);
    void endForAgentGone();

    QString m_path;
    Clock& m_clock;
    Listener m_listener;
    std::unique_ptr<QLocalSocket> m_socket;
    QByteArray m_buffer;
    bool m_inCall = false;
    qint64 m_number = 0; // the current call's
    Clock::Handle m_retry = 0;
    bool m_everConnected = false;
    Millis m_madeAt;
};

} // namespace vexa
