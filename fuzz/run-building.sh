#!/usr/bin/env bash
# Builds the fuzzer of the building file's reader (building) or of the residents' CSV reader
# (csv) with clang, runs it on one core for SECONDS (default 600), then minimises its corpus
# with what the run found. Crashing inputs land in the target's crashes/ folder.
#   fuzz/run-building.sh building|csv [SECONDS]
# Needs clang and libFuzzer (Debian: clang, libclang-rt-14-dev), qt6-base-dev and
# libtomlplusplus-dev.
set -euo pipefail
usage() {
    echo "usage: fuzz/run-building.sh building|csv [SECONDS]   (a whole number above 0; default 600)" >&2
    exit 2
}
target=${1:-}
seconds=${2:-600}
case $target in
building) folder=fuzz/building_file sources=(building/building.cpp io/regular_file.cpp) ;;
csv) folder=fuzz/csv sources=() ;;
*) usage ;;
esac
# libFuzzer reads 0 as "no limit".
[[ $seconds =~ ^[1-9][0-9]*$ ]] || usage
cd "$(dirname "$0")/.."

build=build/fuzz/$target
fuzzer=$build/${target}_fuzzer
max_len=16384 # a few hundred rows: longer inputs only slow every run
mkdir -p "$build" "$folder/corpus" "$folder/crashes"

# toml++ is compiled in from its headers (TOML_HEADER_ONLY=1), the same source as Debian's
# shared library, so that its parser carries coverage too and libFuzzer can steer through it.
# Two faults of toml++ 3.3's own are let through, as Debian's build of it lets them through
# harmlessly (fuzz/README.md): its assertions are left out, as the library holds none, and
# UBSan does not stop at its "unreachable" points, one of which its whitespace table reaches.
# Qt is the system's and is not instrumented.
echo "== building $fuzzer"
# shellcheck disable=SC2046 # pkg-config's flags are meant to split
clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer -fPIC -Wall -Wextra \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-sanitize=unreachable \
    -DTOML_HEADER_ONLY=1 '-DTOML_ASSERT(expr)=static_assert(true)' -I. $(pkg-config --cflags Qt6Core) \
    "fuzz/${target}$([ "$target" = building ] && echo _file)_fuzzer.cpp" \
    building/resident_rules.cpp building/residents_csv.cpp io/printable.cpp "${sources[@]}" \
    $(pkg-config --libs Qt6Core) -o "$fuzzer"

limits=("-max_len=$max_len" -malloc_limit_mb=512 -timeout=10)
steering=(-dict="$folder/dict")
# shellcheck source=fuzz/run-and-merge.sh
source fuzz/run-and-merge.sh
run_and_merge "$fuzzer" "$seconds" "$folder/corpus" "$folder/crashes" "$build" "$folder/seeds"
