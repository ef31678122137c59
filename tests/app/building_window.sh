#!/usr/bin/env bash
# A building of COUNT residents in the real panel, in a real X server, touched with xdotool: the
# list sorted, the scroll bar's arrow moving it a row and its track a page, a letter search
# showing that letter's residents, and a Call button dialling the resident its row shows.
#
# Usage: building_window.sh PATH-TO-vexa-panel COUNT
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -u

panel=${1:?usage: building_window.sh PATH-TO-vexa-panel COUNT}
count=${2:?usage: building_window.sh PATH-TO-vexa-panel COUNT}

# shellcheck source=tests/app/real_window.sh
. "$(dirname "$0")/real_window.sh"
require_xvfb
command -v xdotool >/dev/null || skip "xdotool is not installed"
work=$(mktemp -d)
trap cleanup EXIT

# Surnames that begin with each letter in turn, written in no order; the list as the panel must
# sort it ("Aname00000, G0", "Aname00026, G26", ...), one caption a line.
python3 - "$work" "$count" <<'PY'
import random, sys
work, count = sys.argv[1], int(sys.argv[2])
rows = [(str(2000 + i % 7000), "%sname%05d" % (chr(65 + i % 26), i), "G%d" % i) for i in range(count)]
shuffled = rows[:]
random.Random(7).shuffle(shuffled)
with open(work + "/residents.csv", "w", encoding="utf-8") as f:
    f.write("suite;surname;given;listed\r\n")
    for suite, surname, given in shuffled:
        f.write("%s;%s;%s;yes\r\n" % (suite, surname, given))
with open(work + "/building.toml", "w") as f:
    f.write('[directory]\ncsv = "residents.csv"\n')
with open(work + "/sorted", "w", encoding="utf-8") as f:
    for suite, surname, given in sorted(rows, key=lambda r: r[1]):
        f.write(" %s %s, %s\n" % (suite, surname, given))
PY

open_window "$panel" --building "$work/building.toml"

# The caption the trace last gave a row.
row() { grep -F "\"set\":\"lblName($1).Caption\"" "$work/trace" | tail -n 1 | sed -E 's/.*"v":"(.*)"\}$/\1/'; }
# The resident at a place in the sorted list, from 1.
resident() { sed -n "${1}p" "$work/sorted"; }
inputs() { grep -c '"in":"Value","el":"VScroll1"' "$work/trace"; }
# A click on the scroll bar at a height within it, and the value it took.
click_bar() {
    local before
    before=$(inputs)
    click_at $(($(place VScroll1 x) + $(place VScroll1 width) / 2)) $(($(place VScroll1 y) + $1))
    within 10 eval '[ "$(inputs)" -gt "$before" ]' || fail "the click on the bar at $1 moved nothing"
}

touch "cmdStopScreenSaver(0)"
within 10 eval '[ "$(row 0)" = "$(resident 1)" ]' || fail "row 0 shows '$(row 0)', not '$(resident 1)'"
[ "$(row 7)" = "$(resident 8)" ] || fail "row 7 shows '$(row 7)', not '$(resident 8)'"

bar_height=$(place VScroll1 height)
click_bar $((bar_height - 5)) # the arrow at the foot: one row
within 10 eval '[ "$(row 0)" = "$(resident 2)" ]' || fail "after the arrow row 0 shows '$(row 0)'"
click_bar $((bar_height - 40)) # the track below the thumb: a page of seven rows
within 10 eval '[ "$(row 0)" = "$(resident 9)" ]' || fail "after the track row 0 shows '$(row 0)'"

touch "cmdCall(2)"
code=$(resident 11 | cut -c2-5)
within 10 traced "\"set\":\"txtSuiteCode.Text\",\"v\":\"$code\"" || fail "row 2's Call did not dial $code"
within 10 traced '"set":"lblStatus.Caption","v":"Dialing..."' || fail "no \"Dialing...\""
touch cmdCancel

touch cmdSearchByName
touch "cmdSearchAlpha(2)" # "C"
first_c=$(grep -m 1 '^ [0-9]* C' "$work/sorted")
within 10 eval '[ "$(row 0)" = "$first_c" ]' || fail "after \"C\" row 0 shows '$(row 0)', not '$first_c'"
echo "passed: $count residents sorted, scrolled a row and a page, called, and searched by \"C\""
exit 0
