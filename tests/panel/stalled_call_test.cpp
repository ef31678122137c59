// A call on the real clock when the process stands still (stopped, swapped out, the machine
// paused) or only waits a little for its busy thread: the stages still come in order, each
// after its whole time, and the few milliseconds a busy thread adds never add up along the chain.
#include "held_clock.h"
#include "panel/timings.h"
#include "panel_fixture.h"

#include <utility>
#include <vector>

namespace vexa::testing {
namespace {

using Status = std::pair<Millis, QString>; // when the status line changed, and to what

class CallOnTheRealClock : public HeldClock, public PanelTest { // the clock outlives the panel
protected:
    CallOnTheRealClock() { panelClock = &qtClock(); }

    // A resident's call dialled at 0 from its Call button; returns the trace mark before it.
    std::size_t dial() {
        begin();
        const std::size_t from = mark();
        touch(f().cmdCall(6));
        return from;
    }

    // The status line's changes since `from`, after the dial's own "Dialing...".
    std::vector<Status> statusSince(std::size_t from) const {
        std::vector<Status> out;
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].value(QLatin1String("set")).toString() == QLatin1String("lblStatus.Caption"))
                out.emplace_back(lines[i].value(QLatin1String("t")).toInteger(),
                                 lines[i].value(QLatin1String("v")).toString());
        if (!out.empty() && out.front() == Status{0, QStringLiteral("Dialing...")})
            out.erase(out.begin());
        return out;
    }
};

// The stages as the call script times them, each from the one before, and the code clear from
// the dial.
struct Stage {
    Millis due;
    const char* status;
};
constexpr Millis ringing = timing::dialingToRinging;
constexpr Millis connected = ringing + timing::ringingToConnected;
constexpr Millis granted = connected + timing::connectedToGranted;
const Stage stages[] = {
    {ringing, "Ringing"},
    {connected, "Connected"},
    {granted, "Access Granted"},
    {timing::codeClear, "Idle"},
    {granted + timing::grantedToDirectoryReset, "Idle"},
};

// How late the thread wakes for each stage, in the order above: never more than a busy thread
// is (QtClock::stallThreshold).
struct Lateness {
    const char* name;
    std::vector<Millis> late;
};

void PrintTo(const Lateness& row, std::ostream* os) {
    *os << row.name;
}

constexpr Millis busiest = QtClock::stallThreshold;
const Lateness latenesses[] = {
    {"OnTime", {0, 0, 0, 0, 0}},
    {"ALittleLateEachTime", {40, 40, 40, 40, 40}},
    {"AsLateAsABusyThreadGets", {busiest, busiest, busiest, busiest, busiest}},
    // Less late than the stage before: a countdown measured from when its stage really ran
    // would not yet be due.
    {"LateByDifferentAmounts", {busiest, 3, 40, 0, 17}},
};

class LateStages : public CallOnTheRealClock, public ::testing::WithParamInterface<Lateness> {};

TEST_P(LateStages, EachStageComesOnlyItsOwnDelayLate) {
    const std::vector<Millis>& late = GetParam().late;
    const std::size_t from = dial();
    std::vector<Status> expected;
    for (std::size_t i = 0; i < std::size(stages); ++i) {
        resumeAt(stages[i].due + late[i]);
        expected.emplace_back(stages[i].due + late[i], QString::fromLatin1(stages[i].status));
    }
    EXPECT_EQ(statusSince(from), expected);
}

INSTANTIATE_TEST_SUITE_P(Wakes, LateStages, ::testing::ValuesIn(latenesses),
                         [](const auto& info) { return std::string(info.param.name); });

// 6 s into the call the process stops for 12 s, while it rings: Connected, overdue since 12 s,
// comes on resuming and is shown its whole 4 s; the code clear, not overdue, keeps its time.
TEST_F(CallOnTheRealClock, AfterAStallTheNextStageLastsItsWholeTime) {
    const std::size_t from = dial();
    for (const Millis t : {4000, 6000, 18000, 20000, 22000, 32000})
        resumeAt(t);
    EXPECT_EQ(statusSince(from), (std::vector<Status>{
                                     {4000, "Ringing"},
                                     {18000, "Connected"},
                                     {20000, "Idle"},
                                     {22000, "Access Granted"},
                                     {32000, "Idle"},
                                 }));
}

} // namespace
} // namespace vexa::testing
