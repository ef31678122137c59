/*
 * Speaks baresip's ctrl_tcp protocol. Commands wait in a queue and are written one at a time as
 * netstrings "length:json,", and the bytes read are split into netstrings whose JSON objects go to
 * the Message callback. Only a message with "response" true frees the channel, records its "ok"
 * and lets sendNext() write the next command; events pass through without freeing it. A
 * single-shot timer aborts the socket when a response is late, and a disconnect reaches the Closed
 * callback.
 */
#include "callagent/baresip_control.h"

#include "io/log.h"

#include <QJsonDocument>

namespace vexa::agent {
namespace {

// A netstring larger than this is not an event of baresip's: the stream is lost.
constexpr qsizetype kMaxMessage = 256 * 1024;

} // namespace

BaresipControl::BaresipControl(Message message, Closed closed, int answerWithinMs)
    : m_message(std::move(message)), m_closed(std::move(closed)) {
    QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { onReadable(); });
    QObject::connect(&m_socket, &QTcpSocket::disconnected, [this] { m_closed(); });
    m_answerDeadline.setSingleShot(true);
    m_answerDeadline.setInterval(answerWithinMs);
    QObject::connect(&m_answerDeadline, &QTimer::timeout, [this] {
        qCCritical(lcCall).noquote() << QStringLiteral(
                                            "baresip has not answered '%1' within %2 s; taking it for stuck")
                                            .arg(m_sent)
                                            .arg(m_answerDeadline.interval() / 1000.0);
        m_socket.abort();
    });
}

bool BaresipControl::connectTo(quint16 port, int waitMs) {
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    return m_socket.waitForConnected(waitMs);
}

void BaresipControl::send(BaresipCommand command) {
    m_queue.push_back(std::move(command));
    if (!m_awaiting)
        sendNext();
}

void BaresipControl::sendNext() {
    while (!m_queue.empty()) {
        const BaresipCommand next = std::move(m_queue.front());
        m_queue.pop_front();
        // m_lastOk is left as it was, so after one failure every ifPreviousOk command in a row is
        // skipped until an unconditional one is sent.
        if (next.ifPreviousOk && !m_lastOk)
            continue;
        QJsonObject o{{QStringLiteral("command"), next.command}, {QStringLiteral("params"), next.params}};
        if (!next.token.isEmpty())
            o.insert(QStringLiteral("token"), next.token);
        const QByteArray json = QJsonDocument(o).toJson(QJsonDocument::Compact);
        // A 20-byte JSON object goes out as "20:", then the object, then ",".
        m_socket.write(QByteArray::number(json.size()) + ':' + json + ',');
        m_socket.flush();
        m_awaiting = true;
        m_sent = next.command;
        m_answerDeadline.start();
        return;
    }
}

void BaresipControl::onMessage(const QJsonObject& message) {
    const bool response = message.value(QLatin1String("response")).toBool();
    if (response) {
        // Cleared before the callback, so the callback may send at once. The check after it then
        // finds a command awaiting and sends nothing more.
        m_awaiting = false;
        m_answerDeadline.stop();
        m_lastOk = message.value(QLatin1String("ok")).toBool();
    }
    m_message(message);
    if (response && !m_awaiting)
        sendNext();
}

void BaresipControl::onReadable() {
    m_buffer += m_socket.readAll();
    for (;;) {
        const qsizetype colon = m_buffer.indexOf(':');
        if (colon < 0) {
            // No colon within 20 bytes cannot be a length prefix, so the stream is taken for
            // broken. With fewer bytes, the code waits for more.
            if (m_buffer.size() > 20)
                break;
            return;
        }
        bool ok = false;
        const qsizetype length = m_buffer.left(colon).toLongLong(&ok);
        if (!ok || length < 0 || length > kMaxMessage)
            break;
        // "5:hello," needs 1 + 1 + 5 + 1 = 8 bytes; with fewer, the rest is awaited.
        if (m_buffer.size() < colon + 1 + length + 1)
            return;
        if (m_buffer.at(colon + 1 + length) != ',')
            break;
        const QJsonDocument document = QJsonDocument::fromJson(m_buffer.mid(colon + 1, length));
        m_buffer.remove(0, colon + 1 + length + 1);
        // A payload that is not a JSON object is dropped, but the stream goes on.
        if (document.isObject())
            onMessage(document.object());
    }
    qCCritical(lcCall) << "baresip's control stream is not netstrings; closing it";
    m_socket.abort();
}

} // namespace vexa::agent
