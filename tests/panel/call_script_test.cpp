// The call acted out on a ManualClock: what the visitor sees and hears, second by second.
#include "call_story.h"
#include "visitor.h"

#include <vector>

namespace vexa::testing {
namespace {

class CallScript : public Visitor {
protected:
    // Begins in the given language and dials `code` on the keypad; returns the trace mark
    // taken just before the last key, so that story() times count from the acceptance.
    std::size_t dial(const QString& code) {
        std::size_t from = 0;
        for (const QChar c : code) {
            from = mark();
            touch(f().cmdKeypad(c.digitValue()));
        }
        return from;
    }
};

// A resident's call to 1301 (row 6, " 1301 Folland, Vera"), in English, from the moment the
// code is accepted: the same whether it was typed on the keypad or came from a Call button.
const QStringList follandCall = residentCall("1301");

// The fourth key completes the code: its evaluation disarms the key tone, so the key itself
// stays silent and only the dial prompt is heard.
TEST_F(CallScript, ResidentCallFromTheKeypad) {
    begin();
    const Millis start = clock.now();
    const std::size_t from = dial(QStringLiteral("1301"));
    ASSERT_EQ(clock.now(), start);
    wait(40);
    EXPECT_EQ(story(from), follandCall);
}

struct Step {
    double at; // seconds after start-up
    QString action;
};

struct Timeline {
    const char* name;
    bool english;
    std::vector<Step> steps;
    QStringList story;
};

// Failures name the row.
void PrintTo(const Timeline& row, std::ostream* os) {
    *os << row.name;
}

const Timeline timelines[] = {
    {"ResidentFromCallButton", true, {{0, "call(6)"}}, follandCall},
    {"ResidentInFrench", false, {{0, "call(6)"}}, residentCall("1301", false)},
    // The door release and the code clear are both due at 20 s; the clear was started first
    // (at 0 s, the door at 12 s), so it runs first and "Access Granted" stays until the reset.
    {"Concierge",
     true,
     {{0, "H"}},
     {
         "0 code 1000",
         "0 status Dialing...",
         "0 prompt \\en-dial.wav",
         "4 status Ringing",
         "4 prompt \\ringtone.wav",
         "12 prompt \\concierge.wav",
         "12 status Connected",
         "20 code ",
         "20 status Idle",
         "20 prompt \\en-grant.wav",
         "20 status Access Granted",
         "30 status Idle",
     }},
    {"ConciergeInFrench",
     false,
     {{0, "H"}},
     {
         "0 code 1000",
         "0 status Composition du numéro...",
         "0 prompt \\fr-dial.wav",
         "4 status Sonne",
         "4 prompt \\ringtone.wav",
         "12 prompt \\concierge.wav",
         "12 status Connecté",
         "20 code ",
         "20 status En Attente",
         "20 prompt \\fr-grant.wav",
         "20 status Accès accédé",
         "30 status En Attente",
     }},
    // A second code restarts the ringer and the clear: one Ringing, 4 s after the second code.
    {"SecondCodeWhileDialling",
     true,
     {{0, "call(6)"}, {2, "call(1)"}},
     {
         "0 code 1301",
         "0 status Dialing...",
         "0 prompt \\en-dial.wav",
         "2 code 1401",
         "2 status Dialing...",
         "2 prompt \\en-dial.wav",
         "6 status Ringing",
         "6 prompt \\ringtone.wav",
         "14 prompt \\answer.wav",
         "14 status Connected",
         "18 prompt \\en-grant.wav",
         "18 status Access Granted",
         "22 code ",
         "22 status Idle",
         "28 status Idle",
     }},
    // The second Ringing restarts the connection countdown: one connection, one door release.
    {"SecondCodeWhileRinging",
     true,
     {{0, "call(6)"}, {6, "call(1)"}},
     {
         "0 code 1301",
         "0 status Dialing...",
         "0 prompt \\en-dial.wav",
         "4 status Ringing",
         "4 prompt \\ringtone.wav",
         "6 code 1401",
         "6 status Dialing...",
         "6 prompt \\en-dial.wav",
         "10 status Ringing",
         "10 prompt \\ringtone.wav",
         "18 prompt \\answer.wav",
         "18 status Connected",
         "22 prompt \\en-grant.wav",
         "22 status Access Granted",
         "26 code ",
         "26 status Idle",
         "32 status Idle",
     }},
    // Two calls overlap: the first call's door release and reset come in the middle of the second.
    {"SecondCodeWhileConnected",
     true,
     {{0, "call(6)"}, {13, "call(1)"}},
     {
         "0 code 1301",
         "0 status Dialing...",
         "0 prompt \\en-dial.wav",
         "4 status Ringing",
         "4 prompt \\ringtone.wav",
         "12 prompt \\answer.wav",
         "12 status Connected",
         "13 code 1401",
         "13 status Dialing...",
         "13 prompt \\en-dial.wav",
         "16 prompt \\en-grant.wav",
         "16 status Access Granted",
         "17 status Ringing",
         "17 prompt \\ringtone.wav",
         "25 prompt \\answer.wav",
         "25 status Connected",
         "26 status Idle",
         "29 prompt \\en-grant.wav",
         "29 status Access Granted",
         "33 code ",
         "33 status Idle",
         "39 status Idle",
     }},
    // "1000" not yet connected when the resident's code comes: the resident's call is the one
    // answered, and it is answered by the concierge, with the 8 s hold.
    {"ResidentCodeBeforeConciergeAnswers",
     true,
     {{0, "H"}, {2, "call(6)"}},
     {
         "0 code 1000",
         "0 status Dialing...",
         "0 prompt \\en-dial.wav",
         "2 code 1301",
         "2 status Dialing...",
         "2 prompt \\en-dial.wav",
         "6 status Ringing",
         "6 prompt \\ringtone.wav",
         "14 prompt \\concierge.wav",
         "14 status Connected",
         "22 code ",
         "22 status Idle",
         "22 prompt \\en-grant.wav",
         "22 status Access Granted",
         "32 status Idle",
     }},
    // Cancel leaves the concierge flag set: the next call connected gets the greeting and hold.
    {"CancelWhileConciergeDials",
     true,
     {{0, "H"}, {2, "X"}, {10, "call(6)"}},
     {
         "0 code 1000",
         "0 status Dialing...",
         "0 prompt \\en-dial.wav",
         "2 code ",
         "2 status Idle",
         "2 prompt \\en-clear.wav",
         "10 code 1301",
         "10 status Dialing...",
         "10 prompt \\en-dial.wav",
         "14 status Ringing",
         "14 prompt \\ringtone.wav",
         "22 prompt \\concierge.wav",
         "22 status Connected",
         "30 code ",
         "30 status Idle",
         "30 prompt \\en-grant.wav",
         "30 status Access Granted",
         "40 status Idle",
     }},
    {"CancelWhileConciergeRings",
     true,
     {{0, "H"}, {6, "X"}, {10, "call(6)"}},
     {
         "0 code 1000",
         "0 status Dialing...",
         "0 prompt \\en-dial.wav",
         "4 status Ringing",
         "4 prompt \\ringtone.wav",
         "6 code ",
         "6 status Idle",
         "6 prompt \\en-clear.wav",
         "10 code 1301",
         "10 status Dialing...",
         "10 prompt \\en-dial.wav",
         "14 status Ringing",
         "14 prompt \\ringtone.wav",
         "22 prompt \\concierge.wav",
         "22 status Connected",
         "30 code ",
         "30 status Idle",
         "30 prompt \\en-grant.wav",
         "30 status Access Granted",
         "40 status Idle",
     }},
    // The switch shows the idle text of the new language at once; each later stage reads the
    // language when it runs.
    {"LanguageSwitchedWhileDialling",
     true,
     {{0, "call(6)"}, {2, "L"}},
     {
         "0 code 1301",
         "0 status Dialing...",
         "0 prompt \\en-dial.wav",
         "2 status En Attente",
         "4 status Sonne",
         "4 prompt \\ringtone.wav",
         "12 prompt \\answer.wav",
         "12 status Connecté",
         "16 prompt \\fr-grant.wav",
         "16 status Accès accédé",
         "20 code ",
         "20 status En Attente",
         "26 status En Attente",
     }},
    {"LanguageSwitchedWhileConnected",
     false,
     {{0, "call(6)"}, {13, "L"}},
     {
         "0 code 1301",
         "0 status Composition du numéro...",
         "0 prompt \\fr-dial.wav",
         "4 status Sonne",
         "4 prompt \\ringtone.wav",
         "12 prompt \\answer.wav",
         "12 status Connecté",
         "13 status Idle",
         "16 prompt \\en-grant.wav",
         "16 status Access Granted",
         "20 code ",
         "20 status Idle",
         "26 status Idle",
     }},
};

class CallTimeline : public Visitor, public ::testing::WithParamInterface<Timeline> {};

TEST_P(CallTimeline, SeenAndHeard) {
    const Timeline& timeline = GetParam();
    begin(timeline.english);
    const std::size_t from = mark();
    for (const Step& step : timeline.steps) {
        waitUntil(step.at);
        act(step.action);
    }
    waitUntil(60);
    EXPECT_EQ(story(from), timeline.story);
    EXPECT_FALSE(f().blnConciergeCall) << "the flag is cleared by the call it was used for";
}

INSTANTIATE_TEST_SUITE_P(Calls, CallTimeline, ::testing::ValuesIn(timelines),
                         [](const auto& info) { return std::string(info.param.name); });

// Cancel in any stage stops every call timer: nothing follows the clear prompt, not even the
// directory reset, and the row highlight goes at once.
class CancelDuringCall : public Visitor, public ::testing::WithParamInterface<std::pair<const char*, int>> {};

TEST_P(CancelDuringCall, NothingFollows) {
    const int at = GetParam().second;
    begin();
    const std::size_t from = mark();
    act("call(6)");
    waitUntil(at);
    ASSERT_EQ(f().lblName(6).backColor().value(), 0x00E0E0E0u) << "the dialled row is highlighted";
    act("X");
    waitUntil(60);

    QStringList expected = storyBetween(follandCall, 0, at);
    const QString t = QString::number(at);
    expected << t + " code " << t + " status Idle" << t + " prompt \\en-clear.wav";
    EXPECT_EQ(story(from), expected);
    EXPECT_EQ(f().lblName(6).backColor().value(), OleColor::WindowBackground);
}

INSTANTIATE_TEST_SUITE_P(Stages, CancelDuringCall,
                         ::testing::Values(std::pair{"Dialling", 2}, std::pair{"Ringing", 6},
                                           std::pair{"Connected", 13}, std::pair{"DoorOpen", 17},
                                           std::pair{"AfterTheCodeClear", 22}),
                         [](const auto& info) { return std::string(info.param.first); });

} // namespace
} // namespace vexa::testing
