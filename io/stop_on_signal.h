#pragma once

namespace vexa {

// SIGTERM and SIGINT end the application's event loop (status 0) instead of the process, so that
// it ends as at the end of main(): what it started goes with it (the call agent's baresip, the
// panel's own call agent) and what it made is removed. Call once, after the application is made.
void stopOnSignal();

} // namespace vexa
