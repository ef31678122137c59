#!/usr/bin/env bash
# A visitor at the real panel, in a real X server: "English" on the screensaver, "Search By
# Name", "F", then the Call button of row 1 (Folland, 1301). The panel's --trace on standard
# output must then show the dial: the code, "Dialing..." and the dial prompt.
#
# Usage: letter_search_call.sh PATH-TO-vexa-panel
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -u

panel=${1:?usage: letter_search_call.sh PATH-TO-vexa-panel}

# shellcheck source=tests/app/xvfb.sh
. "$(dirname "$0")/xvfb.sh"
require_xvfb
command -v xdotool >/dev/null || skip "xdotool is not installed"
[ -x "$panel" ] || {
    echo "no program at $panel"
    exit 1
}

work=$(mktemp -d)
xvfb_pid=
panel_pid=
cleanup() {
    [ -n "$panel_pid" ] && kill "$panel_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAILED: $*"
    echo "--- the panel's trace, last lines:"
    tail -n 25 "$work/trace" 2>/dev/null
    echo "--- the panel's messages:"
    cat "$work/panel.log" 2>/dev/null
    exit 1
}

# Polls `test` (a command) every 0.1 s for at most `seconds`.
within() {
    local seconds=$1
    shift
    local tries=$((seconds * 10))
    while ((tries-- > 0)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

traced() { grep -qF -- "$1" "$work/trace"; }

# Both programs are bounded by `timeout`, so that nothing outlives the test even if it is killed.
start_xvfb "$work" || fail "Xvfb did not start"

# Where each element stands, as the program itself places it (one JSON object a line).
QT_QPA_PLATFORM=offscreen QT_ENABLE_HIGHDPI_SCALING=0 "$panel" --list-elements >"$work/elements" 2>/dev/null ||
    fail "--list-elements failed"

# One pixel is 15 twips: the panel at scale 1, no desktop scaling, no sound device.
QT_QPA_PLATFORM=xcb QT_ENABLE_HIGHDPI_SCALING=0 QT_SCALE_FACTOR=1 SDL_AUDIODRIVER=dummy \
    timeout 90 "$panel" --trace >"$work/trace" 2>"$work/panel.log" &
panel_pid=$!

find_window() {
    wid=$(timeout 5 xdotool search --onlyvisible --name '^Vexa Panel Demo$' 2>/dev/null | head -n 1)
    [ -n "$wid" ]
}
within 30 find_window || fail "the window \"Vexa Panel Demo\" did not appear"

# No window manager: the window has no decorations, and its inner area is the whole window.
eval "$(timeout 5 xdotool getwindowgeometry --shell "$wid")"
[ "${WIDTH:-}" = 1025 ] && [ "${HEIGHT:-}" = 749 ] || fail "the window is ${WIDTH:-?}x${HEIGHT:-?}, not 1025x749"

# The middle of an element, in pixels from the window's inner top-left corner: "X Y".
middle() {
    python3 -c 'import json, sys
for line in open(sys.argv[1]):
    e = json.loads(line)
    if e["name"] == sys.argv[2]:
        print(e["x"] + e["width"] // 2, e["y"] + e["height"] // 2)' "$work/elements" "$1"
}

# Touches the middle of an element and waits until the panel has taken it as a click on it.
touch() {
    local name=$1 at
    at=$(middle "$name")
    [ -n "$at" ] || fail "no element $name in --list-elements"
    # shellcheck disable=SC2086 # "X Y": two words
    timeout 5 xdotool mousemove --window "$wid" $at click 1 || fail "xdotool could not click at $at"
    within 10 traced "\"in\":\"Click\",\"el\":\"$name\"" || fail "the touch at $at did not reach $name"
}

touch "cmdStopScreenSaver(0)"
touch "cmdSearchByName"
touch "cmdSearchAlpha(5)" # "F"
traced '"set":"lblName(1).Caption","v":" 1301 Folland, Vera"' || fail "row 1 does not show Folland after \"F\""
# After a search the rows stand a few pixels lower than at start, still well inside the button.
touch "cmdCall(1)"

# After the touch on row 1's Call button: the code, the status line, the prompt, in this order.
dial_order() {
    sed -n '/"in":"Click","el":"cmdCall(1)"/,$p' "$work/trace" | awk '
        /"set":"txtSuiteCode.Text","v":"1301"/ && step == 0 { step = 1 }
        /"set":"lblStatus.Caption","v":"Dialing..."/ && step == 1 { step = 2 }
        /"prompt":"\\\\en-dial.wav"/ && step == 2 { step = 3 }
        END { exit step == 3 ? 0 : 1 }'
}
within 10 dial_order || fail "no 1301, \"Dialing...\" and \\en-dial.wav after the Call button"

echo "passed: row 1 after \"F\" dialled 1301: \"Dialing...\" and \\en-dial.wav"
exit 0
