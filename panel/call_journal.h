#pragma once

#include "call/call_event.h"
#include "clock/clock.h"

#include <QString>
#include <optional>

namespace vexa {

// The building's call history: one journal entry for each real call, when it ends, with the
// suite called, how it ended, whether it was answered and the door released, and how long it
// lasted. No address, no password, no sound: `journalctl -u vexa-panel VEXA_CALL_SUITE=1401`.
class CallJournal {
public:
    explicit CallJournal(const Clock& clock) : m_clock(clock) {}
    ~CallJournal(); // a call still under way when the panel goes is told as ended here

    // A call to `code` placed; a call still under way is told as replaced by it.
    void placed(const QString& code);
    // Each event of the call under way; the last, Ended, writes its entry.
    void heard(const CallEvent& event);
    void doorReleased() {
        if (m_call)
            m_call->doorReleased = true;
    }

private:
    void write(CallEnd end);

    struct Call {
        QString code;
        Millis placedAt = 0;
        bool answered = false;
        bool doorReleased = false;
    };
    const Clock& m_clock;
    std::optional<Call> m_call;
};

} // namespace vexa
