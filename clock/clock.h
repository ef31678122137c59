#pragma once

#include <QDate>
#include <QObject>
#include <QTime>
#include <cstdint>
#include <functional>
#include <vector>

class QTimer;

namespace vexa {

using Millis = std::int64_t;

// Where the panel's time comes from. Callbacks scheduled on a clock run on the window's
// thread, one at a time, in deadline order; two callbacks due at the same moment run in the
// order they were scheduled.
class Clock {
public:
    using Callback = std::function<void()>;
    using Handle = std::uint64_t;

    virtual ~Clock() = default;

    // Milliseconds on a monotonic clock since the program (or the test) started.
    virtual Millis now() const = 0;
    // The time actually reached, even while a late callback runs with now() at its deadline.
    virtual Millis reached() const { return now(); }
    // The wall-clock time of day, for the panel's clock display.
    virtual QTime timeOfDay() const = 0;
    // The local date, for what depends on the day of the week (an access code's hours).
    virtual QDate date() const { return QDate::currentDate(); }

    Handle schedule(Millis deadline, Callback callback);
    void cancel(Handle handle);
    bool isScheduled(Handle handle) const;

protected:
    // Runs, one after another, every callback whose deadline is at or before `upTo`,
    // including those scheduled by the callbacks themselves. `beforeEach` sees each deadline.
    void runDue(Millis upTo, const std::function<void(Millis)>& beforeEach = {});
    // The earliest deadline waiting, or -1.
    Millis nextDeadline() const;
    virtual void queueChanged() {}

private:
    struct Entry {
        Millis deadline;
        Handle handle; // also the scheduling order
        Callback callback;
    };
    // Earlier deadline first; at the same deadline, the one scheduled first.
    static bool runsFirst(const Entry& a, const Entry& b);

    std::vector<Entry> m_queue; // a handful of timers: a scan beats a heap here
    Handle m_lastHandle = 0;
};

// Moves only when told, firing what falls due in deadline order, each to its end.
// Tests and fast replays run a 30-second call script through it in microseconds.
class ManualClock final : public Clock {
public:
    // `start` is where now() begins, so that a replay keeps the recording's own times.
    explicit ManualClock(QTime startOfDay = QTime(9, 0, 0), Millis start = 0)
        : m_now(start), m_startOfDay(startOfDay) {}

    Millis now() const override { return m_now; }
    QTime timeOfDay() const override { return m_startOfDay.addMSecs(static_cast<int>(m_now % 86400000)); }
    // The day turns at midnight of timeOfDay().
    QDate date() const override {
        return m_startDate.addDays((m_startOfDay.msecsSinceStartOfDay() + m_now) / 86400000);
    }
    // The day the clock starts on: by default Monday 1 January 2024.
    void setStartDate(QDate date) { m_startDate = date; }

    // Advances by `ms`, firing everything that falls due on the way, with now() equal to
    // each callback's own deadline while it runs.
    void advance(Millis ms);
    // Advances straight to the next deadline (if any) and fires what is due there.
    bool advanceToNext();

private:
    Millis m_now;
    QTime m_startOfDay;
    QDate m_startDate{2024, 1, 1};
};

// Real time on the Qt event loop: one precise single-shot QTimer armed for the earliest
// deadline, so that the panel's own ordering rules hold exactly as on ManualClock.
class QtClock final : public QObject, public Clock {
    Q_OBJECT
public:
    // Where the real time is read: processMillis() for the panel; a test passes one it can
    // make jump, as the time does for a process that was stopped, swapped out or paused.
    using TimeSource = std::function<Millis()>;

    // A callback this late or less was only waiting for the thread, busy with the panel's own
    // work (its first frame, the longest, takes some tens of milliseconds): it runs as if on
    // time, so that such delays never add up along a chain of timers, and the stage it ends is
    // shortened by no more than a person would notice. Later than this, the process was not
    // running at all (stopped, swapped, the machine paused): the time lost is not made up by
    // cutting the next stage short, whose countdown starts from the real time instead.
    static constexpr Millis stallThreshold = 100;

    explicit QtClock(QObject* parent = nullptr);
    explicit QtClock(TimeSource source, QObject* parent = nullptr);
    ~QtClock() override;

    Millis now() const override;
    Millis reached() const override;
    QTime timeOfDay() const override { return QTime::currentTime(); }

private:
    void queueChanged() override;
    void onTimeout();

    TimeSource m_source;
    QTimer* m_timer;
    bool m_running = false;
    Millis m_dueAt = -1; // now() of the callback running, or -1
};

// Milliseconds since the process started, on the monotonic clock.
Millis processMillis();

} // namespace vexa
