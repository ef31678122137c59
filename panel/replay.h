#pragma once

#include "toolkit/recording.h"

#include <functional>

namespace vexa {

class Panel;
class ManualClock;

// Plays a recording into a started panel as fast as it can: the clock jumps from one input to
// the next, firing what falls due on the way, and ends at the recording's last moment.
// Returns false, with `error`, at the first input that cannot be acted out.
bool replayFast(Panel& panel, ManualClock& clock, const Recording& recording, QString& error);

// Plays a recording into a started panel in real time, each input at its own moment on the
// panel's clock; `done` gets an empty text at the recording's end, or what went wrong.
void replayLive(Panel& panel, const Recording& recording, std::function<void(const QString& error)> done);

} // namespace vexa
