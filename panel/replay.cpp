#include "panel/replay.h"

#include "form/replay_input.h"
#include "panel/panel.h"

#include <memory>

namespace vexa {

Result<Done> replayFast(Panel& panel, ManualClock& clock, const Recording& recording) {
    for (const RecordedInput& input : recording.inputs) {
        clock.advance(std::max<Millis>(0, input.t - clock.now())); // fires what is due at t too
        if (Result<Done> acted = replayInput(panel.form(), input); !acted)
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
            if (const Result<Done> acted =
                    replayInput(self->panel.form(), self->recording.inputs[self->next]);
                !acted) {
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
    std::make_shared<LiveReplay>(panel, std::move(recording), std::move(done), now)->scheduleNext();
}

} // namespace vexa
