#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace vexa {

class Clock;
struct Building;

// What came of an access code typed on the keypad: the one outcome the panel shows, and the
// input its trace records in place of the digits, so that a replay acts the same outcome out.
enum class AccessOutcome {
    Opened,    // a good code, and the door's output answered
    NotOpened, // a good code, but the output did not answer: the visitor is sent to the concierge
    Refused,   // no code of the building, or one outside its hours
    LockedOut, // too many wrong codes in a row: not even tried
};

// The outcome's name in the trace ("opened", "not-opened", "refused", "locked-out").
QString accessOutcomeName(AccessOutcome outcome);
std::optional<AccessOutcome> accessOutcomeNamed(const QString& name);

// A building's door and its access codes, as the keypad reaches them: made only for a building
// file with a [door] section. The output is locked as this is made.
class DoorAccess {
public:
    static std::unique_ptr<DoorAccess> forBuilding(Clock& clock, const Building& building);
    ~DoorAccess();

    // The digits of an access code, after the star key.
    int pinLength() const;
    // Checks `digits` (never kept, logged nor traced) and opens the door for a good code.
    AccessOutcome tryCode(const QByteArray& digits);
    // The resident's door key during a call the panel placed to `address`: true when the door
    // opened.
    bool releaseForCall(const QString& address);

private:
    struct Parts;
    explicit DoorAccess(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> m_parts;
};

} // namespace vexa
