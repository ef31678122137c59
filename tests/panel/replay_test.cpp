// A recorded visit played back reproduces its trace; a broken recording is refused plainly.
#include "panel/replay.h"
#include "panel_fixture.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QBuffer>
#include <QJsonDocument>

namespace vexa::testing {
namespace {

QByteArray asFile(const std::vector<QJsonObject>& lines) {
    QByteArray out;
    for (const QJsonObject& line : lines)
        out += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    return out;
}

std::optional<Recording> read(QByteArray text, QString& error) {
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    return readRecording(buffer, error);
}

// The trace without its times and without the clock's texts, which follow the wall clock.
QStringList comparable(const std::vector<QJsonObject>& lines) {
    QStringList out;
    for (QJsonObject line : lines) {
        if (line.value(QLatin1String("set")).toString() == QLatin1String("lblSystemTime.Caption"))
            continue;
        line.remove(QLatin1String("t"));
        out << QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact));
    }
    return out;
}

class Replay : public PanelTest {};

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
    ASSERT_TRUE(replayFast(again, replayClock, *recording, error)) << error.toStdString();
    EXPECT_EQ(comparable(replayed), comparable(lines));
    EXPECT_EQ(replayPlayer.played, player.played);
    EXPECT_EQ(replayed.back().value(QLatin1String("t")), lines.back().value(QLatin1String("t")));
}

TEST(RecordingFile, ABrokenLineIsNamedWithWhatIsWrong) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "line 1: the recording is empty"},
        {"{\"t\":1,\"ev\":\"Load\",\"el\":\"frmEntravo\"}\nnot json\n", "line 2: not JSON"},
        {"[1,2]\n", "line 1: not a JSON object"},
        {"{\"ev\":\"Load\",\"el\":\"frmEntravo\"}\n", "line 1: \"t\" must be a whole number of milliseconds"},
        {"{\"t\":2.5,\"ev\":\"Load\"}\n", "line 1: \"t\" must be a whole number"},
        {"{\"t\":9,\"ev\":\"Load\"}\n{\"t\":8,\"ev\":\"Load\"}\n", "line 2: \"t\" goes back in time"},
        {"{\"t\":9}\n", "line 1: a line needs exactly one of"},
        {"{\"t\":9,\"ev\":\"Click\",\"set\":\"x\"}\n", "line 1: a line needs exactly one of"},
        {"{\"t\":9,\"in\":\"Poke\",\"el\":\"cmdStar\"}\n", "line 1: unknown input \"Poke\""},
        {"{\"t\":9,\"in\":\"Click\"}\n", "line 1: an input needs the element's name"},
        {"{\"t\":9,\"in\":\"Text\",\"el\":\"txtSuiteCode\",\"v\":12}\n",
         "line 1: a Text input needs the text as a string"},
        {"{\"t\":9,\"in\":\"Value\",\"el\":\"VScroll1\",\"v\":\"-100\"}\n",
         "line 1: a Value input needs a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QString error;
        EXPECT_FALSE(read(c.text, error));
        EXPECT_TRUE(error.startsWith(QLatin1String(c.error))) << error.toStdString();
    }
}

// A replay stops at the first input its element cannot take, or that a visitor's finger could
// not have given at that moment: the same rule as for a touch.
TEST_F(Replay, AnInputTheWindowCannotTakeStopsTheReplay) {
    constexpr auto english = R"x({"t":1,"in":"Click","el":"cmdStopScreenSaver(0)"})x";
    const struct {
        const char* name;
        std::vector<const char*> lines; // after the Load line; the last one is refused
        const char* error;
    } cases[] = {
        {"an unknown element",
         {R"x({"t":5,"in":"Click","el":"cmdNowhere(3)"})x"},
         "no element \"cmdNowhere(3)\""},
        {"text into a button",
         {english, R"x({"t":5,"in":"Text","el":"cmdStar","v":"12"})x"},
         "cmdStar takes no Text input"},
        {"a value off the bar",
         {english, R"x({"t":5,"in":"Value","el":"VScroll1","v":-9000})x"},
         "VScroll1 takes no Value input"},
        {"focus on a label",
         {english, R"x({"t":5,"in":"Focus","el":"lblStatus"})x"},
         "lblStatus takes no Focus input"},
        {"the concierge under the welcome screen",
         {R"x({"t":5,"in":"Click","el":"cmdHotButton(0)"})x"},
         "cmdHotButton(0) is hidden or covered"},
        {"a key under the welcome screen",
         {R"x({"t":5,"in":"Click","el":"cmdKeypad(1)"})x"},
         "cmdKeypad(1) is hidden or covered"},
        {"the language button under the letter pane",
         {english, R"x({"t":2,"in":"Click","el":"cmdSearchByName"})x",
          R"x({"t":5,"in":"Click","el":"cmdToggleLanguage"})x"},
         "cmdToggleLanguage is hidden or covered"},
        {"a Call button a letter search hid",
         {english, R"x({"t":2,"in":"Click","el":"cmdSearchByName"})x",
          R"x({"t":3,"in":"Click","el":"cmdSearchAlpha(5)"})x",
          R"x({"t":5,"in":"Click","el":"cmdCall(4)"})x"},
         "cmdCall(4) is hidden or covered"},
        {"text into the covered code box",
         {R"x({"t":5,"in":"Text","el":"txtSuiteCode","v":"1301"})x"},
         "txtSuiteCode is hidden or covered"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp(); // a fresh panel behind its welcome screen
        QByteArray file("{\"t\":0,\"ev\":\"Load\",\"el\":\"frmEntravo\"}\n");
        for (const char* line : c.lines)
            file += QByteArray(line) + '\n';
        QString error;
        const auto recording = read(file, error);
        ASSERT_TRUE(recording) << error.toStdString();
        EXPECT_FALSE(replayFast(panel(), clock, *recording, error));
        const QString want =
            QStringLiteral("line %1: %2").arg(c.lines.size() + 1).arg(QLatin1String(c.error));
        EXPECT_TRUE(error.startsWith(want)) << error.toStdString() << "\nwanted: " << want.toStdString();
    }
}

} // namespace
} // namespace vexa::testing
