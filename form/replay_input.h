#pragma once

#include "trace/recording.h"

#include <QString>

namespace vexa {

class Form;

// Acts out one input on the form, exactly as the visitor's own input ran: the same input line,
// events and handlers, also on a window that is not active (offscreen), where Qt moves no
// focus. "name(*)" stands for a member of a family that is masked at that moment, and only
// then. Fails saying why ("line N: ...").
Result<Done> replayInput(Form& form, const RecordedInput& input);

} // namespace vexa
