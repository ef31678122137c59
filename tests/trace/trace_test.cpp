// The trace's lines as replays and scripts read them: one compact JSON object a line, timed by
// the clock, written only with a sink attached.
#include "clock/clock.h"
#include "trace/trace.h"

#include <gtest/gtest.h>

namespace vexa::testing {
namespace {

TEST(Trace, WritesEachKindOfLineAsOneCompactJsonObject) {
    ManualClock clock(QTime(9, 0, 0), 1500);
    Trace trace(clock);
    trace.event(QStringLiteral("frmEntravo"), "Load"); // no sink yet: nothing is written
    QByteArray out;
    trace.setSink([&out](const QByteArray& line) { out += line; });

    trace.event(QStringLiteral("cmdKeypad(3)"), "Click");
    trace.set(QStringLiteral("lblStatus"), "Caption", QStringLiteral("Say \"é\"\n"));
    trace.set(QStringLiteral("picBackground"), "BackColor", QStringLiteral("&H00E0E0E0&"));
    trace.set(QStringLiteral("cmdCall(0)"), "Top", 1234.0f);
    trace.set(QStringLiteral("cmdCall(0)"), "Left", 12.5f);
    trace.set(QStringLiteral("tmrRingerTimer"), "Enabled", false);
    clock.advance(20);
    trace.input("Text", QStringLiteral("txtSuiteCode"), QStringLiteral("12"));
    trace.input("Click", QStringLiteral("cmdStar"));
    trace.prompt(QStringLiteral("\\en-1.wav"), QStringLiteral("/opt/vexa/en-1.wav"));

    EXPECT_EQ(out.toStdString(), R"x({"t":1500,"ev":"Click","el":"cmdKeypad(3)"}
{"t":1500,"set":"lblStatus.Caption","v":"Say \"é\"\n"}
{"t":1500,"set":"picBackground.BackColor","v":"&H00E0E0E0&"}
{"t":1500,"set":"cmdCall(0).Top","v":1234}
{"t":1500,"set":"cmdCall(0).Left","v":12.5}
{"t":1500,"set":"tmrRingerTimer.Enabled","v":false}
{"t":1520,"in":"Text","el":"txtSuiteCode","v":"12"}
{"t":1520,"in":"Click","el":"cmdStar"}
{"t":1520,"prompt":"\\en-1.wav","path":"/opt/vexa/en-1.wav"}
)x");
}

} // namespace
} // namespace vexa::testing
