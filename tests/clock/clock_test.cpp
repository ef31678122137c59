// QtClock when the process stands still (stopped, swapped out, the machine paused): what fell
// due meanwhile runs in deadline order, and a callback that waited through a stall sees the real
// time, so that the countdown it starts is not cut short. The panel's call on this clock is in
// tests/panel/stalled_call_test.cpp.
#include "clock/clock.h"
#include "clock/interval_timer.h"
#include "held_clock.h"

#include <QTest>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vexa::testing {
namespace {

class QtClockHeld : public ::testing::Test, public HeldClock {};

TEST_F(QtClockHeld, OverdueCallbacksRunInDeadlineOrderEachAtTheRealTime) {
    std::vector<std::pair<char, Millis>> seen;
    for (const auto& [name, at] : {std::pair{'b', 2000}, {'a', 1000}, {'c', 9000}})
        qtClock().schedule(at, [&, name = name] { seen.emplace_back(name, qtClock().now()); });
    resumeAt(1000 + QtClock::stallThreshold + 1); // the smallest stall
    resumeAt(7000);
    EXPECT_EQ(seen, (std::vector<std::pair<char, Millis>>{{'a', 1101}, {'b', 7000}}));
}

// The same through the event loop's real timer: the time jumps by 12 s while a countdown runs,
// as it does for a process stopped with SIGSTOP and continued.
TEST(QtClockStall, ATimeJumpWhileACountdownRunsStartsTheNextFromTheRealTime) {
    Millis jump = 0;
    QtClock clock([&] { return processMillis() + jump; });
    std::vector<Millis> seen;
    IntervalTimer second(clock, [&] {
        seen.push_back(clock.now());
        second.setEnabled(false);
    });
    IntervalTimer first(clock, [&] {
        seen.push_back(clock.now());
        first.setEnabled(false);
        second.setInterval(30);
    });
    const Millis start = clock.now();
    first.setInterval(20);
    jump += 12000;
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2; }, 5000));
    EXPECT_GE(seen[0], start + 12000 + 20); // not the deadline it was 12 s late for
    EXPECT_GE(seen[1] - seen[0], 30);       // the stage after the stall is not cut short
    EXPECT_LT(seen[1] - seen[0], 12000);
}

// The date turns with timeOfDay() at midnight, not at the clock's start plus whole days.
TEST(ManualClockDate, TurnsAtMidnightOfItsTimeOfDay) {
    ManualClock clock(QTime(23, 59, 59));
    clock.setStartDate(QDate(2024, 3, 8)); // a Friday
    EXPECT_EQ(clock.date(), QDate(2024, 3, 8));
    clock.advance(999);
    EXPECT_EQ(clock.date(), QDate(2024, 3, 8));
    clock.advance(1);
    EXPECT_EQ(clock.timeOfDay(), QTime(0, 0));
    EXPECT_EQ(clock.date(), QDate(2024, 3, 9));
    clock.advance(86400000);
    EXPECT_EQ(clock.date().dayOfWeek(), Qt::Sunday);
}

} // namespace
} // namespace vexa::testing
