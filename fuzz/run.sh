#!/usr/bin/env bash
# Builds the decodeWav fuzzer with clang, runs it on one core for SECONDS (default 600), then
# minimises fuzz/corpus/ with what the run found. Crashing inputs land in fuzz/crashes/.
#   fuzz/run.sh [SECONDS]
# Needs clang and libFuzzer (Debian: clang, libclang-rt-14-dev) and libsdl2-dev.
set -euo pipefail
seconds=${1:-600}
# libFuzzer reads 0 as "no limit".
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: fuzz/run.sh [SECONDS]   (a whole number above 0; default 600)" >&2
    exit 2
fi
cd "$(dirname "$0")/.."

build=build/fuzz
fuzzer=$build/wav_decode_fuzzer
max_len=65536 # corpus files stay under 64 KiB
mkdir -p "$build" fuzz/corpus fuzz/crashes

# Only wav_decode.cpp and SDL are needed, so a direct compile beats configuring the whole
# Qt project with a second compiler.
echo "== building $fuzzer"
# shellcheck disable=SC2046 # pkg-config's flags are meant to split
clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer -Wall -Wextra \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I. $(pkg-config --cflags sdl2) \
    fuzz/wav_decode_fuzzer.cpp sound/wav_decode.cpp \
    $(pkg-config --libs sdl2) -o "$fuzzer"

# The prompts we ship, as fuzz inputs: a device-format byte, then the file cut to its first
# 8 KiB of samples (sizes rewritten). Longer cuts only slow every run and fill the corpus with
# near-copies of one format. A file whose header is not the plain 44-byte layout is passed whole.
le32() {
    printf '%b' "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"
}
field() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }
tag() { dd if="$1" bs=1 skip="$2" count=4 status=none; }
prompts=$build/prompt-seeds
rm -rf "$prompts"
mkdir -p "$prompts"
i=0
for f in assets/sounds/*.wav; do
    out=$prompts/$(basename "$f" .wav)
    selector=$(printf '\\x%02x' $((i % 16)))
    i=$((i + 1))
    if [ "$(tag "$f" 0)$(tag "$f" 8)$(tag "$f" 12)$(tag "$f" 36)" = "RIFFWAVEfmt data" ] &&
        [ "$(field "$f" 16)" = 16 ]; then
        n=$(field "$f" 40)
        n=$((n < 8192 ? n : 8192))
        {
            printf '%b' "$selector"
            printf RIFF
            le32 $((36 + n))
            dd if="$f" bs=1 skip=8 count=28 status=none
            printf data
            le32 "$n"
            dd if="$f" iflag=skip_bytes,count_bytes skip=44 count="$n" bs=65536 status=none
        } >"$out"
    else
        { printf '%b' "$selector"; cat "$f"; } >"$out"
    fi
done

limits=("-max_len=$max_len" -malloc_limit_mb=256 -timeout=10)
steering=(-use_value_profile=1 -dict=fuzz/wav.dict)
# shellcheck source=fuzz/run-and-merge.sh
source fuzz/run-and-merge.sh
run_and_merge "$fuzzer" "$seconds" fuzz/corpus fuzz/crashes "$build" fuzz/seeds "$prompts"
