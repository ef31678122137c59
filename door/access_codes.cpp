#include "door/access_codes.h"

#include "io/log.h"

#include <algorithm>
#include <sodium.h>

namespace vexa {

namespace {

// Argon2id at 3 passes over 8 MiB: about 6 ms a code on the build machine, some tens on a
// small lobby PC, and every code is tried at each key press that completes one (up to
// doorLimits::accessCodes). Libsodium's "interactive" 64 MiB would make a visitor wait most of
// a second. A code has only 10^4 to 10^8 values, which no hashing cost saves from a stolen
// file: the hash keeps the digits out of sight of whoever reads the file or a backup, and the
// lockout is what stops guessing at the keypad.
constexpr unsigned long long kPasses = 3;
constexpr std::size_t kMemoryBytes = 8u * 1024 * 1024;

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

bool isAccessCodeShape(QByteArrayView digits) {
    return digits.size() >= doorLimits::shortestPin && digits.size() <= doorLimits::longestPin &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Result<QString> hashAccessCode(QByteArrayView digits) {
    if (!sodiumReady())
        return Failure{QStringLiteral("libsodium cannot start")};
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, digits.data(), std::size_t(digits.size()), kPasses, kMemoryBytes) != 0)
        return Failure{QStringLiteral("libsodium cannot hash it (out of memory?)")};
    return QString::fromLatin1(hash);
}

AccessCodes::AccessCodes(Clock& clock, std::vector<AccessCode> codes)
    : m_clock(clock), m_codes(std::move(codes)) {
    sodiumReady();
}

AccessCodes::Answer AccessCodes::check(QByteArrayView digits) {
    if (const Millis now = m_clock.now(); now < m_lockedUntil)
        return {.verdict = LockedOut, .wait = m_lockedUntil - now};
    const AccessCode* matched = nullptr;
    for (const AccessCode& code : m_codes) {
        const QByteArray hash = code.hash.toLatin1();
        const bool match =
            crypto_pwhash_str_verify(hash.constData(), digits.data(), std::size_t(digits.size())) == 0;
        // Every code is tried whatever matched before it; two codes with the same digits open
        // by the first one in its hours.
        if (match && (!matched || !matched->hours.allows(m_clock.date().dayOfWeek(), m_clock.timeOfDay())))
            matched = &code;
    }
    if (!matched) {
        countWrong();
        if (m_clock.now() < m_lockedUntil)
            return {.verdict = LockedOut, .wait = m_lockedUntil - m_clock.now()};
        return {.verdict = Refused};
    }
    if (!matched->hours.allows(m_clock.date().dayOfWeek(), m_clock.timeOfDay()))
        return {.verdict = OutsideHours, .name = matched->name};
    m_wrongInARow = 0;
    m_lockouts = 0;
    return {.verdict = Granted, .name = matched->name};
}

void AccessCodes::countWrong() {
    if (++m_wrongInARow < accessLockout::wrongInARow)
        return;
    m_wrongInARow = 0;
    const Millis wait =
        std::min(accessLockout::firstMs << std::min(m_lockouts, 16), accessLockout::longestMs);
    ++m_lockouts;
    m_lockedUntil = m_clock.now() + wait;
    const QString seconds = QString::number(wait / 1000);
    logEntry(lcDoor, QtWarningMsg,
             QStringLiteral("access codes refused for %1 s after %2 wrong codes in a row")
                 .arg(seconds)
                 .arg(accessLockout::wrongInARow),
             {{"VEXA_DOOR_LOCKOUT_S", seconds}});
}

} // namespace vexa
