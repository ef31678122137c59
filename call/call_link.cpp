/*
 * Keeps one local socket to the call agent, writes call and hang-up requests on it, and turns the
 * lines it reads into listener events. It reconnects through the clock whenever the socket is
 * unconnected. Each call() takes the next number, and deliver() passes on only events with the
 * current number while a call is under way; Ended closes the call. A dropped socket, or an agent
 * absent when a call is placed, ends the call with AgentGone.
 */
#include "call/call_link.h"

#include "call/call_channel.h"
#include "io/log.h"
#include "io/printable.h"

#include <QLocalSocket>

namespace vexa {

CallLink::CallLink(QString socketPath, Clock& clock, Listener listener)
    : m_path(std::move(socketPath)), m_clock(clock), m_listener(std::move(listener)),
      m_socket(std::make_unique<QLocalSocket>()), m_madeAt(clock.now()) {
    QObject::connect(m_socket.get(), &QLocalSocket::connected, [this] { onConnected(); });
    // Unconnected: the agent went away, or was not there to be reached (no disconnected() then;
    // and Qt emits errorOccurred() before it is unconnected).
    QObject::connect(m_socket.get(), &QLocalSocket::stateChanged,
                     [this](QLocalSocket::LocalSocketState state) {
                         if (state == QLocalSocket::UnconnectedState)
                             onGone();
                     });
    QObject::connect(m_socket.get(), &QLocalSocket::readyRead, [this] { onReadable(); });
    connectNow();
}

CallLink::~CallLink() {
    // Cancelling first keeps a pending retry from reaching a socket about to be destroyed.
    m_clock.cancel(m_retry);
    // No event reaches a listener that may be half gone.
    QObject::disconnect(m_socket.get(), nullptr, nullptr, nullptr);
}

bool CallLink::agentThere() const {
    return m_socket->state() == QLocalSocket::ConnectedState;
}

void CallLink::connectNow() {
    // Bytes left over from the last connection would otherwise join the new one's first line.
    m_buffer.clear();
    m_socket->connectToServer(m_path);
}

void CallLink::onConnected() {
    m_everConnected = true;
    qCInfo(lcCall).noquote() << "the call agent is there, at" << printable(m_path);
}

void CallLink::onGone() {
    if (m_inCall)
        endForAgentGone();
    // Only one retry is pending at a time, however often Unconnected is reported.
    if (m_clock.isScheduled(m_retry))
        return;
    // Made at 0 and failing at 4900, the link retries silently at 5000. Failing at 5000, it warns
    // and retries at 7000.
    const bool starting = !m_everConnected && m_clock.now() - m_madeAt < startupGrace;
    if (!starting)
        warnOnce(lcCall, QStringLiteral("agent gone"),
                 QStringLiteral("no call agent at %1 (%2); trying again every %3 s")
                     .arg(printable(m_path), printable(m_socket->errorString()))
                     .arg(reconnectDelay / 1000));
    m_retry = m_clock.schedule(m_clock.now() + (starting ? startupRetry : reconnectDelay), [this] {
        if (m_socket->state() == QLocalSocket::UnconnectedState)
            connectNow();
    });
}

void CallLink::onReadable() {
    m_buffer += m_socket->readAll();
    // A partial line stays in m_buffer for the next read. An unknown line is logged, at most 200
    // bytes of it, and skipped.
    const bool fits = callChannel::takeLines(m_buffer, [this](const QByteArray& line) {
        if (const std::optional<callChannel::Told> told = callChannel::decodeEvent(line))
            deliver(told->number, told->event);
        else
            qCWarning(lcCall).noquote() << "the call agent said what the panel does not know:"
                                        << printable(QString::fromUtf8(line.left(200)));
    });
    if (!fits) {
        qCWarning(lcCall) << "the call agent sent a line too long; leaving it";
        m_socket->abort();
    }
}

void CallLink::deliver(qint64 number, const CallEvent& event) {
    // Events of a call the panel has already given up on are not its business.
    if (!m_inCall || number != m_number)
        return;
    // Cleared before the listener runs, so a call() placed from inside the listener stays under
    // way.
    if (event.stage == CallStage::Ended)
        m_inCall = false;
    m_listener(event);
}

void CallLink::endForAgentGone() {
    m_inCall = false;
    m_listener({.stage = CallStage::Ended, .end = CallEnd::AgentGone});
}

void CallLink::call(const QStringList& addresses) {
    m_inCall = true;
    const qint64 number = ++m_number;
    if (!agentThere()) {
        // Runs on the clock's next turn and ends only this same call, so a newer call() placed
        // meanwhile is left alone.
        m_clock.schedule(m_clock.now(), [this, number] {
            if (m_inCall && m_number == number && !agentThere())
                endForAgentGone();
        });
        return;
    }
    m_socket->write(callChannel::encode(callChannel::Call{addresses, number}));
    m_socket->flush();
}

void CallLink::hangUp() {
    if (m_inCall && agentThere()) {
        m_socket->write(callChannel::encode(callChannel::HangUp{}));
        m_socket->flush();
    }
}

} // namespace vexa
