#pragma once

// The door: its output locked from the moment it is made, released for the hold time, locked
// again after. What the panel asks when the resident's door key or a good access code opens
// the door:
//   Door door(clock, *output, settings);               // locks at once
//   if (door.release(DoorRelease::AccessCode, code.name)) show "Access Granted";
// Each release leaves one entry in the journal, with whether the output answered.

#include "building/door_settings.h"
#include "clock/clock.h"
#include "door/door_output.h"
#include "io/result.h"

#include <QString>

namespace vexa {

enum class DoorRelease {
    DoorKey,    // the resident pressed the door key during a call
    AccessCode, // a good access code on the keypad
};

// Whether the strike is powered when the door is to be open (true) or locked (false): the one
// place where fail-safe and fail-secure differ.
bool strikePowered(Strike strike, bool open);

class Door {
public:
    // Sets the output locked first thing: a panel that started while the door was held open
    // (a crash, a power cut) never leaves it so. `output` outlives the door.
    Door(Clock& clock, DoorOutput& output, const DoorSettings& settings);
    ~Door();
    Door(const Door&) = delete;
    Door& operator=(const Door&) = delete;

    // How locking at start went (also in the journal when it failed).
    const Result<Done>& lockedAtStart() const { return m_lockedAtStart; }

    // Drives the output open for the hold time, from now: a release while open extends the
    // hold to a full one from this moment. Done only when the output answered, the one case in
    // which the panel may say "Access Granted". `by` is the access code's name, or the call
    // (the suite or address called) whose door key it was: the journal's words, never digits.
    // Whatever the answer, the door is locked again at the end of the hold.
    Result<Done> release(DoorRelease how, const QString& by);

    // Between a release and the lock after it.
    bool isOpen() const { return m_open; }

private:
    Result<Done> drive(bool open);
    void lockAfterHold();

    Clock& m_clock;
    DoorOutput& m_output;
    DoorSettings m_settings;
    Result<Done> m_lockedAtStart;
    bool m_open = false;
    bool m_lockFailing = false; // said once in the journal until the lock answers again
    Clock::Handle m_lockTimer = 0;
};

} // namespace vexa
