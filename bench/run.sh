#!/usr/bin/env bash
# Builds the panel and its benchmarks in release mode, runs every benchmark and prints one table
# of figures, goals and whether each is met. Takes about a minute and a half at the defaults, plus
# the build.
#
#   bash bench/run.sh                    everything at the default settings
#   bash bench/run.sh --idle-seconds 10  a quicker run (see --help for the other settings)
#
# VEXA_BENCH_BUILD_DIR chooses the build folder (default: build/bench-release).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VEXA_BENCH_BUILD_DIR:-$root/build/bench-release}"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

echo "vexa-bench: building in $build (release)" >&2
if ! { cmake --preset release -S "$root" -B "$build" -DVEXA_DEV_TARGETS=ON -DVEXA_BENCH=ON -DBUILD_TESTING=OFF &&
       cmake --build "$build" --target vexa_bench; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
"$build/bench/vexa-bench" "$@"
