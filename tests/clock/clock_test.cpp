// QtClock when the process stands still (stopped, swapped out, the machine paused): the time
// lost is not made up by cutting the next stage of a chain short, and the few milliseconds
// an ordinary busy thread adds never add up along the chain.
#include "clock/clock.h"
#include "clock/interval_timer.h"
#include "trace/trace.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa {
namespace {

// A call's one-shot timers, chained as the call script chains them: the dial starts the
// ringer (4 s) and, apart, the clearing of the code (20 s); each stage starts the next.
// Each stage writes a trace line, as the panel's status does.
class CallChain {
public:
    explicit CallChain(Clock& clock) : m_clock(clock), m_trace(clock) {
        m_trace.setSink(
            [this](const QByteArray& line) { traced.push_back(QJsonDocument::fromJson(line).object()); });
    }

    void dial() {
        ringer.setInterval(4000);
        ringer.setEnabled(true);
        clear.setInterval(20000);
        clear.setEnabled(true);
    }

    struct Stage {
        std::string name;
        Millis now;     // the clock's time inside the handler: where the next countdown starts
        Millis reached; // when the handler really ran
        bool operator==(const Stage&) const = default;
    };
    std::vector<Stage> stages;
    std::vector<QJsonObject> traced;

    // When each stage was traced.
    std::vector<Millis> tracedTimes() const {
        std::vector<Millis> out;
        for (const QJsonObject& line : traced)
            out.push_back(line.value(QLatin1String("t")).toInteger());
        return out;
    }

private:
    void stage(const char* name) {
        stages.push_back({name, m_clock.now(), m_clock.reached()});
        m_trace.set(QStringLiteral("lblStatus"), "Caption", QString::fromLatin1(name));
    }

    Clock& m_clock;
    Trace m_trace;

public:
    IntervalTimer ringer{m_clock, [this] {
                             stage("Ringing");
                             welcome.setEnabled(true);
                             welcome.setInterval(8000);
                             ringer.setEnabled(false);
                         }};
    IntervalTimer welcome{m_clock, [this] {
                              doorOpen.setInterval(4000);
                              doorOpen.setEnabled(true);
                              welcome.setEnabled(false);
                              stage("Connected");
                          }};
    IntervalTimer doorOpen{m_clock, [this] {
                               doorOpen.setEnabled(false);
                               stage("Access Granted");
                               reset.setInterval(10000);
                               reset.setEnabled(true);
                           }};
    IntervalTimer reset{m_clock, [this] {
                            reset.setEnabled(false);
                            stage("Reset");
                        }};
    IntervalTimer clear{m_clock, [this] {
                            stage("Clear");
                            clear.setEnabled(false);
                        }};
};

void PrintTo(const CallChain::Stage& s, std::ostream* os) {
    *os << s.name << " now " << s.now << " reached " << s.reached;
}

// A QtClock whose real time the test sets, so that a stall of any length takes no time.
class HeldClock : public ::testing::Test {
protected:
    Millis time = 0;
    QtClock clock{[this] { return time; }};

    // The process stood still until `t`; its event loop runs again and catches up with what
    // fell due meanwhile, as its timer would after a real stall.
    void resumeAt(Millis t) {
        time = t;
        bool caughtUp = false;
        // Due now, so it runs after everything that fell due before it.
        clock.schedule(t, [&] { caughtUp = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return caughtUp; }, 5000)) << "at " << t;
    }
};

TEST_F(HeldClock, StagesRunningALittleLateStillStartTheirCountdownsOnTime) {
    for (const Millis late : {Millis{0}, Millis{3}, Millis{40}, QtClock::stallThreshold}) {
        SCOPED_TRACE(late);
        time = 0;
        CallChain call(clock);
        call.dial();
        for (const Millis nominal : {4000, 12000, 16000, 20000, 26000})
            resumeAt(nominal + late);
        const std::vector<CallChain::Stage> expected{
            {"Ringing", 4000, 4000 + late},          {"Connected", 12000, 12000 + late},
            {"Access Granted", 16000, 16000 + late}, {"Clear", 20000, 20000 + late},
            {"Reset", 26000, 26000 + late},
        };
        EXPECT_EQ(call.stages, expected);
        EXPECT_EQ(call.tracedTimes(),
                  (std::vector<Millis>{4000 + late, 12000 + late, 16000 + late, 20000 + late, 26000 + late}));
    }
}

TEST_F(HeldClock, AfterAStallTheNextStageLastsItsWholeTime) {
    // 6 s into a resident call the process stops for 12 s, while it rings.
    CallChain call(clock);
    call.dial();
    resumeAt(4000);
    resumeAt(6000);
    resumeAt(18000);
    for (const Millis t : {20000, 22000, 32000})
        resumeAt(t);
    const std::vector<CallChain::Stage> expected{
        {"Ringing", 4000, 4000},
        {"Connected", 18000, 18000},      // overdue since 12 s: its countdown starts on resuming
        {"Clear", 20000, 20000},          // the 20 s timer from the dial was not overdue
        {"Access Granted", 22000, 22000}, // Connected shown 4 s, as in any call
        {"Reset", 32000, 32000},
    };
    EXPECT_EQ(call.stages, expected);
    EXPECT_EQ(call.tracedTimes(), (std::vector<Millis>{4000, 18000, 20000, 22000, 32000}));
}

TEST_F(HeldClock, OverdueCallbacksRunInDeadlineOrderEachAtTheRealTime) {
    std::vector<std::pair<char, Millis>> seen;
    for (const auto& [name, at] : {std::pair{'b', 2000}, {'a', 1000}, {'c', 9000}})
        clock.schedule(at, [&, name = name] { seen.emplace_back(name, clock.now()); });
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

} // namespace
} // namespace vexa
