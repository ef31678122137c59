#!/usr/bin/env bash
# Rows partly scrolled out of view, touched in a real X server: "English", one touch on the
# scroll bar's track below the thumb (VScroll1 -2000), then a touch on the first and the last
# pixel row of every row's name and Call button where they show between the header and the
# search buttons, and one beside each cut edge, where the row does not show. Each touch on a row
# must reach it, each beside it must not; the rows reached are printed, with where. The trace
# must then replay line for line with --replay --fast, and with --replay in the window.
#
# Usage: partly_shown_rows.sh PATH-TO-vexa-panel
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -u

panel=${1:?usage: partly_shown_rows.sh PATH-TO-vexa-panel}
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=tests/app/xvfb.sh
. "$here/xvfb.sh"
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
clicks() { grep -cF -- "\"in\":\"Click\",\"el\":\"$1\"" "$work/trace"; }
inputs() { grep -c '"in":' "$work/trace"; }

start_xvfb "$work" || fail "Xvfb did not start"
QT_QPA_PLATFORM=offscreen QT_ENABLE_HIGHDPI_SCALING=0 "$panel" --list-elements >"$work/elements" 2>/dev/null ||
    fail "--list-elements failed"
export QT_ENABLE_HIGHDPI_SCALING=0 QT_SCALE_FACTOR=1 SDL_AUDIODRIVER=dummy
QT_QPA_PLATFORM=xcb timeout 90 "$panel" --trace >"$work/trace" 2>"$work/panel.log" &
panel_pid=$!

find_window() {
    wid=$(timeout 5 xdotool search --onlyvisible --name '^Vexa Panel Demo$' 2>/dev/null | head -n 1)
    [ -n "$wid" ]
}
within 30 find_window || fail "the window \"Vexa Panel Demo\" did not appear"

# A field of an element in --list-elements: place NAME FIELD.
place() {
    python3 -c 'import json, sys
for line in open(sys.argv[1]):
    e = json.loads(line)
    if e["name"] == sys.argv[2]:
        print(e[sys.argv[3]])' "$work/elements" "$1" "$2"
}

click_at() {
    timeout 5 xdotool mousemove --window "$wid" "$1" "$2" click 1 || fail "xdotool could not click at $1 $2"
}

# The middle of "English", then the scroll bar's track just above its lower arrow.
before=$(clicks "cmdStopScreenSaver(0)")
click_at $(($(place "cmdStopScreenSaver(0)" x) + 50)) $(($(place "cmdStopScreenSaver(0)" y) + 50))
within 10 eval '[ "$(clicks "cmdStopScreenSaver(0)")" -gt "$before" ]' || fail "\"English\" was not reached"
bar_x=$(($(place VScroll1 x) + $(place VScroll1 width) / 2))
bar_bottom=$(($(place VScroll1 y) + $(place VScroll1 height)))
click_at "$bar_x" $((bar_bottom - 2 * $(place VScroll1 width)))
within 10 traced '"in":"Value","el":"VScroll1","v":-2000' || fail "the track below the thumb did not scroll to -2000"
within 10 traced '"set":"fraDirectory.Top","v":-2000' || fail "fraDirectory did not move to -2000"

# Where rows can show: below the header band, above the search buttons (pixels of the window).
open_top=$(($(place picHeader y) + $(place picHeader height)))
open_bottom=$(($(place fraSearch y) - 1))
shift_px=$(python3 -c 'print(round(-2000 / 15))')

echo "at VScroll1 = -2000, fraDirectory.Top = -2000 ($shift_px px), rows show on pixel rows $open_top to $open_bottom:"
for row in $(seq 0 11); do
    top=$(($(place "lblName($row)" y) + shift_px))
    bottom=$((top + $(place "lblName($row)" height) - 1))
    first=$((top > open_top ? top : open_top))
    last=$((bottom < open_bottom ? bottom : open_bottom))
    caption=$(grep -o "\"set\":\"lblName($row).Caption\",\"v\":\"[^\"]*\"" "$work/trace" | tail -n 1 | sed 's/.*"v":" //; s/"$//')
    if ((first > last)); then
        echo "  row $row ($caption): out of view (pixel rows $top to $bottom)"
        continue
    fi
    how="whole"
    ((first > top)) && how="its lower $((last - first + 1)) px"
    ((last < bottom)) && how="its upper $((last - first + 1)) px"
    echo "  row $row ($caption): reached on pixel rows $first to $last, $how"
    for element in "lblName($row)" "cmdCall($row)"; do
        x=$(($(place "$element" x) + $(place "$element" width) / 2))
        for y in "$first" "$last"; do
            before=$(clicks "$element")
            click_at "$x" "$y"
            within 10 eval '[ "$(clicks "$element")" -gt "$before" ]' || fail "a touch at $x $y did not reach $element"
        done
        # One pixel beyond a cut edge the row does not show: nothing is pressed there.
        for y in $((first > top ? first - 1 : -1)) $((last < bottom ? last + 1 : -1)); do
            ((y < 0)) && continue
            before=$(inputs)
            click_at "$x" "$y"
            sleep 0.5
            [ "$(inputs)" = "$before" ] || fail "a touch at $x $y, beside $element, gave $(tail -n 3 "$work/trace")"
        done
    done
done

# The recording ends here; both replays must write it again, line for line.
sleep 1
kill "$panel_pid" 2>/dev/null
wait "$panel_pid" 2>/dev/null
panel_pid=
grep -q . "$work/trace" || fail "no trace"
grep '}$' "$work/trace" >"$work/recording" # whole lines only

# Without times, and without the clock's ticks and texts: those follow the wall clock, and a tick
# that a busy machine ran late stands after an input in the recording but at its own time in a
# replay.
comparable() {
    python3 -c 'import json, sys
for line in open(sys.argv[1]):
    try:
        e = json.loads(line)
    except ValueError:
        continue
    if e.get("set") == "lblSystemTime.Caption" or e.get("el") == "tmrSystemTimer":
        continue
    e.pop("t", None)
    print(json.dumps(e, sort_keys=True, ensure_ascii=False))' "$1"
}
comparable "$work/recording" >"$work/want"

QT_QPA_PLATFORM=offscreen timeout 60 "$panel" --replay "$work/recording" --fast >"$work/fast" 2>"$work/fast.log" ||
    fail "--replay --fast failed: $(cat "$work/fast.log")"
comparable "$work/fast" >"$work/fast.got"
diff "$work/want" "$work/fast.got" >"$work/fast.diff" || fail "--replay --fast differs: $(head -n 20 "$work/fast.diff")"

QT_QPA_PLATFORM=xcb timeout 80 "$panel" --replay "$work/recording" --trace >"$work/live" 2>"$work/live.log" ||
    fail "--replay failed: $(cat "$work/live.log")"
comparable "$work/live" >"$work/live.got"
diff "$work/want" "$work/live.got" >"$work/live.diff" || fail "--replay differs: $(head -n 20 "$work/live.diff")"

echo "passed: $(grep -c '"in":' "$work/recording") inputs replayed line for line, fast and in the window"
exit 0
