#!/usr/bin/env bash
# `vexa-panel --check-building FILE` checks a building file as staff are told to before putting it
# in place: a good one gives its summary and status 0; a bad one every problem, each in a line of
# its own with its file, line and column, and status 2; one that cannot be read, why, and status 2.
# None opens a window. (What makes a file good or bad is tested on the reader, tests/building.)
# Usage: check_building.sh PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cat >"$work/good.toml" <<'TOML'
[directory]
names = "full"
csv = "residents.csv"

[[resident]]
suite = "1901"
surname = "Abrant"
given = "Lise"

[[resident]]
suite = "1902"
surname = "<b>Émond"
given = "Zoé"
listed = false
TOML
printf '\xef\xbb\xbfsuite;surname;given;listed\r\n1401;Ashby;Nolan;yes\r\n"1501";"Corvo; de";Petra;\r\n' >"$work/residents.csv"
cat >"$work/bad.toml" <<'TOML'
[directory]
concierge = "100"

[[resident]]
suite = "19O1"
surname = "Abrant"

[[resident]]
suite = "1902"
given = "Lise"
TOML

# check NAME FILE STATUS OUT ERR...: runs the check on FILE (with no display to open), expects
# STATUS, standard output OUT exactly, and each ERR pattern on a line of standard error, no more.
check() {
  local name=$1 file=$2 want=$3 out=$4
  shift 4
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 30 "$program" --check-building "$file" \
    >"$work/out" 2>"$work/err"
  local status=$?
  [ $status -eq "$want" ] || { cat "$work/err" >&2; fail "$name: exit status $status, expected $want"; }
  [ "$(cat "$work/out")" = "$out" ] || fail "$name: printed '$(cat "$work/out")', expected '$out'"
  for pattern in "$@"; do
    grep -q -- "$pattern" "$work/err" || { cat "$work/err" >&2; fail "$name: no line like '$pattern'"; }
  done
  [ "$(grep -c . "$work/err")" -eq $# ] || { cat "$work/err" >&2; fail "$name: $(grep -c . "$work/err") lines on standard error, expected $#"; }
}

check "a good file and its CSV" "$work/good.toml" 0 "$work/good.toml: 4 residents, 1 unlisted, concierge 1000"
check "a bad file" "$work/bad.toml" 2 "" \
  "^$work/bad.toml:2:[0-9]*: .*100" "^$work/bad.toml:5:[0-9]*: .*19O1" "^$work/bad.toml:8:[0-9]*: .*surname"
check "no such file" "$work/none.toml" 2 "" "^$work/none.toml: "
mkfifo "$work/fifo.toml"
check "a FIFO" "$work/fifo.toml" 2 "" "^$work/fifo.toml: "
echo "check-building: a good file summed up, a bad one's problems each with its place, unreadable ones refused"
