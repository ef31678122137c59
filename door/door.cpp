/*
 * Drives the door's output on the clock: the constructor locks it, release() opens it and
 * schedules one lock at the end of the hold, and lockAfterHold() retries every kLockRetryMs until
 * the output answers. At most one lock timer is held, in m_lockTimer; each release and the
 * destructor cancel it, so no callback capturing this outlives the door. Each release, and each
 * start or end of a run of lock failures, is written to the journal.
 */
#include "door/door.h"

#include "io/log.h"

#include <array>

namespace vexa {

namespace {

// A lock that did not answer at the end of a hold is tried again this often until it does:
// the door must not stay open because a relay missed one order.
constexpr Millis kLockRetryMs = 1000;

struct ReleaseWords {
    const char* field; // the journal's VEXA_DOOR_HOW
    const char* text;  // the message's
};

// Indexed by DoorRelease's value, so the rows must follow the enum's order: DoorKey first,
// AccessCode second.
constexpr std::array<ReleaseWords, 2> kReleaseWords{{
    {"door-key", "the door key of the call to"},
    {"access-code", "the access code of"},
}};

} // namespace

// A fail-secure strike is powered to open, any other to lock: FailSecure with open true gives true
// == true, powered; another strike with open true gives false, unpowered.
bool strikePowered(Strike strike, bool open) {
    return (strike == Strike::FailSecure) == open;
}

Door::Door(Clock& clock, DoorOutput& output, const DoorSettings& settings)
    : m_clock(clock), m_output(output), m_settings(settings), m_lockedAtStart(Done{}) {
    // A failure here does not stop the door being made: it is kept for lockedAtStart() and logged.
    m_lockedAtStart = drive(false);
    if (!m_lockedAtStart)
        logEntry(lcDoor, QtWarningMsg,
                 QStringLiteral("cannot lock the door at start: %1").arg(m_lockedAtStart.why()),
                 {{"VEXA_DOOR_LOCKED", QStringLiteral("no")}, {"VEXA_DOOR_FAILURE", m_lockedAtStart.why()}});
}

Door::~Door() {
    m_clock.cancel(m_lockTimer);
}

Result<Done> Door::drive(bool open) {
    return m_output.setPowered(strikePowered(m_settings.strike, open));
}

Result<Done> Door::release(DoorRelease how, const QString& by) {
    const Result<Done> driven = drive(true);
    // Set whatever the output answered, and the lock is scheduled anyway, so even a failed release
    // ends in a lock attempt.
    m_open = true;
    // Cancelling first makes a second release a full new hold: with a 5 s hold, releases at 0 s
    // and 3 s lock at 8 s, not 5 s.
    m_clock.cancel(m_lockTimer);
    m_lockTimer =
        m_clock.schedule(m_clock.now() + Millis(m_settings.holdSeconds) * 1000, [this] { lockAfterHold(); });

    const ReleaseWords& words = kReleaseWords[std::size_t(how)];
    const QString field = QString::fromLatin1(words.field);
    if (driven)
        logEntry(
            lcDoor, QtInfoMsg,
            QStringLiteral("door opened for %1 s by %2 %3")
                .arg(m_settings.holdSeconds)
                .arg(QLatin1String(words.text), by),
            {{"VEXA_DOOR_HOW", field}, {"VEXA_DOOR_BY", by}, {"VEXA_DOOR_ANSWERED", QStringLiteral("yes")}});
    else
        logEntry(
            lcDoor, QtWarningMsg,
            QStringLiteral("door not opened for %1 %2: %3").arg(QLatin1String(words.text), by, driven.why()),
            {{"VEXA_DOOR_HOW", field},
             {"VEXA_DOOR_BY", by},
             {"VEXA_DOOR_ANSWERED", QStringLiteral("no")},
             {"VEXA_DOOR_FAILURE", driven.why()}});
    return driven;
}

void Door::lockAfterHold() {
    const Result<Done> locked = drive(false);
    if (locked) {
        m_open = false;
        if (m_lockFailing)
            logEntry(lcDoor, QtInfoMsg, QStringLiteral("the door is locked again"),
                     {{"VEXA_DOOR_LOCKED", QStringLiteral("yes")}});
        m_lockFailing = false;
        return;
    }
    // Only the first failure of a run is logged, as critical; later retries stay silent until a
    // success logs the recovery.
    if (!m_lockFailing)
        logEntry(lcDoor, QtCriticalMsg,
                 QStringLiteral("cannot lock the door after its hold, trying again every second: %1")
                     .arg(locked.why()),
                 {{"VEXA_DOOR_LOCKED", QStringLiteral("no")}, {"VEXA_DOOR_FAILURE", locked.why()}});
    m_lockFailing = true;
    // m_open stays true while retrying, and the handle is replaced so a release or the destructor
    // can still cancel the retry.
    m_lockTimer = m_clock.schedule(m_clock.now() + kLockRetryMs, [this] { lockAfterHold(); });
}

} // namespace vexa
