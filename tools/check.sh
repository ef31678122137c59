#!/usr/bin/env bash
# The whole test suite, from a fresh machine: set-up, the debug build's tests, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer (with the long random-touch run), and
# the package installed and started offscreen and under the cage kiosk compositor.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-dev.sh
umask 022 # what the builds make is not writable by others, whatever the caller's umask
bash tools/check-format.sh
for preset in dev asan; do
  echo "== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
if [ "$(id -u)" -eq 0 ]; then
  echo "== package"
  bash tools/check-package.sh
else
  echo "== package: skipped (installing the .deb needs root: sudo bash tools/check-package.sh)"
fi
