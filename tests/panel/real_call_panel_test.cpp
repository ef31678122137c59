// A building that calls for real, at the panel: its call's stages follow the call's events, not
// the clock; the end says why; the resident's door key is answered as the door answered; every
// event is an input of the trace, and a recorded call replays without a network. (The call itself,
// through a real SIP stack and real phones, is tested in tests/call.)
#include "call/call_event.h"
#include "panel/door_access.h"
#include "panel_fixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace vexa::testing {
namespace {

class RealCallPanel : public PanelTest {
protected:
    // Not live: no agent is reached, and the events are handed in as the link would hand them.
    RealCallPanel() {
        QFile file(m_dir.filePath("building.toml"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "[call]\naccount = \"sip:panel@127.0.0.1:5070\"\naddress = \"sip:{suite}@127.0.0.1:5080\"\n\n"
            "[[resident]]\nsuite = \"1901\"\nsurname = \"Abrant\"\n");
        buildingFile = file.fileName();
    }
    void event(CallStage stage, CallEnd end = CallEnd::None, bool earlyMedia = false) {
        panel().answerCall({.stage = stage, .earlyMedia = earlyMedia, .end = end});
    }
    QTemporaryDir m_dir;
};

TEST_F(RealCallPanel, TheStagesFollowTheCallNotTheClock) {
    begin();
    const std::size_t from = mark();
    type("1901");
    wait(30); // the acted call would have said everything by now
    EXPECT_EQ(f().lblStatus.caption(), "Dialing...");
    event(CallStage::Dialing);
    event(CallStage::Ringing);
    EXPECT_EQ(f().lblStatus.caption(), "Ringing");
    wait(2);
    event(CallStage::Answered);
    EXPECT_EQ(f().lblStatus.caption(), "Connected");
    event(CallStage::Ended, CallEnd::HungUp);
    EXPECT_EQ(f().lblStatus.caption(), "The resident hung up.");
    wait(4);
    EXPECT_EQ(f().lblStatus.caption(), "Idle");
    EXPECT_EQ(story(from), (QStringList{"0 status Dialing...", "0 prompt \\en-dial.wav", "30 status Ringing",
                                        "30 prompt \\ringtone.wav", "32 status Connected",
                                        "32 prompt \\answer.wav", "32 status The resident hung up.",
                                        "32 prompt \\en-hungup.wav", "36 code ", "36 status Idle"}));
}

TEST_F(RealCallPanel, EachEndSaysWhyInEitherLanguage) {
    const struct {
        CallEnd end;
        const char* english;
        const char* french;
    } cases[] = {
        {CallEnd::Busy, "Busy", "Occupé"},
        {CallEnd::NoAnswer, "No Answer", "Pas de réponse"},
        {CallEnd::Refused, "The resident cannot be reached.", "Le résident ne peut être joint."},
        {CallEnd::Unreachable, "The resident cannot be reached.", "Le résident ne peut être joint."},
        {CallEnd::NotRegistered, "The call could not be made. Please call the concierge.",
         "L'appel n'a pas pu être fait. Veuillez appeler la conciergerie."},
        {CallEnd::AgentGone, "The call could not be made. Please call the concierge.",
         "L'appel n'a pas pu être fait. Veuillez appeler la conciergerie."},
    };
    begin();
    for (const bool english : {true, false}) {
        if (!english)
            touch(f().cmdToggleLanguage);
        for (const auto& c : cases) {
            type("1901");
            event(CallStage::Ended, c.end);
            EXPECT_EQ(f().lblStatus.caption(), english ? c.english : c.french)
                << endName(c.end).toStdString();
            wait(5);
        }
    }
}

TEST_F(RealCallPanel, CancelEndsTheCallAndItsEndSaysNothingMore) {
    begin();
    type("1901");
    event(CallStage::Ringing);
    touch(f().cmdCancel);
    EXPECT_EQ(f().lblStatus.caption(), "Idle");
    event(CallStage::Ended, CallEnd::HungUpHere);
    EXPECT_EQ(f().lblStatus.caption(), "Idle");
    EXPECT_FALSE(f().tmrClearStatusAndCode.counting());
}

// Without a door, the resident's key opens nothing, and the panel says so; the outcome is an
// input of its own, and the whole call replays from the trace alone.
TEST_F(RealCallPanel, ARecordedCallReplaysLineForLine) {
    begin();
    type("1901");
    event(CallStage::Ringing, CallEnd::None, true);
    event(CallStage::Answered);
    wait(3);
    panel().answerAccessCode(AccessOutcome::NotOpened); // as the live panel does after the door key
    event(CallStage::Ended, CallEnd::HungUpHere);
    wait(25);
    QByteArray all;
    for (const QJsonObject& line : lines)
        all += QJsonDocument(line).toJson(QJsonDocument::Compact);
    EXPECT_TRUE(all.contains(R"("v":"ringing early-media")")) << "the call's events are inputs of the trace";
    EXPECT_TRUE(replaysTheSame());
}

} // namespace
} // namespace vexa::testing
