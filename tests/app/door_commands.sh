#!/usr/bin/env bash
# The door's commands as staff and the kiosk's unit run them: `--hash-code` fed from a pipe
# prints a hash line that --check-building takes, and refuses what is not a code;
# `--lock-door FILE` is harmless without a door, refuses a bad file, and says when the output
# does not answer. (The relay's bytes and the lock's timing are tested on the library,
# tests/door.)
# Usage: door_commands.sh PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# run NAME STATUS ARGS...: runs the program (no display to open) with standard input from
# $work/in, expecting STATUS; its output in $work/out and $work/err.
run() {
  local name=$1 want=$2
  shift 2
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 30 "$program" "$@" \
    <"$work/in" >"$work/out" 2>"$work/err"
  local status=$?
  [ $status -eq "$want" ] || { cat "$work/err" >&2; fail "$name: exit status $status, expected $want"; }
}

printf '482916\n' >"$work/in"
run "a code from a pipe" 0 --hash-code
grep -qx 'hash = "\$argon2id\$v=19\$m=8192,t=3,p=1\$[A-Za-z0-9+/]*\$[A-Za-z0-9+/]*"' "$work/out" ||
  fail "--hash-code printed '$(cat "$work/out")'"
[ ! -s "$work/err" ] || fail "--hash-code said '$(cat "$work/err")'"
grep -q 482916 "$work/out" && fail "--hash-code printed the digits"
{
  printf '[door]\noutput = "gpio:gpiochip0:17"\n[[access-code]]\nname = "Cleaning staff"\n'
  cat "$work/out"
} >"$work/building.toml"
: >"$work/in"
run "the hash in a building file" 0 --check-building "$work/building.toml"
grep -q "; door by gpio line, held 5 s, 1 access code$" "$work/out" || fail "check-building printed '$(cat "$work/out")'"

for bad in '123' '123456789' '12a456' '' '١٢٣٤'; do
  printf '%s\n' "$bad" >"$work/in"
  run "the code '$bad'" 2 --hash-code
  [ ! -s "$work/out" ] || fail "--hash-code '$bad' printed '$(cat "$work/out")'"
  [ "$(cat "$work/err")" = "vexa-panel: an access code is 4 to 8 digits, 0 to 9, on one line." ] ||
    fail "--hash-code '$bad' said '$(cat "$work/err")'"
done
: >"$work/in"
run "no input" 2 --hash-code

run "no building file" 0 --lock-door "$work/none.toml"
printf '[[resident]]\nsuite = "1901"\nsurname = "Abrant"\n' >"$work/no-door.toml"
run "no [door]" 0 --lock-door "$work/no-door.toml"
printf '[door]\noutput = "none"\n' >"$work/output-none.toml"
run "output none" 0 --lock-door "$work/output-none.toml"
printf '[door]\noutput = "serial:%s/gone"\nhold = 0\n' "$work" >"$work/bad.toml"
run "a bad file" 2 --lock-door "$work/bad.toml"
grep -qx "$work/bad.toml:3:8: hold must be a whole number from 1 to 60, not 0" "$work/err" ||
  fail "--lock-door on a bad file said '$(cat "$work/err")'"
# A relay whose port is not there (a name in the test's folder: no device is touched).
printf '[door]\noutput = "serial:%s/usb-relay"\n' "$work" >"$work/unplugged.toml"
run "an unplugged relay" 1 --lock-door "$work/unplugged.toml"
grep -q "cannot lock the door at start: cannot open the relay at $work/usb-relay: No such file or directory" \
  "$work/err" || fail "--lock-door with no relay said '$(cat "$work/err")'"
echo "door commands: a code hashed from a pipe, bad codes refused, the door locked or left alone as it should"
