#pragma once

#include <QJsonObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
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
// A baresip that leaves a command unanswered for `answerWithinMs` is stuck (a sound device that
// never gives back its thread, say) and is taken for closed, so that the agent and baresip start
// again rather than leave every later call unplaced.
class BaresipControl {
public:
    using Message = std::function<void(const QJsonObject&)>;
    using Closed = std::function<void()>;

    static constexpr int defaultAnswerWithinMs = 5000;

    BaresipControl(Message message, Closed closed, int answerWithinMs = defaultAnswerWithinMs);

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
    QTimer m_answerDeadline;
    QString m_sent; // the command awaiting its response
    QByteArray m_buffer;
    std::deque<BaresipCommand> m_queue;
    bool m_awaiting = false; // a command sent has no response yet
    bool m_lastOk = true;
};

} // namespace vexa::agent
