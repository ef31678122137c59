#!/usr/bin/env bash
# Writes the hand-made seed inputs in fuzz/seeds/: small files of every encoding SDL decodes and
# the ways a file can be broken. Each starts with the byte that picks the device format (see
# wav_fuzz.h). The output is committed; run this again only to change a seed.
set -euo pipefail
cd "$(dirname "$0")"
out=seeds
rm -rf "$out"
mkdir -p "$out"

bytes() { # bytes 0x52 0x49 ...: raw bytes
    local b
    for b in "$@"; do printf '%b' "$(printf '\\x%02x' $((b)))"; done
}
le16() { bytes $(($1 & 255)) $(($1 >> 8 & 255)); }
le32() { bytes $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
filler() { head -c "$1" < <(yes 'Vexa lobby panel '); } # deterministic sample bytes
zeros() { head -c "$1" /dev/zero; }

# fmt_body TAG CHANNELS RATE BITS BLOCKALIGN: the 16 bytes every fmt chunk starts with
fmt_body() {
    le16 "$1"; le16 "$2"; le32 "$3"; le32 $(($3 * $5)); le16 "$5"; le16 "$4"
}
chunk() { # chunk TAG FILE: a chunk with FILE's bytes, padded to an even length
    local size
    size=$(stat -c %s "$2")
    printf '%s' "$1"; le32 "$size"; cat "$2"
    if ((size & 1)); then bytes 0; fi
}
# riff SELECTOR FILE: the RIFF/WAVE wrapper around FILE's chunks, sizes told truthfully
riff() {
    local size
    size=$(stat -c %s "$2")
    bytes "$1"; printf 'RIFF'; le32 $((size + 4)); printf 'WAVE'; cat "$2"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# pcm NAME SELECTOR TAG CHANNELS RATE BITS DATABYTES [FMT_EXTRA_FILE]
pcm() {
    local name=$1 sel=$2 tag=$3 ch=$4 rate=$5 bits=$6 n=$7 extra=${8:-}
    { fmt_body "$tag" "$ch" "$rate" "$bits" $((ch * bits / 8)); if [ -n "$extra" ]; then cat "$extra"; fi; } >"$tmp/fmt"
    filler "$n" >"$tmp/data"
    { chunk 'fmt ' "$tmp/fmt"; chunk data "$tmp/data"; } >"$tmp/body"
    riff "$sel" "$tmp/body" >"$out/$name"
}

# Every plain encoding, spread over the device formats.
pcm pcm8-mono-11025 0 1 1 11025 8 1200
pcm pcm8-stereo-8000 1 1 2 8000 8 1600
pcm pcm16-stereo-44100 2 1 2 44100 16 4000
pcm pcm24-mono-48000 3 1 1 48000 24 2400
pcm pcm32-stereo-96000 12 1 2 96000 32 4096
bytes 0 0 >"$tmp/cb0" # cbSize 0: what non-PCM fmt chunks carry
pcm float32-mono-22050 5 3 1 22050 32 2048 "$tmp/cb0"
pcm float64-stereo-16000 6 3 2 16000 64 2048 "$tmp/cb0"
pcm alaw-mono-8000 13 6 1 8000 8 800 "$tmp/cb0"
pcm mulaw-stereo-8000 14 7 2 8000 8 800 "$tmp/cb0"

# WAVE_FORMAT_EXTENSIBLE with the PCM sub-format.
{ le16 22; le16 16; le32 3; bytes 1 0 0 0 0 0 0x10 0 0x80 0 0 0xaa 0 0x38 0x9b 0x71; } >"$tmp/ext"
pcm extensible-pcm16-stereo-48000 15 0xfffe 2 48000 16 2000 "$tmp/ext"

# MS ADPCM, mono, two 256-byte blocks of 500 samples, the seven standard coefficient pairs and
# a fact chunk.
{
    fmt_body 2 1 22050 4 256
    le16 32; le16 500; le16 7
    for c in 256 0 512 -256 0 0 192 64 240 0 460 -208 392 -232; do le16 $((c & 0xffff)); done
} >"$tmp/fmt"
le32 1000 >"$tmp/fact"
{ for _ in 1 2; do bytes 0; le16 16; le16 0; le16 0; filler 249; done; } >"$tmp/data"
{ chunk 'fmt ' "$tmp/fmt"; chunk fact "$tmp/fact"; chunk data "$tmp/data"; } >"$tmp/body"
riff 8 "$tmp/body" >"$out/msadpcm-mono-22050"

# IMA ADPCM, stereo, two 512-byte blocks of 505 samples.
{ fmt_body 0x11 2 44100 4 512; le16 2; le16 505; } >"$tmp/fmt"
{ for _ in 1 2; do zeros 8; filler 504; done; } >"$tmp/data"
{ chunk 'fmt ' "$tmp/fmt"; chunk data "$tmp/data"; } >"$tmp/body"
riff 9 "$tmp/body" >"$out/imaadpcm-stereo-44100"

# Chunks a player must walk past: LIST/INFO text and an odd-sized chunk with its pad byte.
fmt_body 1 1 16000 16 2 >"$tmp/fmt"
{ printf 'INFO'; printf 'INAM'; le32 6; printf 'Lobby'; bytes 0; } >"$tmp/list"
printf 'odd' >"$tmp/odd"
filler 1000 >"$tmp/data"
{ chunk 'fmt ' "$tmp/fmt"; chunk LIST "$tmp/list"; chunk junk "$tmp/odd"; chunk data "$tmp/data"; } >"$tmp/body"
riff 10 "$tmp/body" >"$out/list-and-odd-chunk-mono-16000"

# Broken files.
bytes 0 >"$out/empty"
{ bytes 1; printf 'RIFF'; } >"$out/riff-tag-only"
: >"$tmp/none"
fmt_body 1 1 8000 16 2 >"$tmp/fmt"
{ chunk 'fmt ' "$tmp/fmt"; chunk data "$tmp/none"; } >"$tmp/body"
riff 2 "$tmp/body" >"$out/header-only"
head -c -700 "$out/pcm16-stereo-44100" >"$out/truncated-data"
{ bytes 3; printf 'RIFX'; tail -c +6 "$out/pcm8-mono-11025"; } >"$out/wrong-magic"
{ head -c 5 "$out/pcm8-mono-11025"; le32 0xfffffff0; tail -c +10 "$out/pcm8-mono-11025"; } >"$out/absurd-riff-size"
{ head -c 17 "$out/pcm8-mono-11025"; le32 0xffffff00; tail -c +22 "$out/pcm8-mono-11025"; } >"$out/absurd-fmt-size"
{ head -c 41 "$out/pcm8-mono-11025"; le32 0xfffffff0; tail -c +46 "$out/pcm8-mono-11025"; } >"$out/absurd-data-size"
filler 400 >"$tmp/data"
{ chunk data "$tmp/data"; chunk 'fmt ' "$tmp/fmt"; } >"$tmp/body"
riff 4 "$tmp/body" >"$out/data-before-fmt"
pcm six-channels 7 1 6 48000 16 1200
pcm zero-channels 11 1 0 8000 16 800
pcm rate-one-hertz 0 1 1 1 16 800
