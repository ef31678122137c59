#include "clock/interval_timer.h"

namespace vexa {

IntervalTimer::IntervalTimer(Clock& clock, Clock::Callback onTimer)
    : m_clock(clock), m_onTimer(std::move(onTimer)) {}

IntervalTimer::~IntervalTimer() {
    stop();
}

void IntervalTimer::setInterval(int ms) {
    m_interval = ms < 0 ? 0 : ms;
    restart();
}

void IntervalTimer::setEnabled(bool enabled) {
    m_enabled = enabled;
    restart();
}

bool IntervalTimer::counting() const {
    return m_pending != 0 && m_clock.isScheduled(m_pending);
}

void IntervalTimer::restart() {
    stop();
    if (m_enabled && m_interval > 0)
        arm(m_clock.now() + m_interval);
}

void IntervalTimer::stop() {
    if (m_pending != 0)
        m_clock.cancel(m_pending);
    m_pending = 0;
}

void IntervalTimer::arm(Millis deadline) {
    m_deadline = deadline;
    m_pending = m_clock.schedule(deadline, [this] { elapse(); });
}

void IntervalTimer::elapse() {
    m_pending = 0;
    // The next countdown starts where this one ended. When the thread was held up for longer
    // than a whole interval, the missed countdowns are dropped rather than fired in a burst.
    Millis next = m_deadline + m_interval;
    const Millis now = m_clock.reached();
    if (next <= now)
        next += ((now - next) / m_interval + 1) * m_interval;
    arm(next);
    m_onTimer(); // the handler may stop or restart this timer
}

} // namespace vexa
