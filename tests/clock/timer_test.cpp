// The timer rules and the clock's ordering, on a ManualClock.
#include "clock/clock.h"
#include "clock/interval_timer.h"

#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::testing {
namespace {

// Each timer event records the clock's time into fired, so tests compare firing times directly.
class TimerRules : public ::testing::Test {
protected:
    ManualClock clock;
    std::vector<Millis> fired;
    // Declared after clock and fired, the timer is built after them and destroyed before them.
    IntervalTimer timer{clock, [this] { fired.push_back(clock.now()); }};
};

TEST_F(TimerRules, CountsOnlyWithAnIntervalAndEnabled) {
    clock.advance(5000); // Enabled by default, Interval 0
    EXPECT_TRUE(fired.empty());
    timer.setEnabled(false);
    timer.setInterval(1000);
    clock.advance(5000);
    EXPECT_TRUE(fired.empty());
    // Neither condition alone is enough: with an interval but disabled, the timer does not count.
    EXPECT_FALSE(timer.counting());
}

TEST_F(TimerRules, RunsOnOncePerCountdownWithoutDrift) {
    timer.setInterval(1000);
    // Advancing in two uneven steps still fires at whole multiples of 1000: deadlines do not drift
    // with the steps.
    clock.advance(350);
    clock.advance(4650);
    EXPECT_EQ(fired, (std::vector<Millis>{1000, 2000, 3000, 4000, 5000}));
}

TEST_F(TimerRules, StartingARunningTimerPostponesItsEvent) {
    for (const bool intervalFirst : {true, false}) {
        SCOPED_TRACE(intervalFirst ? "Interval first" : "Enabled first");
        fired.clear();
        timer.setInterval(4000);
        timer.setEnabled(true);
        const Millis start = clock.now();
        clock.advance(3000);
        if (intervalFirst) {
            // Setting the same interval and enabling again at 3000 restarts the countdown, so it
            // fires at start+7000, not start+4000, in either order.
            timer.setInterval(4000);
            timer.setEnabled(true);
        } else {
            timer.setEnabled(true);
            timer.setInterval(4000);
        }
        clock.advance(3999);
        EXPECT_TRUE(fired.empty());
        clock.advance(1);
        EXPECT_EQ(fired, std::vector<Millis>{start + 7000});
        // Disabled so the next pass begins with no countdown left over.
        timer.setEnabled(false);
    }
}

TEST_F(TimerRules, DisablingDiscardsTheCountdown) {
    timer.setInterval(1000);
    clock.advance(999);
    timer.setEnabled(false);
    clock.advance(10000);
    EXPECT_TRUE(fired.empty());
    // Enabling again counts a whole new interval from that moment.
    timer.setEnabled(true);
    clock.advance(999);
    EXPECT_TRUE(fired.empty());
    clock.advance(1);
    // Re-enabled at 999+10000 = 10999, the next event is at 10999+1000 = 11999.
    EXPECT_EQ(fired, std::vector<Millis>{11999});
}

TEST_F(TimerRules, AHandlerThatDisablesItsTimerGetsOneEvent) {
    IntervalTimer* self = &timer;
    int events = 0;
    IntervalTimer oneShot(clock, [&] {
        ++events;
        self->setEnabled(false);
    });
    // self is pointed at oneShot before the clock moves, so the handler disables its own timer; 60
    // s at 4 s would otherwise give 15 events.
    self = &oneShot;
    oneShot.setInterval(4000);
    clock.advance(60000);
    EXPECT_EQ(events, 1);
}

TEST(ClockOrder, SameDeadlineRunsInTheOrderScheduledAndLateCallbacksRunInTurn) {
    ManualClock clock;
    std::string order;
    clock.schedule(20000, [&] { order += 'a'; });
    clock.schedule(10000, [&] {
        order += 'b';
        clock.schedule(20000, [&] { order += 'c'; }); // same deadline as 'a', scheduled later
        clock.schedule(15000, [&] { order += 'd'; });
    });
    const auto cancelled = clock.schedule(20000, [&] { order += 'x'; });
    clock.cancel(cancelled);
    clock.advance(30000);
    // b runs at 10000 and adds d at 15000 and c at 20000; a, scheduled earlier for 20000, runs
    // before c, and the cancelled x never runs.
    EXPECT_EQ(order, "bdac");
}

TEST(ClockOrder, NowIsEachCallbacksOwnDeadline) {
    ManualClock clock;
    std::vector<Millis> seen;
    for (Millis at : {300, 100, 200})
        clock.schedule(at, [&] { seen.push_back(clock.now()); });
    clock.advance(1000);
    // Inside each callback now() is that callback's deadline, not the advance target, and
    // callbacks run in deadline order whatever order they were scheduled in.
    EXPECT_EQ(seen, (std::vector<Millis>{100, 200, 300}));
    EXPECT_EQ(clock.now(), 1000);
}

TEST(QtClockTime, ALateCallbackSeesItsOwnDeadlineSoChainsDoNotAddUpLateness) {
    QtClock clock;
    const Millis due = clock.now() + 5;
    Millis seen = -1;
    Millis reached = -1;
    clock.schedule(due, [&] {
        seen = clock.now();
        reached = clock.reached();
    });
    // The sleep blocks the event loop, so the callback only runs once qWaitFor() spins it, about
    // 35 ms after its deadline.
    QThread::msleep(40); // the thread is held up well past the deadline
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen >= 0; }, 5000));
    EXPECT_EQ(seen, due);
    // reached() gives the real time the callback ran, while now() inside it gave the deadline.
    EXPECT_GE(reached, due + 35);
    EXPECT_GE(clock.now(), reached); // outside a callback, the real time again
}

} // namespace
} // namespace vexa::testing
