#pragma once

#include <QString>
#include <optional>

namespace vexa {

struct CallEvent;

// A real call's event as the trace records it, an input of its own: "ringing", "ringing
// early-media", "answered", "door-key", "ended busy". What the panel acts on, and no more: the
// addresses and the SIP stack's words stay in the journal.
QString callInput(const CallEvent& event);
// The event a recorded input stands for; none for a text that is no call event.
std::optional<CallEvent> callEventFromInput(const QString& text);

} // namespace vexa
