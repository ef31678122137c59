#include "clock/clock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace vexa {

namespace {
// Started by the first call, which main() makes before anything else.
const QElapsedTimer& processTimer() {
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}
} // namespace

Millis processMillis() {
    return processTimer().elapsed();
}

bool Clock::runsFirst(const Entry& a, const Entry& b) {
    return a.deadline != b.deadline ? a.deadline < b.deadline : a.handle < b.handle;
}

Clock::Handle Clock::schedule(Millis deadline, Callback callback) {
    const Handle handle = ++m_lastHandle;
    m_queue.push_back({deadline, handle, std::move(callback)});
    queueChanged();
    return handle;
}

void Clock::cancel(Handle handle) {
    const auto it =
        std::find_if(m_queue.begin(), m_queue.end(), [&](const Entry& e) { return e.handle == handle; });
    if (it == m_queue.end())
        return;
    m_queue.erase(it);
    queueChanged();
}

bool Clock::isScheduled(Handle handle) const {
    return std::any_of(m_queue.begin(), m_queue.end(), [&](const Entry& e) { return e.handle == handle; });
}

Millis Clock::nextDeadline() const {
    const auto it = std::min_element(m_queue.begin(), m_queue.end(), runsFirst);
    return it == m_queue.end() ? -1 : it->deadline;
}

void Clock::runDue(Millis upTo, const std::function<void(Millis)>& beforeEach) {
    for (;;) {
        const auto it = std::min_element(m_queue.begin(), m_queue.end(), runsFirst);
        if (it == m_queue.end() || it->deadline > upTo)
            break;
        Entry due = std::move(*it);
        m_queue.erase(it);
        if (beforeEach)
            beforeEach(due.deadline);
        due.callback();
    }
    queueChanged();
}

void ManualClock::advance(Millis ms) {
    const Millis target = m_now + ms;
    runDue(target, [this](Millis deadline) { m_now = std::max(m_now, deadline); });
    m_now = target;
}

bool ManualClock::advanceToNext() {
    const Millis next = nextDeadline();
    if (next < 0)
        return false;
    advance(std::max<Millis>(0, next - m_now));
    return true;
}

QtClock::QtClock(QObject* parent) : QtClock(processMillis, parent) {}

QtClock::QtClock(TimeSource source, QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &QtClock::onTimeout);
}

QtClock::~QtClock() = default;

Millis QtClock::now() const {
    return m_dueAt >= 0 ? m_dueAt : m_source();
}

Millis QtClock::reached() const {
    return m_source();
}

void QtClock::queueChanged() {
    if (m_running)
        return; // re-armed once the due callbacks have run
    const Millis next = nextDeadline();
    if (next < 0) {
        m_timer->stop();
        return;
    }
    const Millis wait = std::clamp<Millis>(next - now(), 0, std::numeric_limits<int>::max());
    m_timer->start(static_cast<int>(wait));
}

void QtClock::onTimeout() {
    m_running = true;
    runDue(m_source(), [this](Millis deadline) {
        // See stallThreshold: a slightly late callback sees its own deadline, as on ManualClock,
        // so that a countdown it starts is measured from when it was due; after a stall it sees
        // the real time, so that the stage it begins lasts as long as it always does.
        const Millis real = m_source();
        m_dueAt = real - deadline > stallThreshold ? real : deadline;
    });
    m_dueAt = -1;
    m_running = false;
    queueChanged();
}

} // namespace vexa
