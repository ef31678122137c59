#pragma once

// A SIP peer whose every datagram the test writes by hand, on a UDP socket of 127.0.0.1: what no
// well-behaved phone sends (garbage, floods, a key pressed by a stranger), and INFO requests,
// which Debian's baresip never sends itself. It keeps no transaction state: it answers what the
// test tells it to, and remembers everything it was sent.

#include "baresip_peer.h"

#include <QList>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtEndian>
#include <functional>
#include <optional>

namespace vexa::testing {

// One SIP message as it came: the start line, the headers by name, the body.
struct SipMessage {
    QByteArray startLine;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    static SipMessage parse(const QByteArray& datagram) {
        SipMessage m;
        const qsizetype blank = datagram.indexOf("\r\n\r\n");
        const QList<QByteArray> lines = datagram.left(blank).split('\n');
        m.startLine = lines.value(0).trimmed();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                m.headers.append(
                    {lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()});
        }
        if (blank >= 0)
            m.body = datagram.mid(blank + 4);
        return m;
    }
    QByteArray header(const char* name) const {
        for (const auto& [key, value] : headers)
            if (key == name)
                return value;
        return {};
    }
    bool isRequest(const char* method) const { return startLine.startsWith(QByteArray(method) + ' '); }
    int status() const { return startLine.startsWith("SIP/2.0 ") ? startLine.mid(8, 3).toInt() : 0; }
    // The tag= of a From or To value.
    static QByteArray tagOf(const QByteArray& value) {
        const qsizetype tag = value.indexOf(";tag=");
        return tag < 0 ? QByteArray() : value.mid(tag + 5).split(';').value(0);
    }
    // The URI inside a Contact's <…>, or the whole value.
    static QByteArray uriOf(const QByteArray& value) {
        const qsizetype open = value.indexOf('<');
        return open < 0 ? value : value.mid(open + 1, value.indexOf('>') - open - 1);
    }
};

// A dialog as the peer sees it, one side of it its own.
struct SipDialog {
    QByteArray callId;
    QByteArray localUri, localTag;
    QByteArray remoteUri, remoteTag;
    QByteArray target; // where requests in the dialog go
    int cseq = 1;
};

class RawSipPeer {
public:
    RawSipPeer() {
        m_socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] {
            while (m_socket.hasPendingDatagrams()) {
                m_received << SipMessage::parse(m_socket.receiveDatagram().data());
                if (m_onMessage)
                    m_onMessage(m_received.last());
            }
        });
        m_media.bind(QHostAddress::LocalHost, 0);
    }

    // Called with each message as it comes, before the test's event loop hears of it: what a
    // peer does at once, racing the other side.
    void onMessage(std::function<void(const SipMessage&)> act) { m_onMessage = std::move(act); }

    // Reads what comes for up to `ms`, outside the event loop: the quickest a peer can act on it.
    void readNow(int ms) { m_socket.waitForReadyRead(ms); }

    quint16 port() const { return m_socket.localPort(); }
    QByteArray uri(const char* user = "stranger") const {
        return QByteArray("sip:") + user + "@127.0.0.1:" + QByteArray::number(port());
    }
    // Every message it has been sent, in order.
    const QList<SipMessage>& received() const { return m_received; }

    void send(const QByteArray& datagram, quint16 to) {
        m_socket.writeDatagram(datagram, QHostAddress::LocalHost, to);
    }

    // A request of `dialog`'s, its CSeq the dialog's next.
    QByteArray request(const char* method, SipDialog& dialog, const QByteArray& contentType = {},
                       const QByteArray& body = {}) {
        const int cseq = QByteArray(method) == "ACK" ? dialog.cseq : ++dialog.cseq;
        return QByteArray(method) + ' ' + dialog.target + " SIP/2.0\r\n" + via() + "Max-Forwards: 70\r\n" +
               "From: <" + dialog.localUri + ">;tag=" + dialog.localTag + "\r\n" + "To: <" +
               dialog.remoteUri + '>' +
               (dialog.remoteTag.isEmpty() ? QByteArray() : ";tag=" + dialog.remoteTag) + "\r\n" +
               "Call-ID: " + dialog.callId + "\r\n" + "CSeq: " + QByteArray::number(cseq) + ' ' + method +
               "\r\n" + "Contact: <" + dialog.localUri + ">\r\n" +
               (contentType.isEmpty() ? QByteArray() : "Content-Type: " + contentType + "\r\n") +
               "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    // A new dialog calling `to`, and its INVITE with an offer of G.722.
    std::pair<SipDialog, QByteArray> invite(const QByteArray& to) {
        const QByteArray n = QByteArray::number(++m_count);
        SipDialog dialog{"call" + n + '.' + QByteArray::number(port()), uri(), "from" + n, to, {}, to, 0};
        return {dialog, request("INVITE", dialog, "application/sdp", offer())};
    }

    // The dialog an INVITE it was sent opens, its own side the called one.
    SipDialog dialogOf(const SipMessage& invite) {
        return {invite.header("call-id"),
                SipMessage::uriOf(invite.header("to")),
                "door" + QByteArray::number(++m_count),
                SipMessage::uriOf(invite.header("from")),
                SipMessage::tagOf(invite.header("from")),
                SipMessage::uriOf(invite.header("contact")),
                0};
    }

    // The response `status` to `request`, the dialog's side taking `tag`.
    QByteArray response(const SipMessage& request, const QByteArray& status, const QByteArray& tag,
                        const QByteArray& contentType = {}, const QByteArray& body = {}) {
        QByteArray out = "SIP/2.0 " + status + "\r\n";
        for (const auto& [key, value] : request.headers)
            if (key == "via")
                out += "Via: " + value + "\r\n";
        QByteArray to = request.header("to");
        if (SipMessage::tagOf(to).isEmpty())
            to += ";tag=" + tag;
        out += "From: " + request.header("from") + "\r\nTo: " + to +
               "\r\nCall-ID: " + request.header("call-id") + "\r\nCSeq: " + request.header("cseq") +
               "\r\nContact: <" + uri("door") + ">\r\n";
        if (!contentType.isEmpty())
            out += "Content-Type: " + contentType + "\r\n";
        return out + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    // G.722 and telephone events (`events`, the payload type the other side chose for them) from
    // a media socket that reads nothing: what the peer is sent of media is lost, which is all a
    // test of signalling needs. (G.722, as the tests' baresips play a 16 kHz file, which baresip's
    // aufile does not resample for G.711.)
    QByteArray offer(int events = 101) const {
        const QByteArray pt = QByteArray::number(events);
        return "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
               "m=audio " +
               QByteArray::number(m_media.localPort()) + " RTP/AVP 9 " + pt +
               "\r\na=rtpmap:9 G722/8000\r\na=rtpmap:" + pt + " telephone-event/8000\r\n";
    }
    // The answer to the offer in `invite`, with its payload type for telephone events.
    QByteArray answer(const SipMessage& invite) const {
        const qsizetype at = invite.body.indexOf(" telephone-event/");
        return offer(invite.body.left(at).mid(invite.body.lastIndexOf(':', at) + 1).toInt());
    }

    // `key` pressed as RFC 4733 has it, sent to the media port of the offer in `invite`: the
    // packets of a key's start, and of its end three times over, amid G.722 silence, which
    // carries them through the other side's jitter buffer.
    void pressKey(const SipMessage& invite, char key) {
        const qsizetype m = invite.body.indexOf("m=audio ");
        const qsizetype at = invite.body.indexOf(" telephone-event/");
        pressKey(quint16(invite.body.mid(m + 8, invite.body.indexOf(' ', m + 8) - m - 8).toUInt()),
                 invite.body.left(at).mid(invite.body.lastIndexOf(':', at) + 1).toInt(), key);
    }
    // The same to 127.0.0.1:`to`, telephone events as payload type `events`, its packets'
    // numbers from `sequence` on.
    void pressKey(quint16 to, int events, char key, std::optional<quint16> sequence = {}) {
        if (sequence)
            m_sequence = *sequence;
        const quint8 event = key == '*' ? 10 : key == '#' ? 11 : quint8(key - '0');
        auto send = [&](int payloadType, bool marker, quint32 timestamp, const QByteArray& payload) {
            QByteArray packet;
            auto put = [&](auto value) {
                value = qToBigEndian(value);
                packet.append(reinterpret_cast<const char*>(&value), sizeof value);
            };
            put(quint8(0x80)), put(quint8((marker ? 0x80 : 0) | payloadType)), put(quint16(++m_sequence));
            put(timestamp), put(quint32(0x5eed0000u | m_media.localPort())); // a source of its own
            m_media.writeDatagram(packet + payload, QHostAddress::LocalHost, to);
        };
        const QByteArray silence(160, '\0');
        for (int i = 0; i < 10; ++i)
            send(9, false, m_timestamp += 160, silence);
        const quint32 start = m_timestamp += 160;
        for (int i = 0; i < 6; ++i) {
            const bool end = i >= 3;
            QByteArray payload;
            payload.append(char(event)).append(char((end ? 0x80 : 0) | 10));
            payload.append(char((160 * (i + 1)) >> 8)).append(char((160 * (i + 1)) & 0xff));
            send(events, i == 0, start, payload);
        }
        m_timestamp += 160 * 6;
        for (int i = 0; i < 30; ++i)
            send(9, false, m_timestamp += 160, silence);
    }

    QByteArray via() {
        return "Via: SIP/2.0/UDP 127.0.0.1:" + QByteArray::number(port()) + ";rport;branch=z9hG4bK" +
               QByteArray::number(port()) + 'b' + QByteArray::number(++m_branch) + "\r\n";
    }

    // The first message since `from` that `match` accepts, waiting for it; its place, or -1.
    template <typename Match> qsizetype waitForMessage(Match match, qsizetype from = 0) {
        qsizetype found = -1;
        waitFor([&] {
            for (qsizetype i = from; i < m_received.size(); ++i)
                if (match(m_received[i]))
                    return (found = i) >= 0;
            return false;
        });
        return found;
    }

private:
    QUdpSocket m_socket;
    QUdpSocket m_media;
    std::function<void(const SipMessage&)> m_onMessage;
    QList<SipMessage> m_received;
    quint16 m_sequence = 0;
    quint32 m_timestamp = 0;
    int m_count = 0;
    int m_branch = 0;
};

} // namespace vexa::testing
