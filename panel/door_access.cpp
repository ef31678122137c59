/*
 * Turns the panel's access outcomes into the names its trace records, and back, and puts a
 * building's door behind one object. forBuilding makes the door's parts only for a building with
 * door settings. tryCode asks the access codes for a verdict and releases the door only for a
 * granted code; releaseForCall releases it with the door key during a call.
 */
#include "panel/door_access.h"

#include "building/building.h"
#include "door/access_codes.h"
#include "door/door.h"
#include "door/door_output.h"

#include <array>
#include <utility>

namespace vexa {

namespace {

constexpr std::array<std::pair<AccessOutcome, const char*>, 4> outcomeNames{{
    {AccessOutcome::Opened, "opened"},
    {AccessOutcome::NotOpened, "not-opened"},
    {AccessOutcome::Refused, "refused"},
    {AccessOutcome::LockedOut, "locked-out"},
}};

} // namespace

QString accessOutcomeName(AccessOutcome outcome) {
    // Both lookups walk the same four pairs, so each outcome's name reads back as that outcome; an
    // outcome missing from the table gives an empty name.
    for (const auto& [o, name] : outcomeNames)
        if (o == outcome)
            return QLatin1String(name);
    return {};
}

std::optional<AccessOutcome> accessOutcomeNamed(const QString& name) {
    for (const auto& [o, n] : outcomeNames)
        if (name == QLatin1String(n))
            return o;
    return std::nullopt;
}

struct DoorAccess::Parts {
    DoorSettings settings;
    std::unique_ptr<DoorOutput> output;
    // Members are built in declaration order, and the door is handed the output and the settings,
    // so both must be declared above it.
    Door door;
    AccessCodes codes;

    Parts(Clock& clock, const Building& building, std::unique_ptr<DoorOutput> out)
        : settings(*building.door), output(std::move(out)), door(clock, *output, settings),
          codes(clock, building.accessCodes) {}
};

std::unique_ptr<DoorAccess> DoorAccess::forBuilding(Clock& clock, const Building& building) {
    if (!building.door)
        return nullptr;
    return std::unique_ptr<DoorAccess>(
        new DoorAccess(std::make_unique<Parts>(clock, building, makeDoorOutput(*building.door))));
}

DoorAccess::DoorAccess(std::unique_ptr<Parts> parts) : m_parts(std::move(parts)) {}
DoorAccess::~DoorAccess() = default;

bool DoorAccess::releaseForCall(const QString& address) {
    return static_cast<bool>(m_parts->door.release(DoorRelease::DoorKey, address));
}

int DoorAccess::pinLength() const {
    return m_parts->settings.pinLength;
}

AccessOutcome DoorAccess::tryCode(const QByteArray& digits) {
    const AccessCodes::Answer answer = m_parts->codes.check(digits);
    switch (answer.verdict) {
    case AccessCodes::Granted:
        return m_parts->door.release(DoorRelease::AccessCode, answer.name) ? AccessOutcome::Opened
                                                                           : AccessOutcome::NotOpened;
    case AccessCodes::LockedOut:
        return AccessOutcome::LockedOut;
    case AccessCodes::Refused:
    // A code outside its hours is shown to the visitor as a plain refusal.
    case AccessCodes::OutsideHours:
        break;
    }
    return AccessOutcome::Refused;
}

} // namespace vexa
