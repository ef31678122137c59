#pragma once

// Access codes: digits that open the door, kept only as libsodium's Argon2id hashes, each
// good in its hours, and a lockout against guessing. The panel hands over the digits when the
// code box holds the building's pin-length of them:
//   AccessCodes codes(clock, building.accessCodes);
//   const AccessCodes::Answer answer = codes.check(digits);
//   if (answer.verdict == AccessCodes::Granted) door.release(DoorRelease::AccessCode, answer.name);
// Nothing here keeps, logs or traces the digits.

#include "building/door_settings.h"
#include "clock/clock.h"
#include "io/result.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace vexa {

// The wrong codes in a row that lock access codes out, and how long: the first lockout
// lasts 30 s, each one after it twice the last, at most 15 minutes, until a good code.
namespace accessLockout {
inline constexpr int wrongInARow = 5;
inline constexpr Millis firstMs = 30 * 1000;
inline constexpr Millis longestMs = 15 * 60 * 1000;
} // namespace accessLockout

// From 4 to 8 ASCII digits: what `--hash-code` takes.
bool isAccessCodeShape(QByteArrayView digits);

// The line the building file takes for `digits`, salted and hashed ("$argon2id$v=19$..."), or
// why not (libsodium failing, out of memory).
Result<QString> hashAccessCode(QByteArrayView digits);

class AccessCodes {
public:
    enum Verdict {
        Granted,
        Refused,      // no code of the building
        OutsideHours, // a code of the building, outside its hours
        LockedOut,    // too many wrong codes: not even tried
    };
    struct Answer {
        Verdict verdict = Refused;
        QString name;    // the code's, when Granted or OutsideHours
        Millis wait = 0; // LockedOut: how long until codes are tried again
    };

    AccessCodes(Clock& clock, std::vector<AccessCode> codes);

    // Tries `digits` against every code, each time all of them, so that the time taken says
    // nothing of which one matched or how far down the list it is. Time (the lockout, the
    // hours) from the clock.
    Answer check(QByteArrayView digits);

private:
    void countWrong();

    Clock& m_clock;
    std::vector<AccessCode> m_codes;
    int m_wrongInARow = 0;
    int m_lockouts = 0;       // since the last good code
    Millis m_lockedUntil = 0; // on the clock's now()
};

} // namespace vexa
