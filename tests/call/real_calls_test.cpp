// Real calls: the panel's CallLink, the real vexa-call-agent with Debian's baresip, and a
// resident's phone that is another real baresip, all on 127.0.0.1 in the test's own folder.
// Skipped where baresip is not installed.
#include "kamailio_registrar.h"
#include "real_call_fixture.h"

#include <QDirIterator>
#include <QStandardPaths>

namespace vexa::testing {
namespace {

// An auto-answering phone takes the call, sends two keys and hangs up itself; the expected list
// holds a single door-key event, so the 5 sent first gives no event and only the 9 counts.
TEST_F(RealCalls, TheResidentAnswersOpensTheDoorAndHangsUp) {
    // The phone is started before the agent so that it is already listening when the panel dials
    // it.
    const auto resident = phone(u"1901"_qs, "auto");
    ASSERT_NO_FATAL_FAILURE(startAgent());
    link->call({resident->address()});
    ASSERT_TRUE(waitForEvent(u"answered "_qs + resident->address())) << events.join(u'|').toStdString();
    // This 5 is checked by its absence: the final event list has one door-key and nothing between
    // answered and it.
    resident->command(u"sndcode"_qs, u"5"_qs);
    resident->command(u"sndcode"_qs, u"9"_qs);
    ASSERT_TRUE(waitForEvent(u"door-key "_qs + resident->address())) << events.join(u'|').toStdString();
    // When the far side hangs up, the end names that phone and carries baresip's reason, here
    // "Connection reset by peer".
    resident->command(u"hangup"_qs);
    ASSERT_TRUE(waitForEnd()) << events.join(u'|').toStdString();
    EXPECT_EQ(events,
              (QStringList{u"dialing"_qs, u"ringing"_qs, u"answered "_qs + resident->address(),
                           u"door-key "_qs + resident->address(),
                           u"ended hung-up "_qs + resident->address() + u" (Connection reset by peer)"_qs}));
    // Once ended, the link holds no call, so a new call() starts from nothing.
    EXPECT_FALSE(link->inCall());
}

// In "early" mode the phone answers with a 183 carrying its own ringback, and the panel hangs up
// while that still plays.
TEST_F(RealCalls, ThePhoneSendsItsOwnRingbackAsEarlyMedia) {
    const auto resident = phone(u"1901"_qs, "early");
    ASSERT_NO_FATAL_FAILURE(startAgent());
    link->call({resident->address()});
    ASSERT_TRUE(waitForEvent(u"ringing with early media"_qs)) << events.join(u'|').toStdString();
    // The panel hangs up before any answer, so the list ends with "ended hung-up-here" straight
    // after the early-media event.
    link->hangUp();
    ASSERT_TRUE(waitForEnd());
    // baresip reports a 183 as ringing first, then as early media.
    EXPECT_EQ(events, (QStringList{u"dialing"_qs, u"ringing"_qs, u"ringing with early media"_qs,
                                   u"ended hung-up-here"_qs}));
}

TEST_F(RealCalls, ThePhoneRefusesAsBusy) {
    const auto resident = phone(u"1901"_qs, "manual");
    ASSERT_NO_FATAL_FAILURE(startAgent());
    link->call({resident->address()});
    // Waiting until the phone itself reports the incoming call makes sure the hangup below refuses
    // a ringing call and does not race the INVITE.
    ASSERT_TRUE(resident->waitToSee(u"CALL_INCOMING"_qs));
    ASSERT_TRUE(waitForEvent(u"ringing"_qs)) << events.join(u'|').toStdString();
    resident->command(u"hangup"_qs); // baresip refuses a call ringing with 486
    ASSERT_TRUE(waitForEnd()) << events.join(u'|').toStdString();
    // Only the last event is checked; the refusal maps to "busy" with the phone's address and the
    // status line.
    EXPECT_EQ(events.last(), u"ended busy "_qs + resident->address() + u" (486 Rejected)"_qs);
}

TEST_F(RealCalls, NobodyAnswersUntilTheBuildingsTime) {
    const auto resident = phone(u"1901"_qs, "manual");
    // A 5 s no-answer time keeps the test short; the manual phone never answers, so the agent
    // gives up by itself.
    ASSERT_NO_FATAL_FAILURE(startAgent(5));
    link->call({resident->address()});
    ASSERT_TRUE(waitForEnd()) << events.join(u'|').toStdString();
    // No "answered" appears: the call goes straight from ringing to "ended no-answer".
    EXPECT_EQ(events, (QStringList{u"dialing"_qs, u"ringing"_qs, u"ended no-answer"_qs}));
    // The agent must also cancel the INVITE, or the phone would go on ringing after the panel's
    // call ended.
    EXPECT_TRUE(resident->waitToSee(u"CALL_CLOSED"_qs)) << "the phone still rings";
}

TEST_F(RealCalls, NothingListensAtTheAddress) {
    // No phone is started; freePort() gives a port nothing listens on, and the 5 s no-answer time
    // bounds the UDP case.
    ASSERT_NO_FATAL_FAILURE(startAgent(5));
    const QString nowhere = QStringLiteral("sip:1901@127.0.0.1:%1").arg(freePort());
    struct Case {
        QString address;
        QString ended;
    };
    // Over TCP the refusal comes at once; over UDP nothing ever answers, until the building's time.
    for (const Case& c : {Case{nowhere + u";transport=tcp"_qs, u"ended unreachable "_qs + nowhere +
                                                                   u";transport=tcp (Connection refused)"_qs},
                          Case{nowhere, u"ended unreachable"_qs}}) {
        // The same agent and link serve both cases, so each starts with an empty event list.
        events.clear();
        link->call({c.address});
        ASSERT_TRUE(waitForEnd()) << events.join(u'|').toStdString();
        // Neither case ever rings: the end follows "dialing" directly, with the reason only where
        // the transport reports one.
        EXPECT_EQ(events, (QStringList{u"dialing"_qs, c.ended}));
    }
}

// One call rings two addresses at once; the manual home phone stays ringing while the
// auto-answering mobile takes the call.
TEST_F(RealCalls, SeveralPhonesRingAndTheFirstToAnswerHasTheCall) {
    const auto home = phone(u"1901"_qs, "manual");
    const auto mobile = phone(u"1901m"_qs, "auto");
    ASSERT_NO_FATAL_FAILURE(startAgent());
    link->call({home->address(), mobile->address()});
    ASSERT_TRUE(waitForEvent(u"answered "_qs + mobile->address())) << events.join(u'|').toStdString();
    // The answer on one phone must cancel the ringing on the other.
    EXPECT_TRUE(home->waitToSee(u"CALL_CLOSED"_qs)) << "the other phone still rings";
    home->command(u"sndcode"_qs, u"9"_qs); // it has no call: nothing may open the door
    mobile->command(u"sndcode"_qs, u"9"_qs);
    ASSERT_TRUE(waitForEvent(u"door-key "_qs + mobile->address())) << events.join(u'|').toStdString();
    link->hangUp();
    ASSERT_TRUE(waitForEnd()) << events.join(u'|').toStdString();
    EXPECT_EQ(events.last(), u"ended hung-up-here"_qs);
    // Exactly one door key: the home phone's 9 sent after its ringing was cancelled gives no
    // event.
    EXPECT_EQ(events.count(u"door-key "_qs + mobile->address()), 1);
    // Hanging up from the panel must reach the answered phone as well.
    EXPECT_TRUE(mobile->waitToSee(u"CALL_CLOSED"_qs));
}

TEST_F(RealCalls, ThePanelHangsUpWhileItRings) {
    const auto resident = phone(u"1901"_qs, "manual");
    ASSERT_NO_FATAL_FAILURE(startAgent());
    link->call({resident->address()});
    // Hanging up during ringing cancels the INVITE instead of ending an answered call.
    ASSERT_TRUE(waitForEvent(u"ringing"_qs)) << events.join(u'|').toStdString();
    link->hangUp();
    ASSERT_TRUE(waitForEnd()) << events.join(u'|').toStdString();
    EXPECT_EQ(events.last(), u"ended hung-up-here"_qs);
    EXPECT_TRUE(resident->waitToSee(u"CALL_CLOSED"_qs)) << "the phone still rings";
}

// A second call() while the first still rings replaces it; the first call's end is not reported
// among the events.
TEST_F(RealCalls, ANewCallReplacesTheOneRinging) {
    const auto first = phone(u"1901"_qs, "manual");
    const auto second = phone(u"1902"_qs, "auto");
    ASSERT_NO_FATAL_FAILURE(startAgent());
    link->call({first->address()});
    ASSERT_TRUE(waitForEvent(u"ringing"_qs)) << events.join(u'|').toStdString();
    // Clearing here leaves only the second call's events, and the expected list has no "ended" for
    // the first.
    events.clear();
    link->call({second->address()});
    ASSERT_TRUE(waitForEvent(u"answered "_qs + second->address())) << events.join(u'|').toStdString();
    EXPECT_EQ(events, (QStringList{u"dialing"_qs, u"ringing"_qs, u"answered "_qs + second->address()}));
    // The replaced call's INVITE must still be cancelled at the first phone.
    EXPECT_TRUE(first->waitToSee(u"CALL_CLOSED"_qs)) << "the first phone still rings";
}

TEST_F(RealCalls, ThePanelHangsUpAfterTheAnswer) {
    const auto resident = phone(u"1901"_qs, "auto");
    ASSERT_NO_FATAL_FAILURE(startAgent());
    link->call({resident->address()});
    ASSERT_TRUE(waitForEvent(u"answered "_qs + resident->address())) << events.join(u'|').toStdString();
    // Waiting until the phone reports the call established makes the hangup below a BYE of an
    // answered call rather than a cancel.
    ASSERT_TRUE(resident->waitToSee(u"CALL_ESTABLISHED"_qs));
    link->hangUp();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(events, (QStringList{u"dialing"_qs, u"ringing"_qs, u"answered "_qs + resident->address(),
                                   u"ended hung-up-here"_qs}));
    EXPECT_FALSE(link->inCall());
    // The phone had the BYE: it says its call ended from the far side.
    ASSERT_TRUE(resident->waitToSee(u"CALL_CLOSED"_qs)) << "the phone is still in the call";
    // Seen from the phone, a panel hangup ends with the same reason that a phone hangup shows on
    // the panel side.
    EXPECT_EQ(resident->paramOf(u"CALL_CLOSED"_qs), u"Connection reset by peer"_qs);
    const QStringList& seen = resident->seen();
    // The phone must have been in the call before it closed, so the close is not a refusal of a
    // ringing call.
    EXPECT_LT(seen.indexOf(u"CALL_ESTABLISHED"_qs), seen.indexOf(u"CALL_CLOSED"_qs));
}

// Calling again while the first call is answered hangs up the first phone and rings the second,
// which then answers by hand.
TEST_F(RealCalls, ANewCallWhileAnsweredHangsUpTheFirstAndRingsTheSecond) {
    const auto first = phone(u"1901"_qs, "auto");
    const auto second = phone(u"1902"_qs, "manual");
    ASSERT_NO_FATAL_FAILURE(startAgent());
    link->call({first->address()});
    ASSERT_TRUE(waitForEvent(u"answered "_qs + first->address())) << events.join(u'|').toStdString();
    // The replacement must meet a call that is fully established at the phone, not one still being
    // set up.
    ASSERT_TRUE(first->waitToSee(u"CALL_ESTABLISHED"_qs));
    link->call({second->address()});
    ASSERT_TRUE(second->waitToSee(u"CALL_INCOMING"_qs)) << "the second phone never rang";
    ASSERT_TRUE(first->waitToSee(u"CALL_CLOSED"_qs)) << "the first phone is still in the call";
    EXPECT_EQ(first->paramOf(u"CALL_CLOSED"_qs), u"Connection reset by peer"_qs);
    // Two "ringing" events are awaited: the first call's and the second's, so the second call is
    // known to be ringing before it is accepted.
    ASSERT_TRUE(waitFor([&] { return events.count(u"ringing"_qs) == 2; })) << events.join(u'|').toStdString();
    // The first call's end is under its own number, which the panel has given up on: the second
    // call's events follow the first's answer.
    second->command(u"accept"_qs);
    ASSERT_TRUE(waitForEvent(u"answered "_qs + second->address())) << events.join(u'|').toStdString();
    second->command(u"sndcode"_qs, u"9"_qs);
    ASSERT_TRUE(waitForEvent(u"door-key "_qs + second->address())) << events.join(u'|').toStdString();
    second->command(u"hangup"_qs);
    ASSERT_TRUE(waitForEnd());
    // The first call's end is absent from the list, and the second call's "dialing" follows right
    // after the first's answer.
    EXPECT_EQ(
        events,
        (QStringList{u"dialing"_qs, u"ringing"_qs, u"answered "_qs + first->address(), u"dialing"_qs,
                     u"ringing"_qs, u"answered "_qs + second->address(), u"door-key "_qs + second->address(),
                     u"ended hung-up "_qs + second->address() + u" (Connection reset by peer)"_qs}));
}

TEST_F(RealCalls, TheAgentDiesMidCallAndIsReachedAgainWhenBack) {
    const auto resident = phone(u"1901"_qs, "auto");
    ASSERT_NO_FATAL_FAILURE(startAgent());
    link->call({resident->address()});
    ASSERT_TRUE(waitForEvent(u"answered "_qs + resident->address())) << events.join(u'|').toStdString();
    // SIGKILL gives the agent no chance to report an end, so the "agent-gone" end comes from the
    // link noticing the agent has disappeared.
    stopOwned(agent, SIGKILL);
    ASSERT_TRUE(waitForEnd()) << events.join(u'|').toStdString();
    EXPECT_EQ(events.last(), u"ended agent-gone"_qs);

    // With no agent, a call ends at once the same way.
    events.clear();
    // With no agent the call is not dialled at all: the only event is the end.
    link->call({resident->address()});
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(events, QStringList{u"ended agent-gone"_qs});

    events.clear();
    // startAgent() keeps the existing link when one is there, so this checks that the same
    // CallLink reconnects to a new agent on the same socket.
    ASSERT_NO_FATAL_FAILURE(startAgent()); // the link finds it again by itself
    link->call({resident->address()});
    EXPECT_TRUE(waitForEvent(u"answered "_qs + resident->address())) << events.join(u'|').toStdString();
}

// The sound encrypted as the building file asks, against a phone that demands it: a call with
// no encryption is refused by the phone (488), an encrypted one is answered and the door key
// comes through. SRTP merely offered goes as plain RTP with keys beside it, which only a phone
// that takes either accepts.
TEST_F(RealCalls, TheSoundIsEncryptedAsTheBuildingAsks) {
    // One row per building setting against one phone demand, with whether the call should be
    // answered.
    struct Case {
        const char* encryption; // the building's
        const char* phoneDemands;
        bool answered;
    };
    // Both "none" rows are refused by phones that demand SRTP or DTLS-SRTP; each encrypting row
    // meets a phone that demands that same kind.
    for (const Case& c : {Case{"none", "srtp-mand", false}, Case{"none", "dtls_srtp", false},
                          Case{"srtp-mandatory", "srtp-mand", true}, Case{"srtp", "srtp", true},
                          Case{"dtls-srtp", "dtls_srtp", true}}) {
        SCOPED_TRACE(c.encryption);
        // The user name is "19" plus the demand without its hyphens, e.g. "srtp-mand" gives
        // "19srtpmand" and "dtls_srtp" gives "19dtls_srtp"; rows with the same demand share a name
        // and folder, each phone being gone by the next row.
        const QString user = u"19"_qs + QString::fromLatin1(c.phoneDemands).remove(u'-');
        // The phone's demand goes in as a ";mediaenc=" parameter; with "auto" it answers any call
        // it accepts.
        auto resident = std::make_unique<BaresipPeer>(dir.filePath(user), user, u"auto"_qs, tone, 0,
                                                      u";mediaenc="_qs + QString::fromLatin1(c.phoneDemands));
        ASSERT_TRUE(resident->ready());
        // callKeys is written into the building file by the next startAgent(), which first stops
        // the previous agent, so each row runs its own agent with its own encryption.
        callKeys = "media-encryption = \"" + QByteArray(c.encryption) + "\"\n";
        ASSERT_NO_FATAL_FAILURE(startAgent());
        // Cleared after startAgent() so the row's events start with its own call.
        events.clear();
        link->call({resident->address()});
        if (!c.answered) {
            ASSERT_TRUE(waitForEnd()) << events.join(u'|').toStdString();
            // Only the prefix is checked; the rest of the refusal reason is left to baresip.
            EXPECT_TRUE(events.last().startsWith(u"ended refused "_qs)) << events.join(u'|').toStdString();
            // A refused call is already over, so the hangup below is skipped.
            continue;
        }
        ASSERT_TRUE(waitForEvent(u"answered "_qs + resident->address())) << events.join(u'|').toStdString();
        resident->command(u"sndcode"_qs, u"9"_qs);
        ASSERT_TRUE(waitForEvent(u"door-key "_qs + resident->address())) << events.join(u'|').toStdString();
        link->hangUp();
        ASSERT_TRUE(waitForEnd());
    }
}

// A sips: address, which baresip cannot dial as it is, reaches the phone over TLS. The phone's
// certificate is made for the test; baresip 1.0.0 does not check it (see docs/calls.md).
TEST_F(RealCalls, ASipsAddressIsCalledOverTls) {
    // openssl makes the phone's certificate; without it the test is skipped, as are those without
    // baresip.
    const QString openssl = QStandardPaths::findExecutable(u"openssl"_qs);
    if (openssl.isEmpty())
        GTEST_SKIP() << "openssl is not installed";
    const QString key = dir.filePath(u"phone-key.pem"_qs), certificate = dir.filePath(u"phone-cert.pem"_qs);
    QProcess make;
    make.start(openssl, {u"req"_qs, u"-x509"_qs, u"-newkey"_qs, u"ec"_qs, u"-pkeyopt"_qs,
                         u"ec_paramgen_curve:prime256v1"_qs, u"-nodes"_qs, u"-days"_qs, u"2"_qs, u"-subj"_qs,
                         u"/CN=127.0.0.1"_qs, u"-keyout"_qs, key, u"-out"_qs, certificate});
    // The wait is bounded at 20 s; on failure openssl's error output is shown.
    ASSERT_TRUE(make.waitForFinished(20000) && make.exitCode() == 0)
        << make.readAllStandardError().toStdString();
    // baresip takes its key and certificate in one file.
    QFile pem(dir.filePath(u"phone.pem"_qs)), keyFile(key), certificateFile(certificate);
    ASSERT_TRUE(pem.open(QIODevice::WriteOnly) && keyFile.open(QIODevice::ReadOnly) &&
                certificateFile.open(QIODevice::ReadOnly));
    // The key goes first, then the certificate, into the single file baresip is given.
    pem.write(keyFile.readAll() + certificateFile.readAll());
    pem.close();

    // The last argument is an extra line of the phone's configuration pointing it at that file.
    auto resident = std::make_unique<BaresipPeer>(dir.filePath(u"1901"_qs), u"1901"_qs, u"auto"_qs, tone, 0,
                                                  QString(), u"sip_certificate "_qs + pem.fileName());
    ASSERT_TRUE(resident->ready());
    ASSERT_NO_FATAL_FAILURE(startAgent());
    // baresip takes TLS on the port after its own.
    const QString address = QStringLiteral("sips:1901@127.0.0.1:%1").arg(resident->sipPort() + 1);
    // The address dialled is the sips: one, not resident->address(), and the events name it as
    // dialled.
    link->call({address});
    ASSERT_TRUE(waitForEvent(u"answered "_qs + address)) << events.join(u'|').toStdString();
    resident->command(u"sndcode"_qs, u"9"_qs);
    ASSERT_TRUE(waitForEvent(u"door-key "_qs + address)) << events.join(u'|').toStdString();
    link->hangUp();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(events, (QStringList{u"dialing"_qs, u"ringing"_qs, u"answered "_qs + address,
                                   u"door-key "_qs + address, u"ended hung-up-here"_qs}));
}

// Through the building's own SIP server: the panel registers with its password, the resident's
// phone registers too, and the call is routed to it.
class RegistrarCalls : public RealCalls {
protected:
    void SetUp() override {
        RealCalls::SetUp();
        // GTEST_SKIP() in the base SetUp() only returns from that function, so the skip has to be
        // checked here before Kamailio is started.
        if (IsSkipped())
            return;
        if (kamailioProgram().isEmpty())
            GTEST_SKIP() << "Kamailio is not installed";
        // The registrar runs in the test's folder; its password "s3cret" is the one the tests
        // below give the panel.
        registrar = std::make_unique<KamailioRegistrar>(dir.filePath(u"kamailio"_qs), u"s3cret"_qs);
        ASSERT_TRUE(registrar->running());
    }

    std::unique_ptr<KamailioRegistrar> registrar;
};

TEST_F(RegistrarCalls, TheCallGoesThroughTheRegistrarToTheRegisteredPhone) {
    // The last argument makes this phone register at the registrar instead of taking calls only at
    // its own port.
    auto resident = std::make_unique<BaresipPeer>(dir.filePath(u"1901"_qs), u"1901"_qs, u"auto"_qs, tone,
                                                  registrar->port());
    // The registrar can only route the call once the phone's registration has succeeded.
    ASSERT_TRUE(resident->waitToSee(u"REGISTER_OK"_qs));
    // The agent registers with the same password the registrar was started with.
    ASSERT_NO_FATAL_FAILURE(startAgent(30, registrar->port(), "s3cret"));
    link->call({resident->address()});
    ASSERT_TRUE(waitForEvent(u"answered "_qs + resident->address())) << events.join(u'|').toStdString();
    // keyThenHangUp() checks the whole event list of this call, from dialing to the panel's
    // hangup.
    ASSERT_NO_FATAL_FAILURE(keyThenHangUp(*resident));
    EXPECT_TRUE(resident->waitToSee(u"CALL_CLOSED"_qs));
    // The password went to baresip through its control interface: no file of the agent's has it.
    QDirIterator files(dir.filePath(u"agent"_qs), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("s3cret")) << file.fileName().toStdString();
    }
}

TEST_F(RegistrarCalls, AWrongPasswordIsNotRegistered) {
    // A wrong password makes registration fail with 401, and the call ends before dialling, with
    // that status in the reason.
    ASSERT_NO_FATAL_FAILURE(startAgent(30, registrar->port(), "wrong"));
    link->call({QStringLiteral("sip:1901@127.0.0.1:%1").arg(registrar->port())});
    ASSERT_TRUE(waitForEnd()) << events.join(u'|').toStdString();
    EXPECT_EQ(events, QStringList{u"ended not-registered (401 Unauthorized)"_qs});
}

TEST_F(RegistrarCalls, NoRegistrarThereIsNotRegistered) {
    // A free port stands for a registrar that is not there; nothing answers at it.
    const quint16 nowhere = freePort();
    ASSERT_NO_FATAL_FAILURE(startAgent(5, nowhere, "s3cret"));
    link->call({QStringLiteral("sip:1901@127.0.0.1:%1").arg(nowhere)});
    ASSERT_TRUE(waitForEnd()) << events.join(u'|').toStdString();
    // With no status to report, the reason says the registrar never answered.
    EXPECT_EQ(events, QStringList{u"ended not-registered (no answer from the registrar)"_qs});
}

} // namespace
} // namespace vexa::testing
