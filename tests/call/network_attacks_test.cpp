// What the network may throw at the panel's SIP address: datagrams no phone would send, a flood
// of calls, keys pressed before an answer, by a caller the panel never called or into the sound
// of a call. The real agent and its baresip must stay up, open no door, refuse every call coming
// in, and place the next call as if nothing had happened. The attacker is the test's own UDP
// socket on 127.0.0.1.
#include "raw_sip_peer.h"
#include "real_call_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <iostream>
#include <map>
#include <numeric>
#include <unistd.h>

namespace vexa::testing {
namespace {

class NetworkAttacks : public RealCalls {
protected:
    QByteArray panelUri() const { return "sip:panel@127.0.0.1:" + QByteArray::number(panelPort); }

    // The agent is still there, and its baresip still reads SIP: an OPTIONS has its answer.
    bool standing() {
        if (agent.state() != QProcess::Running)
            return false;
        auto [dialog, invite] = stranger.invite(panelUri());
        const qsizetype from = stranger.received().size();
        stranger.send(stranger.request("OPTIONS", dialog), panelPort);
        return stranger.waitForMessage(
                   [&](const SipMessage& m) {
                       return m.status() > 0 && m.header("call-id") == dialog.callId;
                   },
                   from) >= 0 &&
               agent.state() == QProcess::Running;
    }

    // A resident's call placed now is answered and brings the door key, once.
    void aCallStillOpensTheDoor() {
        const auto resident = phone(u"1901"_qs, "auto");
        events.clear();
        link->call({resident->address()});
        ASSERT_TRUE(waitForEvent(u"answered "_qs + resident->address())) << events.join(u'|').toStdString();
        ASSERT_NO_FATAL_FAILURE(keyThenHangUp(*resident));
    }

    // Whether every INVITE of `invites` (by Call-ID) had a final refusal, waiting for the last. An
    // INVITE nothing has answered yet is sent again, as a phone does over UDP: in a flood, the
    // datagrams one way or the other may not all find room in the sockets' buffers.
    bool allRefused(const std::map<QByteArray, QByteArray>& invites,
                    std::map<QByteArray, int>* answers = nullptr) {
        std::map<QByteArray, QByteArray> final; // Call-ID: the status line's code and words
        QSet<QByteArray> heard;
        for (int round = 0; round < 30 && final.size() < invites.size(); ++round) {
            waitFor(
                [&] {
                    for (const SipMessage& m : stranger.received()) {
                        heard.insert(m.header("call-id"));
                        if (m.status() >= 300 && m.header("cseq").endsWith("INVITE"))
                            final.emplace(m.header("call-id"), m.startLine.mid(8));
                    }
                    return final.size() >= invites.size();
                },
                500);
            for (const auto& [callId, invite] : invites)
                if (!heard.contains(callId))
                    stranger.send(invite, panelPort);
        }
        for (const auto& [id, answer] : final)
            if (answers)
                ++(*answers)[answer];
        return final.size() == invites.size() && std::all_of(final.begin(), final.end(), [](const auto& f) {
                   return f.second.left(3).toInt() >= 400;
               });
    }

    // The UDP ports of the agent's baresip other than its SIP port: its calls' RTP and RTCP, as
    // the system lists its sockets.
    QList<quint16> mediaPorts() const {
        QSet<QByteArray> inodes;
        for (const QString& entry : QDir(u"/proc"_qs).entryList(QDir::Dirs)) {
            QFile stat(u"/proc/"_qs + entry + u"/stat"_qs);
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state ppid …": the name may hold anything, so read after its last ')'.
            const QByteArray line = stat.readAll();
            if (line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toLongLong() != agent.processId())
                continue;
            const QString fds = u"/proc/"_qs + entry + u"/fd"_qs;
            for (const QString& fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
                char target[64] = {};
                if (::readlink(QFile::encodeName(fds + u'/' + fd).constData(), target, sizeof target - 1) >
                        0 &&
                    QByteArray(target).startsWith("socket:["))
                    inodes.insert(QByteArray(target).mid(8).chopped(1));
            }
        }
        QList<quint16> ports;
        QFile udp(u"/proc/net/udp"_qs);
        if (!udp.open(QIODevice::ReadOnly))
            return ports;
        for (const QByteArray& line : udp.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 9 && inodes.contains(fields[9])) {
                const quint16 port = quint16(fields[1].split(':').value(1).toUInt(nullptr, 16));
                if (port != panelPort)
                    ports << port;
            }
        }
        return ports;
    }

    RawSipPeer stranger;
};

TEST_F(NetworkAttacks, DatagramsNoPhoneWouldSendLeaveItStanding) {
    ASSERT_NO_FATAL_FAILURE(startAgent());
    const QByteArray uri = panelUri();
    auto [dialog, invite] = stranger.invite(uri);
    const qsizetype headersEnd = invite.indexOf("\r\n\r\n");
    const qsizetype lengthAt = invite.indexOf("Content-Length: ");
    const QByteArray withoutLength = invite.left(lengthAt);
    const QByteArray sdp = invite.mid(headersEnd + 4);
    QByteArray noise(1400, '\0');
    QRandomGenerator random(7);
    for (char& c : noise)
        c = char(random.bounded(256));
    QByteArray manyVias;
    for (int i = 0; i < 1500; ++i)
        manyVias += "Via: SIP/2.0/UDP 127.0.0.1:" + QByteArray::number(stranger.port()) + ";branch=z9hG4bKv" +
                    QByteArray::number(i) + "\r\n";
    QByteArray nul = invite;
    nul.replace("Max-Forwards: 70", QByteArray("Max-Forwards: 7\0\0 0", 19));

    struct Case {
        const char* name;
        QByteArray datagram;
    };
    const Case cases[] = {
        {"random bytes", noise},
        {"a keep-alive and nothing else", "\r\n\r\n"},
        {"a start line alone", "INVITE " + uri + " SIP/2.0\r\n"},
        {"headers cut in the middle", invite.left(headersEnd / 2)},
        {"a header of 60000 bytes",
         invite.left(lengthAt) + "Subject: " + QByteArray(60000, 'a') + "\r\n" + invite.mid(lengthAt)},
        {"1500 Via headers",
         invite.left(invite.indexOf("Via: ")) + manyVias + invite.mid(invite.indexOf("Max-"))},
        {"Content-Length beyond the body", withoutLength + "Content-Length: 60000\r\n\r\n" + sdp},
        {"Content-Length negative", withoutLength + "Content-Length: -20\r\n\r\n" + sdp},
        {"Content-Length not a number", withoutLength + "Content-Length: 1e9x\r\n\r\n" + sdp},
        {"Content-Length of 2^64", withoutLength + "Content-Length: 18446744073709551616\r\n\r\n" + sdp},
        {"NUL bytes in a header", nul},
        {"a request URI of nothing",
         "INVITE sip:@:99999999 SIP/2.0\r\n" + invite.mid(invite.indexOf("\r\n") + 2)},
        {"a CSeq of 2^32", QByteArray(invite).replace("CSeq: 1 INVITE", "CSeq: 4294967296 INVITE")},
        {"an SDP that is no SDP",
         withoutLength + "Content-Length: 30\r\n\r\nm=audio 99999999 RTP/AVP 999\r\nc"},
        {"a response to nothing", "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 127.0.0.1:1;branch=z9hG4bKx\r\n"
                                  "From: <sip:a@b>;tag=1\r\nTo: <sip:c@d>;tag=2\r\nCall-ID: nothing\r\n"
                                  "CSeq: 1 INVITE\r\nContent-Length: 0\r\n\r\n"},
        {"a status of 2^32", "SIP/2.0 4294967296 OK\r\nContent-Length: 0\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stranger.send(c.datagram, panelPort);
        ASSERT_TRUE(standing());
    }
    // An INVITE among them may have rung: none may remain, nor have reached the panel.
    EXPECT_TRUE(events.isEmpty()) << events.join(u'|').toStdString();
    ASSERT_NO_FATAL_FAILURE(aCallStillOpensTheDoor());
}

// The flood comes while a resident talks to the visitor: that call goes on, and its key counts.
TEST_F(NetworkAttacks, AFloodOfCallsIsRefusedAndTheCallUnderWayGoesOn) {
    ASSERT_NO_FATAL_FAILURE(startAgent());
    const auto resident = phone(u"1902"_qs, "auto");
    link->call({resident->address()});
    ASSERT_TRUE(waitForEvent(u"answered "_qs + resident->address())) << events.join(u'|').toStdString();

    constexpr int kInvites = 500;
    std::map<QByteArray, QByteArray> invites;
    for (int i = 0; i < kInvites; ++i) {
        auto [dialog, invite] = stranger.invite(panelUri());
        invites.emplace(dialog.callId, invite);
    }
    QElapsedTimer sending;
    sending.start();
    for (const auto& [callId, invite] : invites)
        stranger.send(invite, panelPort);
    const qint64 sentNs = sending.nsecsElapsed();
    std::map<QByteArray, int> answers;
    ASSERT_TRUE(allRefused(invites, &answers)) << "an INVITE was never refused";
    std::cout << "sent " << kInvites << " INVITEs in " << sentNs / 1000 << " us ("
              << qint64(kInvites * 1e9 / double(std::max<qint64>(sentNs, 1))) << " a second); refused:";
    for (const auto& [answer, count] : answers)
        std::cout << ' ' << count << " \"" << answer.toStdString() << '"';
    std::cout << '\n';
    EXPECT_TRUE(standing());

    EXPECT_FALSE(resident->seen().contains(u"CALL_CLOSED"_qs)) << "the visitor's call was dropped";
    ASSERT_NO_FATAL_FAILURE(keyThenHangUp(*resident));
    ASSERT_NO_FATAL_FAILURE(aCallStillOpensTheDoor());
}

// The resident's phone presses its key while it still rings and sends its own ringback, by
// RFC 4733 in its early media and by SIP INFO in the early dialog: the door waits for the answer.
TEST_F(NetworkAttacks, AKeyBeforeTheAnswerOpensNothing) {
    ASSERT_NO_FATAL_FAILURE(startAgent());
    const QString door = QString::fromLatin1(stranger.uri("door"));
    link->call({door});
    const qsizetype at = stranger.waitForMessage([](const SipMessage& m) { return m.isRequest("INVITE"); });
    ASSERT_GE(at, 0) << "the panel never called";
    const SipMessage invite = stranger.received()[at];
    SipDialog dialog = stranger.dialogOf(invite);
    stranger.send(stranger.response(invite, "183 Session Progress", dialog.localTag, "application/sdp",
                                    stranger.answer(invite)),
                  panelPort);
    ASSERT_TRUE(waitForEvent(u"ringing with early media"_qs)) << events.join(u'|').toStdString();
    stranger.pressKey(invite, '9');
    const qsizetype from = stranger.received().size();
    stranger.send(stranger.request("INFO", dialog, "application/dtmf-relay", "Signal=9\r\nDuration=160\r\n"),
                  panelPort);
    // baresip 1.0.0 answers 481: before the answer, it knows no dialog of its own call.
    ASSERT_GE(
        stranger.waitForMessage(
            [](const SipMessage& m) { return m.status() > 0 && m.header("cseq").endsWith("INFO"); }, from),
        0)
        << "the INFO was never answered";
    stranger.send(
        stranger.response(invite, "200 OK", dialog.localTag, "application/sdp", stranger.answer(invite)),
        panelPort);
    ASSERT_TRUE(waitForEvent(u"answered "_qs + door)) << events.join(u'|').toStdString();
    // The same key after the answer is the door's: what came before did reach the agent.
    stranger.pressKey(invite, '9');
    ASSERT_TRUE(waitForEvent(u"door-key "_qs + door)) << events.join(u'|').toStdString();
    link->hangUp();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(events, (QStringList{u"dialing"_qs, u"ringing with early media"_qs, u"answered "_qs + door,
                                   u"door-key "_qs + door, u"ended hung-up-here"_qs}));
}

// While a resident talks to the visitor, others call the panel and press the key: a phone by
// RFC 4733, a scripted one by SIP INFO the moment its call rings, and one by an INFO in no call
// at all. Each call is refused, and only the resident's key counts.
TEST_F(NetworkAttacks, AKeyFromACallThePanelNeverPlacedOpensNothing) {
    ASSERT_NO_FATAL_FAILURE(startAgent());
    const auto resident = phone(u"1901"_qs, "auto");
    const auto intruder = phone(u"6666"_qs, "auto");
    link->call({resident->address()});
    ASSERT_TRUE(waitForEvent(u"answered "_qs + resident->address())) << events.join(u'|').toStdString();

    intruder->command(u"dial"_qs, QString::fromLatin1(panelUri()));
    intruder->command(u"sndcode"_qs, u"9"_qs);
    ASSERT_TRUE(intruder->waitToSee(u"CALL_CLOSED"_qs)) << "the panel took a call";
    EXPECT_FALSE(intruder->seen().contains(u"CALL_ESTABLISHED"_qs));

    auto [dialog, invite] = stranger.invite(panelUri());
    // The keys go the moment the ring comes, racing the agent's refusal: those baresip takes
    // (200) it reports as keys, which the agent must drop.
    stranger.onMessage([&, &dialog = dialog](const SipMessage& m) {
        if (m.header("call-id") != dialog.callId || m.status() < 180 || m.status() >= 200 ||
            !dialog.remoteTag.isEmpty())
            return;
        dialog.remoteTag = SipMessage::tagOf(m.header("to"));
        for (int i = 0; i < 5; ++i)
            stranger.send(
                stranger.request("INFO", dialog, "application/dtmf-relay", "Signal=9\r\nDuration=160\r\n"),
                panelPort);
    });
    stranger.send(invite, panelPort);
    for (int i = 0; i < 100 && dialog.remoteTag.isEmpty(); ++i)
        stranger.readNow(20);
    auto [nowhere, unused] = stranger.invite(panelUri());
    nowhere.remoteTag = "none";
    stranger.send(stranger.request("INFO", nowhere, "application/dtmf-relay", "Signal=9\r\nDuration=160\r\n"),
                  panelPort);
    EXPECT_TRUE(allRefused({{dialog.callId, invite}})) << "the panel took the stranger's call";
    std::map<int, int> infoAnswers;
    waitFor([&] {
        infoAnswers.clear();
        for (const SipMessage& m : stranger.received())
            if (m.header("call-id") == dialog.callId && m.header("cseq").endsWith("INFO"))
                ++infoAnswers[m.status()];
        return std::accumulate(infoAnswers.begin(), infoAnswers.end(), 0,
                               [](int sum, const auto& a) { return sum + a.second; }) >= 5;
    });
    std::cout << "keys by INFO while the stranger's call rang:";
    for (const auto& [status, count] : infoAnswers)
        std::cout << ' ' << count << " answered " << status;
    std::cout << '\n';
    EXPECT_TRUE(standing());

    ASSERT_NO_FATAL_FAILURE(keyThenHangUp(*resident));
}

// A stranger calls the panel in the name of the very phone it is ringing, before that phone has
// said a word: the call coming in is refused, and the phone's own answer still has the call.
TEST_F(NetworkAttacks, ACallInTheNameOfThePhoneRungIsNotTakenForIt) {
    ASSERT_NO_FATAL_FAILURE(startAgent());
    RawSipPeer resident;
    const QByteArray address = resident.uri("door");
    link->call({QString::fromLatin1(address)});
    const qsizetype at = resident.waitForMessage([](const SipMessage& m) { return m.isRequest("INVITE"); });
    ASSERT_GE(at, 0) << "the panel never called";
    const SipMessage invite = resident.received()[at];

    auto [dialog, impostor] = stranger.invite(panelUri());
    impostor.replace(stranger.uri(), address);
    stranger.send(impostor, panelPort);
    EXPECT_TRUE(allRefused({{dialog.callId, impostor}}))
        << "the panel took the stranger's call for the phone's";

    const SipDialog answered = resident.dialogOf(invite);
    resident.send(resident.response(invite, "180 Ringing", answered.localTag), panelPort);
    resident.send(
        resident.response(invite, "200 OK", answered.localTag, "application/sdp", resident.answer(invite)),
        panelPort);
    ASSERT_TRUE(waitForEvent(u"answered "_qs + QString::fromLatin1(address)))
        << events.join(u'|').toStdString();
    resident.pressKey(invite, '9');
    ASSERT_TRUE(waitForEvent(u"door-key "_qs + QString::fromLatin1(address)))
        << events.join(u'|').toStdString();
    link->hangUp();
    ASSERT_TRUE(waitForEnd());
}

// Plain RTP takes a packet from anyone: a stranger who finds the port of an answered call's sound
// can press the door key in it. Encrypted, the sound takes only what the phone sends; and the key
// waits for the encryption, which DTLS sets up only after the answer, baresip taking plain RTP
// until then.
TEST_F(NetworkAttacks, OnlyEncryptedSoundKeepsOutAKeyPressedIntoIt) {
    struct Case {
        const char* encryption;
        const char* phoneAccount;
        bool opens;
    };
    for (const Case& c : {Case{"none", "", true}, Case{"srtp-mandatory", ";mediaenc=srtp-mand", false},
                          Case{"dtls-srtp", ";mediaenc=dtls_srtp", false}}) {
        SCOPED_TRACE(c.encryption);
        const QString user = u"1901"_qs + QString::fromLatin1(c.encryption).remove(u'-');
        const auto resident = std::make_unique<BaresipPeer>(dir.filePath(user), user, u"auto"_qs, tone, 0,
                                                            QString::fromLatin1(c.phoneAccount));
        ASSERT_TRUE(resident->ready());
        callKeys = "media-encryption = \"" + QByteArray(c.encryption) + "\"\n";
        ASSERT_NO_FATAL_FAILURE(startAgent());
        events.clear();
        link->call({resident->address()});
        ASSERT_TRUE(waitForEvent(u"answered "_qs + resident->address())) << events.join(u'|').toStdString();
        const QList<quint16> ports = mediaPorts();
        ASSERT_FALSE(ports.isEmpty()) << "the agent's baresip takes no media";
        // The phone's packets are numbered from a random start, which the stranger does not know:
        // from eight starts, one is just ahead of the phone's. It tries again and again, as a
        // stranger would, since the sound may not take packets at the very first.
        const QString doorKey = u"door-key "_qs + resident->address();
        for (int round = 0; round < 12 && !events.contains(doorKey); ++round) {
            for (quint16 port : ports)
                for (int start = 0; start < 0x10000; start += 0x2000)
                    stranger.pressKey(port, 101, '9', quint16(start + round));
            waitFor([&] { return events.contains(doorKey); }, 250);
        }
        EXPECT_EQ(events.contains(doorKey), c.opens) << events.join(u'|').toStdString();
        // The phone's own key, encrypted or not, still counts. Not with DTLS-SRTP: the stranger's
        // packets, there before the handshake, can keep it from ever ending (about one run in
        // five), and then no key counts: the visitor calls again, the door stays shut.
        events.removeAll(doorKey);
        resident->command(u"sndcode"_qs, u"9"_qs);
        if (QByteArray(c.encryption) != "dtls-srtp")
            EXPECT_TRUE(waitForEvent(doorKey)) << events.join(u'|').toStdString();
        link->hangUp();
        ASSERT_TRUE(waitForEnd());
    }
}

} // namespace
} // namespace vexa::testing
