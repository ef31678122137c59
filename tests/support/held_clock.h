#pragma once

#include "clock/clock.h"

#include <QTest>
#include <gtest/gtest.h>

namespace vexa::testing {

// The real clock, QtClock, reading a time the test sets: a stall of any length takes no time,
// and the event loop still runs what falls due through its own timer.
class HeldClock {
public:
    QtClock& qtClock() { return m_clock; }

    // The process stood still until `t`; its event loop runs again and catches up with what
    // fell due meanwhile, as its timer would after a real stall.
    void resumeAt(Millis t) {
        m_time = t;
        bool caughtUp = false;
        // Due now, so it runs after everything that fell due before it.
        m_clock.schedule(t, [&] { caughtUp = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return caughtUp; }, 5000)) << "at " << t;
    }

private:
    Millis m_time = 0;
    QtClock m_clock{[this] { return m_time; }};
};

} // namespace vexa::testing
