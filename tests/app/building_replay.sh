#!/usr/bin/env bash
# The real program with a building file: its trace names the building's directory first and shows
# its residents; a recording made with it replays with the same file, and is refused, in one line
# and status 2, with none or another; a file that cannot be read leaves the concierge alone.
# Usage: building_replay.sh PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy

printf '[[resident]]\nsuite = "1401"\nsurname = "Ashby"\n\n[[resident]]\nsuite = "2202"\nsurname = "Zola"\n' \
  >"$work/building.toml"
printf '[[resident]]\nsuite = "1401"\nsurname = "Ashby"\n' >"$work/other.toml"

"$program" --building "$work/building.toml" --trace --quit-after-first-frame >"$work/start.trace" 2>"$work/err" ||
  fail "the panel did not start with a building file: $(cat "$work/err")"
head -n 1 "$work/start.trace" | grep -q '"in":"Directory","el":"fraDirectory","v":"[0-9a-f]\{16\}"' ||
  fail "the trace does not begin with the directory: $(head -n 1 "$work/start.trace")"
grep -q '"set":"lblName(1).Caption","v":" 2202 Zola"' "$work/start.trace" || fail "the second resident is not on row 1"
grep -q '"set":"lblName(2).Visible","v":false' "$work/start.trace" || fail "row 2 is not hidden"

# The start, then English and the first row's Call button.
t=$(tail -n 1 "$work/start.trace" | sed -E 's/^\{"t":([0-9]+).*/\1/')
{ cat "$work/start.trace"
  echo "{\"t\":$((t + 100)),\"in\":\"Click\",\"el\":\"cmdStopScreenSaver(0)\"}"
  echo "{\"t\":$((t + 200)),\"in\":\"Click\",\"el\":\"cmdCall(0)\"}"; } >"$work/visit.trace"

"$program" --building "$work/building.toml" --replay "$work/visit.trace" --fast >"$work/replayed" 2>"$work/err" ||
  fail "the same building's replay failed: $(cat "$work/err")"
grep -q '"set":"txtSuiteCode.Text","v":"1401"' "$work/replayed" || fail "the replay did not dial 1401"

for case in none other; do
  args=()
  [ "$case" = other ] && args=(--building "$work/other.toml")
  "$program" "${args[@]}" --replay "$work/visit.trace" --fast >/dev/null 2>"$work/err"
  status=$?
  [ "$status" -eq 2 ] || fail "a replay with $case building gave status $status"
  grep -q 'line 1: the recording was made with the building directory [0-9a-f]\{16\}, and this panel shows' "$work/err" ||
    fail "a replay with $case building said: $(cat "$work/err")"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "more than one line for $case building: $(cat "$work/err")"
done

# A demonstration's recording is refused by a panel with a building.
printf '{"t":0,"in":"Click","el":"cmdStopScreenSaver(0)"}\n' >"$work/demo.trace"
"$program" --building "$work/building.toml" --replay "$work/demo.trace" --fast >/dev/null 2>"$work/err"
[ $? -eq 2 ] && grep -q "made with the demonstration's directory" "$work/err" ||
  fail "a demonstration's recording was not refused: $(cat "$work/err")"

# A file that cannot be read: the panel starts, says so, and shows no resident.
"$program" --building "$work/missing.toml" --trace --quit-after-first-frame >"$work/start.trace" 2>"$work/err" ||
  fail "the panel did not start with a missing building file"
grep -q 'missing.toml has problems: no resident is shown, and the concierge alone is called' "$work/err" ||
  fail "a missing building file was not said: $(cat "$work/err")"
grep -q '"set":"lblName(0).Visible","v":false' "$work/start.trace" || fail "a row is shown without a building"

"$program" --building "" >/dev/null 2>"$work/err"
[ $? -eq 2 ] && grep -q -- '--building needs the name of a building file' "$work/err" || fail "an empty --building"
echo "building_replay: ok"
