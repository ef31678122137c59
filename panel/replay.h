#pragma once

#include "trace/recording.h"

#include <functional>

namespace vexa {

class Panel;
class ManualClock;

// Both replays act an input out at the same moment on the panel's clock and in the same
// order against the panel's timers: every timer due at or before an input's millisecond runs
// before it (a clock tick, a call stage's end), and the input's own handlers then run before
// anything due later. That is the order the panel writes its own traces in: a test's clock
// fires what falls due before the next touch arrives, and a live replay lets the timers of an
// input's millisecond go first. A live run's trace can show an input and a timer in the same
// millisecond the other way round (the touch reached the event loop just before the timer);
// a replay of it puts the timer first.

// Plays a recording into a started panel as fast as it can: the clock jumps from one input to
// the next, firing what falls due on the way (the clock's one-second ticks included, which is
// why a recording spans a week at most), and ends at the recording's last moment, at the
// recording's own times. Fails at the first input that cannot be acted out, saying why.
Result<Done> replayFast(Panel& panel, ManualClock& clock, const Recording& recording);

// Plays a recording into a started panel in real time on the panel's clock, from now: each
// input after the same delay from now as it had from the recording's first line, so that a
// trace taken after days of uptime starts at once. One input is scheduled at a time, so a long
// recording costs nothing up front. `done` gets an empty text at the recording's end, or what
// went wrong. The replay keeps the recording (moved in, or else copied); the panel must outlive
// the replay.
void replayLive(Panel& panel, Recording recording, std::function<void(const QString& error)> done);

} // namespace vexa
