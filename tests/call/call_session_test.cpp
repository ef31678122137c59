// How the agent tells a call from what baresip reports of each phone rung, on a clock moved by
// hand: the cases a real peer cannot stage on demand (a phone answering while another is still
// ringing, a late-named leg, which cause wins when several phones fail). The paths a real baresip
// can show are in real_calls_test.cpp.
#include "callagent/call_session.h"

#include "qt_printers.h"

#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>

namespace vexa::testing {
namespace {

using agent::CallSession;

class CallSessionTest : public ::testing::Test {
protected:
    CallSessionTest()
        : session(
              {.doorKey = u"9"_qs, .noAnswer = 30000}, clock,
              [this](const agent::BaresipCommand& c) {
                  commands << (c.command + (c.ifPreviousOk ? u" if found"_qs : QString()) + u' ' + c.params)
                                  .trimmed();
              },
              [this](const CallEvent& e) { events << describe(e); }) {}

    // An event as baresip's ctrl_tcp gives it, which tells the calls coming in from those going out.
    void said(const char* type, const QString& peer, const QString& id, const QString& param = {}) {
        if (QLatin1String(type) == u"CALL_INCOMING")
            incoming.insert(id);
        session.baresipSaid({{u"event"_qs, true},
                             {u"type"_qs, QString::fromLatin1(type)},
                             {u"direction"_qs, incoming.contains(id) ? u"incoming"_qs : u"outgoing"_qs},
                             {u"peeruri"_qs, peer + u";transport=udp"_qs},
                             {u"id"_qs, id},
                             {u"param"_qs, param}});
    }
    void dialAccepted() {
        session.baresipSaid({{u"response"_qs, true}, {u"ok"_qs, true}, {u"token"_qs, u"dial"_qs}});
    }

    ManualClock clock;
    QSet<QString> incoming; // ids of calls coming in
    QStringList commands;
    QStringList events;
    CallSession session;
    const QString home = u"sip:1901@pbx"_qs;
    const QString mobile = u"sip:1901-mobile@pbx"_qs;
};

TEST_F(CallSessionTest, FirstPhoneToAnswerHasTheCallAndTheOthersStop) {
    session.call({home, mobile});
    EXPECT_EQ(commands, (QStringList{u"dial sip:1901@pbx"_qs, u"dial sip:1901-mobile@pbx"_qs}));
    // baresip may report a phone ringing before it answers the dial command.
    said("CALL_RINGING", home, u"h"_qs);
    dialAccepted();
    dialAccepted();
    said("CALL_PROGRESS", mobile, u"m"_qs);
    said("CALL_DTMF_START", mobile, u"m"_qs, u"9"_qs); // not answered yet: no door
    said("CALL_ESTABLISHED", mobile, u"m"_qs);
    said("CALL_DTMF_START", home, u"h"_qs, u"9"_qs); // the phone that lost: no door
    said("CALL_DTMF_START", mobile, u"m"_qs, u"5"_qs);
    said("CALL_DTMF_START", mobile, u"m"_qs, u"9"_qs);
    said("CALL_CLOSED", home, u"h"_qs, u"Connection reset by user"_qs);
    said("CALL_CLOSED", mobile, u"m"_qs, u"Connection reset by peer"_qs);
    EXPECT_EQ(events, (QStringList{u"dialing"_qs, u"ringing"_qs, u"ringing with early media"_qs,
                                   u"answered sip:1901-mobile@pbx"_qs, u"door-key sip:1901-mobile@pbx"_qs,
                                   u"ended hung-up sip:1901-mobile@pbx (Connection reset by peer)"_qs}));
    EXPECT_EQ(commands.mid(2), (QStringList{u"callfind h"_qs, u"hangup if found"_qs}));
    // No-answer's countdown ended with the answer.
    clock.advance(60000);
    EXPECT_EQ(events.size(), 6);
}

TEST_F(CallSessionTest, EndsWithTheCauseThatSaysMostOnceEveryPhoneHasFailed) {
    struct Case {
        const char* name;
        QString home, mobile;
        const char* ended;
    };
    for (const Case& c : {
             Case{"busy beats unreachable", u"Connection refused"_qs, u"486 Busy Here"_qs,
                  "ended busy sip:1901-mobile@pbx (486 Busy Here)"},
             Case{"busy everywhere", u"600 Busy Everywhere"_qs, u"480 Temporarily Unavailable"_qs,
                  "ended busy sip:1901@pbx (600 Busy Everywhere)"},
             Case{"refused beats unreachable", u"408 Request Timeout"_qs, u"603 Decline"_qs,
                  "ended refused sip:1901-mobile@pbx (603 Decline)"},
             Case{"never reached", u"Connection refused"_qs, u"503 Service Unavailable"_qs,
                  "ended unreachable sip:1901@pbx (Connection refused)"},
             Case{"no network here", u"Network is unreachable"_qs, u"Network is unreachable"_qs,
                  "ended not-registered sip:1901@pbx (Network is unreachable)"},
             Case{"no sound card here", u"Unknown error -16"_qs, u"Unknown error -2"_qs,
                  "ended not-registered sip:1901@pbx (Unknown error -16)"},
         }) {
        events.clear();
        session.call({home, mobile});
        said("CALL_CLOSED", home, u"h"_qs + c.name, c.home);
        EXPECT_TRUE(events.isEmpty()) << c.name;
        said("CALL_CLOSED", mobile, u"m"_qs + c.name, c.mobile);
        EXPECT_EQ(events, QStringList{QString::fromUtf8(c.ended)}) << c.name;
        EXPECT_FALSE(session.active());
    }
}

TEST_F(CallSessionTest, NoAnswerWhenItRangAndUnreachableWhenNothingEverDid) {
    session.call({home});
    said("CALL_RINGING", home, u"h"_qs);
    clock.advance(29999);
    EXPECT_EQ(events, (QStringList{u"dialing"_qs, u"ringing"_qs}));
    clock.advance(1);
    EXPECT_EQ(events.last(), u"ended no-answer"_qs);
    EXPECT_EQ(commands.mid(1), (QStringList{u"callfind h"_qs, u"hangup if found"_qs}));

    events.clear();
    commands.clear();
    session.call({mobile});
    clock.advance(30000);
    EXPECT_EQ(events, QStringList{u"ended unreachable"_qs});
    // baresip had not named that leg yet: it is hung up when it does, and heard of no more.
    said("CALL_RINGING", mobile, u"late"_qs);
    said("CALL_CLOSED", mobile, u"late"_qs, u"Connection reset by user"_qs);
    EXPECT_EQ(commands.mid(1), (QStringList{u"callfind late"_qs, u"hangup if found"_qs}));
    EXPECT_EQ(events, QStringList{u"ended unreachable"_qs});
}

TEST_F(CallSessionTest, HangingUpEndsAtOnceAndANewCallHearsNothingOfTheOld) {
    session.call({home});
    said("CALL_RINGING", home, u"old"_qs);
    session.hangUp();
    session.call({home});
    said("CALL_CLOSED", home, u"old"_qs, u"Connection reset by user"_qs);
    said("CALL_RINGING", home, u"new"_qs);
    EXPECT_EQ(events, (QStringList{u"dialing"_qs, u"ringing"_qs, u"ended hung-up-here"_qs, u"dialing"_qs,
                                   u"ringing"_qs}));
    EXPECT_TRUE(session.active());
}

TEST_F(CallSessionTest, RefusesCallsComingInEvenFromAnAddressLikeTheOneCalled) {
    said("CALL_INCOMING", u"sip:stranger@pbx"_qs, u"in"_qs);
    EXPECT_EQ(commands, (QStringList{u"callfind in"_qs, u"hangup if found"_qs}));
    commands.clear();
    session.call({home});
    said("CALL_INCOMING", home + u".example"_qs, u"like"_qs);
    EXPECT_EQ(commands, (QStringList{u"dial sip:1901@pbx"_qs, u"callfind like"_qs, u"hangup if found"_qs}));
    // In the very name of the phone rung, before that phone has said a word.
    commands.clear();
    said("CALL_INCOMING", home, u"same"_qs);
    said("CALL_DTMF_START", home, u"same"_qs, u"9"_qs);
    EXPECT_EQ(commands, (QStringList{u"callfind same"_qs, u"hangup if found"_qs}));
    EXPECT_TRUE(events.isEmpty());
    said("CALL_RINGING", home, u"h"_qs);
    said("CALL_ESTABLISHED", home, u"h"_qs);
    EXPECT_EQ(events, (QStringList{u"dialing"_qs, u"ringing"_qs, u"answered "_qs + home}));
}

// baresip dials every address as sip:, so a sips: one goes as sip: over TLS, and is known by
// that name in baresip's reports; the panel hears of it by its own.
TEST_F(CallSessionTest, DialsASipsAddressOverTls) {
    const QString secure = u"sips:1901@pbx:5061"_qs;
    session.call({secure, u"sips:desk@pbx;transport=tcp"_qs});
    EXPECT_EQ(commands, (QStringList{u"dial sip:1901@pbx:5061;transport=tls"_qs,
                                     u"dial sip:desk@pbx;transport=tls"_qs}));
    said("CALL_RINGING", u"sip:1901@pbx:5061;transport=tls"_qs, u"s"_qs);
    said("CALL_ESTABLISHED", u"sip:1901@pbx:5061;transport=tls"_qs, u"s"_qs);
    EXPECT_EQ(events, (QStringList{u"dialing"_qs, u"ringing"_qs, u"answered "_qs + secure}));
    EXPECT_EQ(agent::dialledAs(u"sip:1901@pbx"_qs), u"sip:1901@pbx"_qs);
    EXPECT_EQ(agent::dialledAs(u"SIPS:1901@pbx;transport=TCP;lr?subject=door"_qs),
              u"sip:1901@pbx;lr;transport=tls?subject=door"_qs);
}

// With the sound to be encrypted, a key before baresip says it is could be anyone's.
TEST_F(CallSessionTest, AKeyCountsOnlyOnceTheSoundIsEncryptedWhenItMustBe) {
    CallSession encrypted(
        {.keysNeedEncryptedSound = true}, clock, [](const agent::BaresipCommand&) {},
        [this](const CallEvent& e) { events << describe(e); });
    encrypted.call({home});
    auto say = [&](const char* type, const QString& param = {}) {
        encrypted.baresipSaid({{u"event"_qs, true},
                               {u"type"_qs, QString::fromLatin1(type)},
                               {u"direction"_qs, u"outgoing"_qs},
                               {u"peeruri"_qs, home},
                               {u"id"_qs, u"h"_qs},
                               {u"param"_qs, param}});
    };
    say("CALL_ESTABLISHED");
    say("CALL_DTMF_START", u"9"_qs);
    say("CALL_MENC", u"0,audio,RTP"_qs);
    say("CALL_DTMF_START", u"9"_qs);
    EXPECT_EQ(events, (QStringList{u"dialing"_qs, u"answered "_qs + home, u"door-key "_qs + home}));
}

TEST_F(CallSessionTest, EndsAtOnceWhileTheRegistrarRefuses) {
    CallSession registering(
        {.registers = true}, clock, [](const agent::BaresipCommand&) {},
        [this](const CallEvent& e) { events << describe(e); });
    registering.baresipSaid(
        {{u"event"_qs, true}, {u"type"_qs, u"REGISTER_FAIL"_qs}, {u"param"_qs, u"403 Forbidden"_qs}});
    registering.call({home});
    EXPECT_EQ(events, QStringList{u"ended not-registered (403 Forbidden)"_qs});
    registering.baresipSaid({{u"event"_qs, true}, {u"type"_qs, u"REGISTER_OK"_qs}});
    registering.call({home});
    EXPECT_TRUE(registering.active());
}

TEST_F(CallSessionTest, WaitsForTheRegistrarsFirstAnswerBeforeDialling) {
    struct Case {
        const char* name;
        const char* answer; // the registrar's, or nothing before the no-answer time
        QStringList commands;
        QStringList events;
    };
    for (const Case& c : {
             Case{"registered", "REGISTER_OK", {u"dial sip:1901@pbx"_qs}, {}},
             Case{"refused", "REGISTER_FAIL", {}, {u"ended not-registered (403 Forbidden)"_qs}},
             Case{"silent", nullptr, {}, {u"ended not-registered (no answer from the registrar)"_qs}},
         }) {
        QStringList dialled, told;
        CallSession registering(
            {.noAnswer = 30000, .registers = true}, clock,
            [&](const agent::BaresipCommand& c) { dialled << c.command + u' ' + c.params; },
            [&](const CallEvent& e) { told << describe(e); });
        registering.call({home});
        EXPECT_TRUE(dialled.isEmpty()) << c.name;
        if (c.answer)
            registering.baresipSaid({{u"event"_qs, true},
                                     {u"type"_qs, QString::fromLatin1(c.answer)},
                                     {u"param"_qs, u"403 Forbidden"_qs}});
        else
            clock.advance(30000);
        EXPECT_EQ(dialled, c.commands) << c.name;
        EXPECT_EQ(told, c.events) << c.name;
    }
}

} // namespace
} // namespace vexa::testing
