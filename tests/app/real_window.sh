# Sourced by the tests that touch the real panel in a window of their own X server, with
# xdotool, reading its --trace.
#
#   open_window PANEL [OPTION...]
#                       skips (77) without Xvfb or xdotool; makes the work folder $work, removed
#                       on exit with the X server and the panel; starts Xvfb; writes where each
#                       element stands to $work/elements; starts the panel at scale 1 with its
#                       trace in $work/trace (and the OPTIONs), and waits for its window, $wid
#   fail MESSAGE        says what failed, with the trace's last lines, and exits 1
#   within SECONDS CMD  polls CMD every 0.1 s
#   traced TEXT         the trace holds TEXT
#   place NAME FIELD    a field of an element in --list-elements: x, y, width, height
#   click_at X Y        a click at a pixel of the window's inner area
#   touch NAME          a click at the middle of an element, once the panel took it as its click

# shellcheck source=tests/app/xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

xvfb_pid=
panel_pid=
cleanup() {
    [ -n "$panel_pid" ] && kill "$panel_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}

fail() {
    echo "FAILED: $*"
    echo "--- the panel's trace, last lines:"
    tail -n 25 "$work/trace" 2>/dev/null
    echo "--- the panel's messages:"
    cat "$work/panel.log" 2>/dev/null
    exit 1
}

within() {
    local tries=$(($1 * 10))
    shift
    while ((tries-- > 0)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

traced() { grep -qF -- "$1" "$work/trace"; }

# Read once, in open_window: a python start for every look-up takes seconds on a busy machine.
declare -A places=()
place() { echo "${places["$1 $2"]:-}"; }
_read_places() {
    local name x y width height
    while read -r name x y width height; do
        places["$name x"]=$x places["$name y"]=$y places["$name width"]=$width places["$name height"]=$height
    done < <(python3 -c 'import json, sys
for line in open(sys.argv[1]):
    e = json.loads(line)
    print(e["name"], e["x"], e["y"], e["width"], e["height"])' "$work/elements")
}

click_at() {
    timeout 5 xdotool mousemove --window "$wid" "$1" "$2" click 1 || fail "xdotool could not click at $1 $2"
}

_find_window() {
    wid=$(timeout 5 xdotool search --onlyvisible --name '^Vexa Panel Demo$' 2>/dev/null | head -n 1)
    [ -n "$wid" ]
}

open_window() {
    local panel=$1
    shift
    require_xvfb
    command -v xdotool >/dev/null || skip "xdotool is not installed"
    [ -x "$panel" ] || {
        echo "no program at $panel"
        exit 1
    }
    work=${work:-$(mktemp -d)}
    trap cleanup EXIT
    trap 'exit 1' INT TERM HUP
    start_xvfb "$work" || fail "Xvfb did not start"
    # One pixel is 15 twips: the panel at scale 1, no desktop scaling, no sound device.
    export QT_ENABLE_HIGHDPI_SCALING=0 QT_SCALE_FACTOR=1 SDL_AUDIODRIVER=dummy
    QT_QPA_PLATFORM=offscreen "$panel" --list-elements >"$work/elements" 2>/dev/null || fail "--list-elements failed"
    _read_places
    # Bounded by `timeout`, so that nothing outlives the test even if it is killed.
    QT_QPA_PLATFORM=xcb timeout 90 "$panel" --trace "$@" >"$work/trace" 2>"$work/panel.log" &
    panel_pid=$!
    within 30 _find_window || fail "the window \"Vexa Panel Demo\" did not appear"
    # No window manager: the window has no decorations, and its inner area is the whole window.
    eval "$(timeout 5 xdotool getwindowgeometry --shell "$wid")"
    [ "${WIDTH:-}" = 1025 ] && [ "${HEIGHT:-}" = 749 ] || fail "the window is ${WIDTH:-?}x${HEIGHT:-?}, not 1025x749"
}

# Touches the middle of an element and waits until the panel has taken it as a click on it.
touch() {
    local name=$1 x y
    x=$(place "$name" x) && y=$(place "$name" y) && [ -n "$x" ] || fail "no element $name in --list-elements"
    x=$((x + $(place "$name" width) / 2))
    y=$((y + $(place "$name" height) / 2))
    click_at "$x" "$y"
    within 10 traced "\"in\":\"Click\",\"el\":\"$name\"" || fail "the touch at $x $y did not reach $name"
}
