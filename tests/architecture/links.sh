#!/usr/bin/env bash
# What the program and its sound module are linked with, read off the built files: the program
# needs no SDL (the module brings it, after the first frame), and the module needs neither Qt's
# GUI nor its widgets and exports no function of the panel's but its entry point.
# Usage: links.sh PROGRAM MODULE
set -euo pipefail
program=$1 module=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

needed() { readelf -dW "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\].*/\1/p'; }
program_needs=$(needed "$program")
module_needs=$(needed "$module")
grep -q 'libQt6Core' <<<"$program_needs" || fail "readelf read no libraries off $program"
! grep -qi 'sdl' <<<"$program_needs" || fail "$program needs SDL:"$'\n'"$program_needs"
! grep -qE 'libQt6(Gui|Widgets|Svg)' <<<"$module_needs" || fail "$module needs Qt's GUI:"$'\n'"$module_needs"

# Functions only: the weak copies of standard templates a module cannot help exporting are no
# part of the panel's.
exported=$(nm -D --defined-only "$module" | awk '$2 == "T" { print $3 }' | grep -vx -e _init -e _fini || true)
[ "$(grep -c . <<<"$exported")" -eq 1 ] && grep -qx 'vexa_sound_open_player_[0-9]*' <<<"$exported" ||
  fail "$module exports more than its entry point:"$'\n'"$exported"
own=$(nm -DC --defined-only "$module" | grep -E '^[0-9a-f]+ [A-Za-z] vexa::' || true)
[ -z "$own" ] || fail "$module exports the panel's own code:"$'\n'"$own"

echo "links: the program needs no SDL; the module needs no Qt GUI and exports only $exported"
