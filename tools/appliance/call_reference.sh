#!/usr/bin/env bash
# What the lobby screen must show during a real call, drawn on this machine: the panel given as
# PROGRAM, with the building file BUILDING, replays in its kiosk window, on an X server of a
# WIDTHxHEIGHT screen, the inputs a call through the kiosk gives (English, the first row's Call,
# the call's events), and is captured as each stage shows: FOLDER/connected.ppm, then
# FOLDER/granted.ppm (the resident's door key, the door opened), then FOLDER/failed.ppm (a second
# call, whose agent went away). No call is placed: the panel's link looks for an agent where there
# is none. BUILDING names no door, which the first start would drive.
#   call_reference.sh PROGRAM WIDTH HEIGHT BUILDING FOLDER
set -euo pipefail
program=$1 width=$2 height=$3 building=$4 folder=$5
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
export SDL_AUDIODRIVER=dummy

# The recording: the panel's start with this building (its directory first), then the visit.
QT_QPA_PLATFORM=offscreen "$program" --building "$building" --call-socket "$work/no-agent" --trace \
    --quit-after-first-frame >"$work/start.trace"
t=$(tail -n 1 "$work/start.trace" | sed -E 's/^\{"t":([0-9]+).*/\1/')
{
    cat "$work/start.trace"
    while read -r at kind element value; do
        echo "{\"t\":$((t + at)),\"in\":\"$kind\",\"el\":\"$element\"${value:+,\"v\":\"$value\"}}"
    done <<'VISIT'
1000 Click cmdStopScreenSaver(0)
3000 Click cmdCall(0)
3200 Call lblStatus dialing
3400 Call lblStatus ringing
3600 Call lblStatus answered
12000 Call lblStatus door-key
12000 Access txtSuiteCode opened
16000 Call lblStatus ended hung-up-here
24000 Click cmdCall(0)
24200 Call lblStatus dialing
24600 Call lblStatus answered
26000 Call lblStatus ended agent-gone
34000 Call lblStatus dialing
VISIT
} >"$work/visit.trace"

xvfb_screen="${width}x${height}x24" start_xvfb "$work"
started=$SECONDS
QT_QPA_PLATFORM=xcb "$program" --kiosk --building "$building" --call-socket "$work/no-agent" \
    --replay "$work/visit.trace" >"$work/panel.log" 2>&1 &
panel_pid=$!
# Each capture in the middle of its stage's seconds, which a second's late start does not leave.
for capture in "8 connected" "14 granted" "28 failed"; do
    read -r at name <<<"$capture"
    sleep $((at - (SECONDS - started)))
    import -window root -depth 8 "$folder/$name.ppm"
done
kill -0 "$panel_pid" || { echo "call_reference: the panel stopped: $(cat "$work/panel.log")" >&2; exit 1; }
