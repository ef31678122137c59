#!/usr/bin/env bash
# What the lobby screen must show, drawn on this machine: the panel given as PROGRAM, started with
# --kiosk on an X server of a WIDTHxHEIGHT screen, captured at its welcome screen
# (FOLDER/welcome.ppm) and after a tap in the middle of ELEMENT (FOLDER/after-tap.ppm). Writes
# where it tapped, "X Y", to FOLDER/tap, and where every element stands to FOLDER/elements.
#   reference.sh PROGRAM WIDTH HEIGHT ELEMENT FOLDER
set -euo pipefail
program=$1 width=$2 height=$3 element=$4 folder=$5
here=$(dirname "$0")
# shellcheck source=../../tests/app/xvfb.sh
source "$here/../../tests/app/xvfb.sh"
require_xvfb

work=$(mktemp -d)
panel_pid=""
stop() {
    [ -z "$panel_pid" ] || kill "$panel_pid" 2>/dev/null || true
    [ -z "${xvfb_pid:-}" ] || kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap stop EXIT

xvfb_screen="${width}x${height}x24" start_xvfb "$work"
# Where the kiosk puts the element on this screen, from the panel itself.
"$program" --kiosk --list-elements >"$folder/elements"
place=$(grep -F "\"name\":\"$element\"" "$folder/elements") ||
    { echo "reference: the panel lists no $element" >&2; exit 1; }
field() { grep -o "\"$1\":[0-9]*" <<<"$place" | cut -d: -f2; }
x=$(($(field x) + $(field width) / 2))
y=$(($(field y) + $(field height) / 2))
echo "$x $y" >"$folder/tap"
SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb "$program" --kiosk >"$work/panel.log" 2>&1 &
panel_pid=$!
# Time for the first frame, and for the tap's answer, on a machine as busy as the check's.
sleep 3
import -window root -depth 8 "$folder/welcome.ppm"
xdotool mousemove "$x" "$y" click 1
sleep 2
import -window root -depth 8 "$folder/after-tap.ppm"
kill -0 "$panel_pid" || { echo "reference: the panel stopped: $(cat "$work/panel.log")" >&2; exit 1; }
