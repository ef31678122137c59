#pragma once

namespace vexa {

// How long each of the panel's timed steps lasts, in milliseconds: read by the handlers that
// start the timers, and by the tests and benchmarks that wait for them.
namespace timing {

// The scripted call: each stage starts the countdown to the next.
inline constexpr int dialingToRinging = 4000;
inline constexpr int ringingToConnected = 8000;
inline constexpr int connectedToGranted = 4000;
inline constexpr int conciergeConnectedToGranted = 8000; // the concierge's greeting is longer
inline constexpr int grantedToDirectoryReset = 10000;
// A real call that ended: its last text stays as long as "Access Granted" stays before the code
// is cleared in the acted call (16 s to 20 s).
inline constexpr int callEndedToIdle = 4000;

// After a code is evaluated, its box and the status line go back to idle.
inline constexpr int codeClear = 20000;
// After a letter search, the whole directory comes back.
inline constexpr int searchReset = 10000;
// The clock's tick.
inline constexpr int clockTick = 1000;

} // namespace timing
} // namespace vexa
