#pragma once

#include "clock/clock.h"

namespace vexa {

// The panel's timer rules, in one place:
// - it counts only while Enabled is true and Interval is not 0;
// - each countdown that ends raises one event, and the next countdown is measured from the
//   end of the previous one, so a timer that runs on does not drift;
// - setting Enabled to false discards the running countdown, and no event follows;
// - setting Interval, or setting Enabled to true, starts a fresh countdown from that moment
//   and discards the running one: starting a running timer postpones its event.
class IntervalTimer {
public:
    IntervalTimer(Clock& clock, Clock::Callback onTimer);
    ~IntervalTimer();
    IntervalTimer(const IntervalTimer&) = delete;
    IntervalTimer& operator=(const IntervalTimer&) = delete;

    int interval() const { return m_interval; }
    bool enabled() const { return m_enabled; }
    void setInterval(int ms);
    void setEnabled(bool enabled);

    // True while a countdown runs.
    bool counting() const;

private:
    void restart();
    void stop();
    void arm(Millis deadline);
    void elapse();

    Clock& m_clock;
    Clock::Callback m_onTimer;
    int m_interval = 0;
    bool m_enabled = true;
    Clock::Handle m_pending = 0;
    Millis m_deadline = 0;
};

} // namespace vexa
