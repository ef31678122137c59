#!/usr/bin/env bash
# A visitor at the real panel, in a real X server: "English" on the screensaver, "Search By
# Name", "F", then the Call button of row 1 (Folland, 1301). The panel's --trace on standard
# output must then show the dial: the code, "Dialing..." and the dial prompt.
#
# Usage: letter_search_call.sh PATH-TO-vexa-panel
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -u

panel=${1:?usage: letter_search_call.sh PATH-TO-vexa-panel}

skip() {
    echo "skipped: $*"
    exit 77
}
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
command -v xdotool >/dev/null || skip "xdotool is not installed"
command -v timeout >/dev/null || skip "timeout is not installed"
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

# Xvfb picks a free display itself and writes its number once it accepts clients. Both
# programs are bounded by `timeout`, so that nothing outlives the test even if it is killed.
timeout 120 Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
within 15 test -s "$work/display" || {
    cat "$work/xvfb.log"
    fail "Xvfb did not start"
}
export DISPLAY=":$(head -n 1 "$work/display")"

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

# Touches the middle of an element, given in twips from the window's top-left corner, and
# waits until the panel has taken it as a click on that element.
touch() {
    local name=$1 x=$(($2 / 15)) y=$(($3 / 15))
    timeout 5 xdotool mousemove --window "$wid" "$x" "$y" click 1 || fail "xdotool could not click at $x,$y"
    within 10 traced "\"in\":\"Click\",\"el\":\"$name\"" || fail "the touch at $x,$y did not reach $name"
}

# The screensaver (1740, 1140; a 1-pixel border) and its "English" button (720, 4500, 3255 x 1515).
touch "cmdStopScreenSaver(0)" $((1740 + 15 + 720 + 3255 / 2)) $((1140 + 15 + 4500 + 1515 / 2))
# fraSearch (1740, 8640) and "Search By Name" in it (3780, 180, 4485 x 705).
touch "cmdSearchByName" $((1740 + 3780 + 4485 / 2)) $((8640 + 180 + 705 / 2))
# The letter pane (10260, 2640); "F" is letter 5: column 2, row 1 (2160, 2640, 945 x 495).
touch "cmdSearchAlpha(5)" $((10260 + 2160 + 945 / 2)) $((2640 + 2640 + 495 / 2))
traced '"set":"lblName(1).Caption","v":" 1301 Folland, Vera"' || fail "row 1 does not show Folland after \"F\""
# The directory (1740, 2580), its rows' frame (60, and Top 120 after a search with the bar at
# the top) and row 1's Call button (6540, 925, 765 x 675).
touch "cmdCall(1)" $((1740 + 60 + 6540 + 765 / 2)) $((2580 + 120 + 925 + 675 / 2))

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
