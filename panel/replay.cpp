#include "panel/replay.h"

#include "panel/call_input.h"

#include "form/replay_input.h"
#include "panel/panel.h"

#include <memory>

namespace vexa {

namespace {

// A building's directory is part of what a recording depends on: the rows it shows, the codes
// it dials. The recording names the one it was made with, and a replay refuses any other.
QString directoryName(const QString& fingerprint) {
    return fingerprint.isEmpty() ? QStringLiteral("the demonstration's directory")
                                 : QStringLiteral("the building directory %1").arg(fingerprint);
}

Result<Done> sameDirectory(const Panel& panel, const QString& recorded, int line) {
    const QString& own = panel.frm().directory().fingerprint();
    if (recorded == own)
        return Done{};
    return Failure{QStringLiteral("line %1: the recording was made with %2, and this panel shows %3; "
                                  "replay it with the building file it was made with")
                       .arg(line)
                       .arg(directoryName(recorded), directoryName(own))};
}

// The directory a recording starts with: the one its first input names, or the
// demonstration's.
Result<Done> startsWithSameDirectory(const Panel& panel, const Recording& recording) {
    if (!recording.inputs.empty() && recording.inputs.front().kind == QLatin1String("Directory"))
        return Done{}; // checked as it is acted out
    return sameDirectory(panel, QString(), recording.inputs.empty() ? 1 : recording.inputs.front().line);
}

Result<Done> actOut(Panel& panel, const RecordedInput& input) {
    if (input.kind == QLatin1String("Directory"))
        return sameDirectory(panel, input.value.toString(), input.line);
    if (input.kind == QLatin1String("Call")) {
        const std::optional<CallEvent> event = callEventFromInput(input.value.toString());
        if (!event)
            return Failure{QStringLiteral("line %1: no call event is called \"%2\"")
                               .arg(input.line)
                               .arg(input.value.toString())};
        panel.answerCall(*event);
        return Done{};
    }
    if (input.kind == QLatin1String("Access")) {
        const std::optional<AccessOutcome> outcome = accessOutcomeNamed(input.value.toString());
        if (!outcome)
            return Failure{QStringLiteral("line %1: no access code's outcome is called \"%2\"")
                               .arg(input.line)
                               .arg(input.value.toString())};
        panel.answerAccessCode(*outcome);
        return Done{};
    }
    return replayInput(panel.form(), input);
}

} // namespace

Result<Done> replayFast(Panel& panel, ManualClock& clock, const Recording& recording) {
    if (Result<Done> same = startsWithSameDirectory(panel, recording); !same)
        return same;
    for (const RecordedInput& input : recording.inputs) {
        clock.advance(std::max<Millis>(0, input.t - clock.now())); // fires what is due at t too
        if (Result<Done> acted = actOut(panel, input); !acted)
            return acted;
    }
    clock.advance(std::max<Millis>(0, recording.end - clock.now()));
    return Done{};
}

namespace {

// A live replay in progress: the next input waits on the clock, the rest in the recording.
struct LiveReplay : std::enable_shared_from_this<LiveReplay> {
    Panel& panel;
    Recording recording;
    std::function<void(const QString&)> done;
    Millis offset = 0; // from the recording's times to the clock's
    std::size_t next = 0;

    LiveReplay(Panel& p, Recording r, std::function<void(const QString&)> d, Millis now)
        : panel(p), recording(std::move(r)), done(std::move(d)), offset(now - recording.start) {}

    Clock& clock() const { return panel.form().clock(); }

    // Runs `step` at `deadline` after every other callback due then, the timers armed after
    // this call included: it waits once more at the same deadline, behind them.
    void atEndOf(Millis deadline, std::function<void()> step) {
        clock().schedule(deadline, [self = shared_from_this(), deadline, step = std::move(step)]() mutable {
            self->clock().schedule(deadline, std::move(step));
        });
    }

    void scheduleNext() {
        auto self = shared_from_this();
        if (next == recording.inputs.size()) {
            atEndOf(recording.end + offset, [self] { self->done(QString()); });
            return;
        }
        atEndOf(recording.inputs[next].t + offset, [self] {
            if (const Result<Done> acted = actOut(self->panel, self->recording.inputs[self->next]); !acted) {
                self->done(acted.why()); // and nothing more is scheduled
                return;
            }
            ++self->next;
            self->scheduleNext();
        });
    }
};

} // namespace

void replayLive(Panel& panel, Recording recording, std::function<void(const QString& error)> done) {
    const Millis now = panel.form().clock().now();
    if (Result<Done> same = startsWithSameDirectory(panel, recording); !same) {
        // Said from the clock, as every other end of a live replay is: its caller is not yet
        // waiting for it.
        panel.form().clock().schedule(now, [done = std::move(done), why = same.why()] { done(why); });
        return;
    }
    std::make_shared<LiveReplay>(panel, std::move(recording), std::move(done), now)->scheduleNext();
}

} // namespace vexa
