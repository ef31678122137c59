#!/usr/bin/env bash
# The whole test suite, from a fresh machine: set-up, the debug build's tests, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer (with the long random-touch run), the
# packages checked and the program installed and started offscreen and under the cage kiosk
# compositor, and, in a virtual machine, a lobby computer booted with both packages.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-dev.sh
umask 022 # what the builds make is not writable by others, whatever the caller's umask
bash tools/check-format.sh
base_pid=""
if [ "$(id -u)" -eq 0 ]; then
  # The lobby computer's base image comes from the Debian archive: fetched and unpacked while the
  # builds run, in a process group of its own, stopped with this script on every path.
  base_log=$(mktemp)
  setsid bash tools/check-appliance.sh --base-only >"$base_log" 2>&1 &
  base_pid=$!
  # (by then it has usually ended: a kill that finds nothing must not fail the run under set -e)
  trap 'kill -TERM -- "-$base_pid" 2>/dev/null || true; rm -f "$base_log"' EXIT
fi
for preset in dev asan; do
  echo "== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
if [ "$(id -u)" -eq 0 ]; then
  echo "== package"
  bash tools/check-package.sh
  echo "== appliance"
  wait "$base_pid" || { cat "$base_log"; exit 1; }
  cat "$base_log"
  bash tools/check-appliance.sh
else
  echo "== package and appliance: skipped (they need root: sudo bash tools/check-package.sh; sudo bash tools/check-appliance.sh)"
fi
