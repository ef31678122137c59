// A recorded visit played back reproduces its trace; an input it cannot act out stops it.
#include "panel/replay.h"
#include "panel_fixture.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QJsonDocument>
#include <optional>

namespace vexa::testing {
namespace {

QByteArray asFile(const std::vector<QJsonObject>& lines) {
    QByteArray out;
    for (const QJsonObject& line : lines)
        out += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    return out;
}

// The recording, or nothing with `error` saying why.
std::optional<Recording> read(const QByteArray& text, QString& error) {
    Result<Recording> recording = readRecording(QByteArrayView(text));
    error = recording.why();
    return recording ? std::optional<Recording>(std::move(*recording)) : std::nullopt;
}

// The trace without its times and without the clock's texts, which follow the wall clock.
QStringList comparable(const std::vector<QJsonObject>& lines) {
    return withoutTimes(lines, 0, ClockCaptions::Left);
}

QStringList compact(const std::vector<QJsonObject>& lines) {
    QStringList out;
    for (const QJsonObject& line : lines)
        out << QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact));
    return out;
}

class Replay : public PanelTest {
protected:
    // A second panel, started on its own clock at `start` and never made the active window,
    // as --replay --fast runs it offscreen; its trace goes to `out`.
    struct Again {
        Again(Replay& test, Millis start, std::vector<QJsonObject>& out)
            : clock(QTime(9, 0, 0), start), panel({.clock = clock,
                                                   .player = player,
                                                   .programDir = test.programDir,
                                                   .picturesDir = test.f().form().pictures().folder(),
                                                   .traceSink = [&out](const QByteArray& line) {
                                                       out.push_back(QJsonDocument::fromJson(line).object());
                                                   }}) {
            panel.start();
        }
        ManualClock clock;
        RecordingPlayer player;
        Panel panel;
    };

    Recording recorded() {
        QString error;
        auto recording = read(asFile(lines), error);
        EXPECT_TRUE(recording) << error.toStdString();
        return recording ? *recording : Recording{};
    }

    std::vector<QJsonObject> replayedFast(const Recording& recording) {
        std::vector<QJsonObject> out;
        Again again(*this, recording.start, out);
        const Result<Done> replayed = replayFast(again.panel, again.clock, recording);
        EXPECT_TRUE(replayed) << replayed.why().toStdString();
        return out;
    }

    // A live replay on a clock that is moved by hand, begun when that clock reads `start`.
    std::vector<QJsonObject> replayedLive(const Recording& recording, Millis start) {
        std::vector<QJsonObject> out;
        Again again(*this, start, out);
        std::optional<QString> result;
        replayLive(again.panel, recording, [&](const QString& error) { result = error; });
        while (!result && again.clock.advanceToNext()) {
        }
        EXPECT_EQ(result, QString());
        return out;
    }
};

TEST_F(Replay, AVisitPlayedBackReproducesItsTrace) {
    // A visit with every kind of input, spread over a whole call.
    wait(1.2);
    begin();
    wait(0.5);
    for (const int digit : {1, 3, 0})
        touch(f().cmdKeypad(digit));
    type("1");
    wait(2.25);
    touch(f().cmdSearchByName);
    touch(f().cmdSearchAlpha(5));
    f().VScroll1.widget()->setFocus(Qt::MouseFocusReason);
    touch(f().lblName(1));
    touch(f().cmdCall(1));
    wait(9);
    static_cast<QAbstractSlider*>(f().VScroll1.widget())->triggerAction(QAbstractSlider::SliderPageStepAdd);
    wait(31);

    QString error;
    const auto recording = read(asFile(lines), error);
    ASSERT_TRUE(recording) << error.toStdString();
    EXPECT_GE(recording->inputs.size(), 11u);

    ManualClock replayClock(QTime(17, 30, 0), recording->start);
    RecordingPlayer replayPlayer;
    std::vector<QJsonObject> replayed;
    Panel again({.clock = replayClock,
                 .player = replayPlayer,
                 .programDir = programDir,
                 .picturesDir = f().form().pictures().folder(),
                 .traceSink = [&](const QByteArray& line) {
                     replayed.push_back(QJsonDocument::fromJson(line).object());
                 }});
    again.start();
    again.form().window()->activateWindow(); // focus goes only to the active window
    QApplication::processEvents();
    const Result<Done> played = replayFast(again, replayClock, *recording);
    ASSERT_TRUE(played) << played.why().toStdString();
    EXPECT_EQ(comparable(replayed), comparable(lines));
    EXPECT_EQ(replayPlayer.played, player.played);
    EXPECT_EQ(replayed.back().value(QLatin1String("t")), lines.back().value(QLatin1String("t")));
}

// The window of a fast replay is offscreen and never active, where Qt moves no focus: a
// recorded focus must still raise GotFocus and what its handler does.
TEST_F(Replay, AFocusInAFastReplayRaisesGotFocusAsItDidLive) {
    begin();
    wait(1.5);
    f().VScroll1.widget()->setFocus(Qt::MouseFocusReason);
    wait(1);
    const QStringList live = comparable(lines);
    ASSERT_TRUE(live.contains(R"({"el":"VScroll1","in":"Focus"})"));

    const QStringList fast = comparable(replayedFast(recorded()));
    EXPECT_EQ(fast, live);
    EXPECT_TRUE(fast.contains(R"({"el":"VScroll1","ev":"GotFocus"})"));
    EXPECT_TRUE(fast.contains(R"({"set":"VScroll1.TabStop","v":false})"));
}

// A timer due in an input's millisecond runs before it, in both replays, as in the recording:
// here the clock's tick at 2 s before "English", and the tick at 5 s, armed after the replay
// had already scheduled the key's touch, before the key.
TEST_F(Replay, TimersDueAtAnInputsMillisecondRunFirstInBothReplays) {
    wait(2);
    begin();
    wait(3);
    touch(f().cmdKeypad(4));
    wait(1.5);
    const QStringList live = compact(lines);
    const auto tick = R"({"el":"tmrSystemTimer","ev":"Timer","t":5000})";
    const auto key = R"x({"el":"cmdKeypad(4)","in":"Click","t":5000})x";
    ASSERT_LT(live.indexOf(tick), live.indexOf(key));

    const Recording recording = recorded();
    EXPECT_EQ(compact(replayedFast(recording)), live);
    EXPECT_EQ(compact(replayedLive(recording, recording.start)), live);
}

// A live replay starts its first input at the recording's own distance from its first line,
// however long the recording panel had been up; and its trace can be replayed in turn.
TEST_F(Replay, ALiveReplayStartsAtOnceAndItsTraceReplaysTheSame) {
    wait(1.2);
    begin();
    touch(f().cmdKeypad(1));
    wait(0.25);
    touch(f().cmdSearchByName);
    touch(f().cmdSearchAlpha(5));
    touch(f().lblName(1));
    touch(f().cmdCall(1));
    wait(35);
    // As if recorded after a day and a bit of uptime.
    Recording recording = recorded();
    constexpr Millis uptime = 86'400'000 + 12'345;
    for (RecordedInput& input : recording.inputs)
        input.t += uptime;
    recording.start += uptime;
    recording.end += uptime;

    const std::vector<QJsonObject> live = replayedLive(recording, 7);
    EXPECT_EQ(comparable(live), comparable(lines));
    ASSERT_FALSE(live.empty());
    EXPECT_EQ(live.back().value(QLatin1String("t")).toInteger(),
              7 + lines.back().value(QLatin1String("t")).toInteger());

    QString error;
    const auto again = read(asFile(live), error);
    ASSERT_TRUE(again) << error.toStdString();
    EXPECT_EQ(compact(replayedFast(*again)), compact(live));
}

// A row scrolled partly out of view is touched on the strip that shows (at -2000: row 11 on the
// window's pixel rows 557 to 575 above the search buttons, row 2 on 179 to 190 below the header);
// both replays act those touches out, and the calls they start, line for line.
TEST_F(Replay, TouchesOnPartlyShownRowsReplayAsTheyRan) {
    wait(1);
    begin();
    static_cast<QAbstractSlider*>(f().VScroll1.widget())->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ASSERT_EQ(f().VScroll1.value(), -2000);
    const auto touchRowAt = [this](const Element& e, int y) {
        harness().touchAt(QPoint(harness().centreOf(e).x(), y));
    };
    wait(0.5);
    touchRowAt(f().lblName(11), 560);
    touchRowAt(f().cmdCall(11), 575);
    wait(31);
    touchRowAt(f().lblName(2), 179);
    touchRowAt(f().cmdCall(2), 186);
    wait(31);
    const QStringList live = comparable(lines);
    for (const char* name : {"lblName(11)", "cmdCall(11)", "lblName(2)", "cmdCall(2)"})
        ASSERT_TRUE(live.contains(QStringLiteral(R"({"el":"%1","in":"Click"})").arg(QLatin1String(name))))
            << name;

    const Recording recording = recorded();
    EXPECT_EQ(comparable(replayedFast(recording)), live);
    EXPECT_EQ(comparable(replayedLive(recording, recording.start)), live);
}

// A masked key stands for any member only while its family masks it: in an access code.
TEST_F(Replay, AMaskedKeyIsPlayedOnlyWhileItsFamilyIsMasked) {
    begin();
    touch(f().cmdStar);
    touch(f().cmdKeypad(7));
    wait(1);
    ASSERT_TRUE(comparable(lines).contains(R"x({"el":"cmdKeypad(*)","in":"Click"})x"));
    EXPECT_EQ(comparable(replayedFast(recorded())), comparable(lines));
}

// A replay stops at the first input its element cannot take, or that a visitor's finger could
// not have given at that moment: the same rule as for a touch. Each case on a fresh panel behind
// its welcome screen, its clock at 0.
struct RefusedCase {
    const char* name;
    std::vector<const char*> lines; // after the Load line; the last one is refused
    const char* error;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr auto english = R"x({"t":1,"in":"Click","el":"cmdStopScreenSaver(0)"})x";

const RefusedCase refusedCases[] = {
    {"UnknownElement", {R"x({"t":5,"in":"Click","el":"cmdNowhere(3)"})x"}, "no element \"cmdNowhere(3)\""},
    {"TextIntoAButton",
     {english, R"x({"t":5,"in":"Text","el":"cmdStar","v":"12"})x"},
     "cmdStar takes no Text input"},
    {"ValueOffTheBar",
     {english, R"x({"t":5,"in":"Value","el":"VScroll1","v":-9000})x"},
     "VScroll1 takes no Value input"},
    {"FocusOnALabel",
     {english, R"x({"t":5,"in":"Focus","el":"lblStatus"})x"},
     "lblStatus takes no Focus input"},
    {"ConciergeUnderTheWelcomeScreen",
     {R"x({"t":5,"in":"Click","el":"cmdHotButton(0)"})x"},
     "cmdHotButton(0) is hidden or covered"},
    {"KeyUnderTheWelcomeScreen",
     {R"x({"t":5,"in":"Click","el":"cmdKeypad(1)"})x"},
     "cmdKeypad(1) is hidden or covered"},
    {"LanguageButtonUnderTheLetterPane",
     {english, R"x({"t":2,"in":"Click","el":"cmdSearchByName"})x",
      R"x({"t":5,"in":"Click","el":"cmdToggleLanguage"})x"},
     "cmdToggleLanguage is hidden or covered"},
    {"CallButtonALetterSearchHid",
     {english, R"x({"t":2,"in":"Click","el":"cmdSearchByName"})x",
      R"x({"t":3,"in":"Click","el":"cmdSearchAlpha(5)"})x", R"x({"t":5,"in":"Click","el":"cmdCall(4)"})x"},
     "cmdCall(4) is hidden or covered"},
    {"MaskedTouchOnAFamilyThatNeverMasks",
     {english, R"x({"t":5,"in":"Click","el":"cmdCall(*)"})x"},
     "cmdCall(*) hides which member was touched, but cmdCall is not masked now"},
    {"MaskedKeyOutsideAnAccessCode",
     {english, R"x({"t":5,"in":"Click","el":"cmdKeypad(*)"})x"},
     "cmdKeypad(*) hides which member was touched"},
    {"TextIntoTheCoveredCodeBox",
     {R"x({"t":5,"in":"Text","el":"txtSuiteCode","v":"1301"})x"},
     "txtSuiteCode is hidden or covered"},
};

class RefusedInput : public Replay, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedInput, StopsTheReplayAtItsLine) {
    const RefusedCase& c = GetParam();
    ASSERT_EQ(clock.now(), 0);
    QByteArray file("{\"t\":0,\"ev\":\"Load\",\"el\":\"frmEntravo\"}\n");
    for (const char* line : c.lines)
        file += QByteArray(line) + '\n';
    QString error;
    const auto recording = read(file, error);
    ASSERT_TRUE(recording) << error.toStdString();
    const Result<Done> replayed = replayFast(panel(), clock, *recording);
    EXPECT_FALSE(replayed);
    const QString want = QStringLiteral("line %1: %2").arg(c.lines.size() + 1).arg(QLatin1String(c.error));
    EXPECT_TRUE(replayed.why().startsWith(want))
        << replayed.why().toStdString() << "\nwanted: " << want.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Inputs, RefusedInput, ::testing::ValuesIn(refusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vexa::testing
