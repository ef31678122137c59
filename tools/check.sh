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
# shellcheck source=group-job.sh
source tools/group-job.sh
if [ "$(id -u)" -eq 0 ]; then
  # The stop below signals the base image's group by number: first, that it cannot reach a
  # group that took the number after the job's had ended (tools/group-job.sh says how).
  bash tools/group-job-test.sh
  # The lobby computer's base image comes from the Debian archive: fetched and unpacked while the
  # builds run, in a process group of its own, stopped with this script on every path. Its
  # leader stays until this script ends, so the group's number is the job's when the trap
  # signals it, even long after the job has ended.
  base=$(mktemp -d)
  trap 'stop_group_job; rm -rf "$base"' EXIT
  start_group_job "$base" bash tools/check-appliance.sh --base-only
fi
for preset in dev asan; do
  echo "== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset" --label-exclude sip
  # The calls through real SIP peers (baresip, Kamailio) on the loopback: a run once failed on a
  # busy machine, and could not be made to fail again; one more try before it counts.
  ctest --preset "$preset" --label-regex sip --repeat until-pass:2
done
if [ "$(id -u)" -eq 0 ]; then
  echo "== package"
  bash tools/check-package.sh
  echo "== appliance"
  wait_group_job || { cat "$base/log"; exit 1; }
  cat "$base/log"
  bash tools/check-appliance.sh
else
  echo "== package and appliance: skipped (they need root: sudo bash tools/check-package.sh; sudo bash tools/check-appliance.sh)"
fi
