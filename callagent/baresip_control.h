#pragma once

#include <QJsonObject>
#include <QString>
#include <QTcpSocket>
#include <deque>
#include <functional>

namespace vexa::agent {

struct BaresipCommand {
    QString command;
    QString params;
    QString token;             // comes back in its response
    bool ifPreviousOk = false; // sent only if the command before it succeeded
};

// baresip's ctrl_tcp interface: netstrings of JSON, commands one way ({"command":"dial",
// "params":"sip:…","token":"…"}), responses and events ({"event":true,"type":"CALL_RINGING",…})
// the other. Only the agent's own baresip listens there, on 127.0.0.1 in the agent's unit.
// Commands go one at a time, each once the one before has its response: several of them act on
// baresip's current call ("callfind ID" makes it current, "hangup" ends it), which a command
// sent in between (a dial makes the new call current) would change under them.
class BaresipControl {
public:
    using Message = std::function<void(const QJsonObject&)>;
    using Closed = std::function<void()>;

    BaresipControl(Message message, Closed closed);

    // Connects to 127.0.0.1:`port`; true once connected within `waitMs`.
    bool connectTo(quint16 port, int waitMs);
    void send(BaresipCommand command);

private:
    void onReadable();
    void onMessage(const QJsonObject& message);
    void sendNext();

    Message m_message;
    Closed m_closed;
    QTcpSocket m_socket;
    QByteArray m_buffer;
    std::deque<BaresipCommand> m_queue;
    bool m_awaiting = false; // a command sent has no response yet
    bool m_lastOk = true;
};

} // namespace vexa::agent
