#!/usr/bin/env bash
# Rows partly scrolled out of view, touched in a real X server: "English", one touch on the
# scroll bar's track below the thumb (VScroll1 -2000), then a touch on every row's name and Call
# button where they show between the header and the search buttons: the middle of a whole row,
# the first and the last pixel row of a cut one, and one beside each cut edge, where the row
# does not show, followed by one on the status line. Each touch on a row must reach it, each
# beside it must not, which shows once the status line's touch is in the trace; the rows reached
# are printed, with where. The trace must then replay line for line with --replay --fast, and
# with --replay in the window.
#
# Usage: partly_shown_rows.sh PATH-TO-vexa-panel
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -u

panel=${1:?usage: partly_shown_rows.sh PATH-TO-vexa-panel}
# shellcheck source=tests/app/real_window.sh
. "$(dirname "$0")/real_window.sh"
# shellcheck source=tests/app/trace_lines.sh
. "$(dirname "$0")/trace_lines.sh"
open_window "$panel"

clicks() { grep -cF -- "\"in\":\"Click\",\"el\":\"$1\"" "$work/trace"; }
inputs() { grep -c '"in":' "$work/trace"; }

# A click at X Y that must reach ELEMENT: press_at X Y ELEMENT.
press_at() {
    local element=$3 before
    before=$(clicks "$element")
    click_at "$1" "$2"
    within 10 eval '[ "$(clicks "$element")" -gt "$before" ]' || fail "a touch at $1 $2 did not reach $element"
}

# A touch on the status line, which does nothing but write its input line. The panel handles
# touches in the order they come, so once this one's line is in the trace, nothing from an earlier
# touch can still be on its way.
status_x=$(($(place lblStatus x) + $(place lblStatus width) / 2))
status_y=$(($(place lblStatus y) + $(place lblStatus height) / 2))
settle() { press_at "$status_x" "$status_y" lblStatus; }

# The middle of "English", then the scroll bar's track just above its lower arrow.
press_at $(($(place "cmdStopScreenSaver(0)" x) + $(place "cmdStopScreenSaver(0)" width) / 2)) \
    $(($(place "cmdStopScreenSaver(0)" y) + $(place "cmdStopScreenSaver(0)" height) / 2)) "cmdStopScreenSaver(0)"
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
        if [ "$how" = whole ]; then
            press_at "$x" $(((first + last) / 2)) "$element"
        else
            press_at "$x" "$first" "$element"
            press_at "$x" "$last" "$element"
        fi
        # One pixel beyond a cut edge the row does not show: nothing is pressed there.
        for y in $((first > top ? first - 1 : -1)) $((last < bottom ? last + 1 : -1)); do
            ((y < 0)) && continue
            before=$(inputs)
            click_at "$x" "$y"
            settle
            [ "$(inputs)" = $((before + 1)) ] || fail "a touch at $x $y, beside $element, gave $(tail -n 3 "$work/trace")"
        done
    done
done

# The recording ends here, with everything the touches did written; both replays must write it
# again, line for line.
settle
kill "$panel_pid" 2>/dev/null
wait "$panel_pid" 2>/dev/null
panel_pid=
grep -q . "$work/trace" || fail "no trace"
grep '}$' "$work/trace" >"$work/recording" # whole lines only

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
