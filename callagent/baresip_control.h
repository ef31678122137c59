#pragma once

#include <QJsonObject>
#include <QString>
#include <QTcpSocket>
#include <functional>

namespace vexa::agent {

// baresip's ctrl_tcp interface: netstrings of JSON, commands one way ({"command":"dial",
// "params":"sip:…","token":"…"}), responses and events ({"event":true,"type":"CALL_RINGING",…})
// the other. Only the agent's own baresip listens there, on 127.0.0.1 in the agent's unit.
class BaresipControl {
public:
    using Message = std::function<void(const QJsonObject&)>;
    using Closed = std::function<void()>;

    BaresipControl(Message message, Closed closed);

    // Connects to 127.0.0.1:`port`; true once connected within `waitMs`.
    bool connectTo(quint16 port, int waitMs);
    void send(const QString& command, const QString& params = {}, const QString& token = {});

private:
    void onReadable();

    Message m_message;
    Closed m_closed;
    QTcpSocket m_socket;
    QByteArray m_buffer;
};

} // namespace vexa::agent
