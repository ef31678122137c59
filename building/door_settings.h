#pragma once

// The door as the building file describes it: its lock output and the access codes that open
// it. Plain values: the door layer (door/) drives the output and checks the codes; the reader
// (building.cpp) only checks that each value makes sense and says where it does not.

#include "io/result.h"

#include <QString>
#include <QStringView>
#include <QTime>
#include <vector>

namespace vexa {

enum class DoorOutputKind { None, Serial, Gpio };

// What keeps the door locked. A fail-secure strike is locked while unpowered (the door stays
// locked in a power cut); a fail-safe one is powered to lock (it opens in a power cut).
enum class Strike { FailSecure, FailSafe };

struct DoorSettings {
    DoorOutputKind output = DoorOutputKind::None;
    QString device;         // serial: the port's path (its /dev/serial/by-id/ name); gpio: the chip
    int line = 0;           // gpio: the line's offset on the chip
    bool activeHigh = true; // gpio: true when a high level powers the strike
    int holdSeconds = 5;    // how long a release keeps the door open
    Strike strike = Strike::FailSecure;
    int pinLength = 6; // the digits of an access code on this panel's keypad

    friend bool operator==(const DoorSettings&, const DoorSettings&) = default;
};

namespace doorLimits {
inline constexpr int shortestHold = 1;
inline constexpr int longestHold = 60;
inline constexpr int shortestPin = 4;
inline constexpr int longestPin = 8;
inline constexpr int largestLine = 1023;
// Every code is checked on each try (so that the time taken says nothing of which one matched),
// at some milliseconds each: the count bounds how long a visitor waits after the last digit.
inline constexpr int accessCodes = 32;
} // namespace doorLimits

// When an access code is good: weekly windows of local time, "Mon-Fri 07:00-19:00, Sat
// 09:00-12:00". A window holds its start and not its end: 19:00 is outside "07:00-19:00".
struct AccessHours {
    struct Window {
        unsigned days = 0; // bit 0 Monday ... bit 6 Sunday
        int from = 0;      // minutes after midnight
        int to = 0;        // 1440 for "24:00"

        friend bool operator==(const Window&, const Window&) = default;
    };
    std::vector<Window> windows; // empty: at any hour

    // `dayOfWeek` as QDate gives it, 1 Monday to 7 Sunday.
    bool allows(int dayOfWeek, QTime time) const;

    friend bool operator==(const AccessHours&, const AccessHours&) = default;
};

// The hours written as in the building file, or what is wrong with them.
Result<AccessHours> parseAccessHours(QStringView text);

struct AccessCode {
    QString name; // who holds it, for the journal ("Cleaning staff")
    QString hash; // libsodium's crypto_pwhash_str, as `vexa-panel --hash-code` prints it
    AccessHours hours;

    friend bool operator==(const AccessCode&, const AccessCode&) = default;
};

} // namespace vexa
