// The door key by SIP INFO, as many desk phones and PBXs send it. Debian's baresip sends keys
// by RFC 4733 alone, so the resident's phone here is the test's own socket on 127.0.0.1, which
// answers the panel's call with G.722 and then sends its INFO requests in the call.
#include "raw_sip_peer.h"
#include "real_call_fixture.h"

namespace vexa::testing {
namespace {

class SipInfo : public RealCalls {};

TEST_F(SipInfo, OnlyDtmfRelayWithItsDurationIsAKey) {
    ASSERT_NO_FATAL_FAILURE(startAgent());
    RawSipPeer phone;
    const QString address = QString::fromLatin1(phone.uri("door"));
    link->call({address});
    const qsizetype at = phone.waitForMessage([](const SipMessage& m) { return m.isRequest("INVITE"); });
    ASSERT_GE(at, 0) << "the panel never called";
    const SipMessage invite = phone.received()[at];
    SipDialog dialog = phone.dialogOf(invite);
    phone.send(phone.response(invite, "180 Ringing", dialog.localTag), panelPort);
    phone.send(phone.response(invite, "200 OK", dialog.localTag, "application/sdp", phone.offer()),
               panelPort);
    ASSERT_TRUE(waitForEvent(u"answered "_qs + address)) << events.join(u'|').toStdString();
    ASSERT_GE(phone.waitForMessage([](const SipMessage& m) { return m.isRequest("ACK"); }), 0);

    struct Case {
        const char* contentType;
        QByteArray body;
        int status; // baresip's answer
        bool key;
    };
    // baresip 1.0.0 needs both "Signal=" and "Duration=" of application/dtmf-relay, with no
    // space after the '=', and refuses application/dtmf outright.
    const Case cases[] = {
        {"application/dtmf-relay", "Signal=9\r\n", 400, false},
        {"application/dtmf-relay", "Signal= 9\r\nDuration=250\r\n", 400, false},
        {"application/dtmf", "9", 488, false},
        {"application/dtmf-relay", "Signal=5\r\nDuration=160\r\n", 200, false},
        {"application/dtmf-relay", "Signal=9\r\nDuration=250\r\n", 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentType + (' ' + c.body).toStdString());
        const qsizetype from = phone.received().size();
        phone.send(phone.request("INFO", dialog, c.contentType, c.body), panelPort);
        const qsizetype answer = phone.waitForMessage(
            [](const SipMessage& m) { return m.status() > 0 && m.header("cseq").endsWith("INFO"); }, from);
        ASSERT_GE(answer, 0);
        EXPECT_EQ(phone.received()[answer].status(), c.status);
        if (c.key) {
            EXPECT_TRUE(waitForEvent(u"door-key "_qs + address)) << events.join(u'|').toStdString();
        }
    }

    link->hangUp();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(events, (QStringList{u"dialing"_qs, u"ringing"_qs, u"answered "_qs + address,
                                   u"door-key "_qs + address, u"ended hung-up-here"_qs}));
    const qsizetype bye = phone.waitForMessage([](const SipMessage& m) { return m.isRequest("BYE"); });
    ASSERT_GE(bye, 0) << "the phone was never told";
    phone.send(phone.response(phone.received()[bye], "200 OK", dialog.localTag), panelPort);
}

} // namespace
} // namespace vexa::testing
