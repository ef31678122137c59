#!/usr/bin/env bash
# The panel with its files broken, its sound card gone and its fonts missing: it starts, a
# recorded visit runs exactly as on a sound installation, and each fault is told once on
# standard error, in one line.
# Usage: faults.sh PROGRAM
set -uo pipefail
program=$1
built=$(dirname "$program")
work=$(mktemp -d)
runs=() # the runs still going: a failure ends them before their folder goes
trap 'for pid in "${runs[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# shellcheck source=tests/app/trace_lines.sh
. "$(dirname "$0")/trace_lines.sh"

# A copy of the installed layout: the program, its sound module and prompts beside it, its
# pictures folder.
install_copy() {
  mkdir -p "$1"
  cp "$program" "$built"/vexa-panel-sound.so "$built"/*.wav "$1"/
  cp -r "$built/pictures" "$1/"
}

# The visit: English, two dials (the dial prompt plays twice), into the ringing.
cat >"$work/visit.jsonl" <<'VISIT'
{"t":0,"ev":"Load","el":"frmEntravo"}
{"t":400,"in":"Click","el":"cmdStopScreenSaver(0)"}
{"t":500,"in":"Click","el":"cmdKeypad(1)"}
{"t":550,"in":"Click","el":"cmdKeypad(3)"}
{"t":600,"in":"Click","el":"cmdKeypad(0)"}
{"t":650,"in":"Click","el":"cmdKeypad(1)"}
{"t":900,"in":"Click","el":"cmdHotButton(0)"}
{"t":1200,"in":"Click","el":"cmdCall(6)"}
{"t":5600,"ev":"Timer","el":"tmrRingerTimer"}
VISIT

# run NAME [env...]: replays the visit offscreen in real time with the real player; its exit
# status is the program's (124 when it hung, 128 + N when signal N ended it).
run() {
  local name=$1; shift
  cd "$work/$name" && exec env QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy XDG_CACHE_HOME="$work/cache" "$@" \
    timeout 60 ./vexa-panel --trace --replay "$work/visit.jsonl" >"$work/$name.trace" 2>"$work/$name.err"
}

# finish NAME PID: waits for that run, fails on anything but a clean exit, and keeps what the
# panel did, as comparable() gives it.
finish() {
  local name=$1 pid=$2 status
  wait "$pid"
  status=$?
  local kept=() other
  for other in "${runs[@]}"; do [ "$other" = "$pid" ] || kept+=("$other"); done
  runs=("${kept[@]}")
  if [ $status -ne 0 ]; then
    cat "$work/$name.err" >&2
    if [ $status -eq 124 ]; then
      fail "$name: still running after 60 s"
    elif [ $status -gt 128 ]; then
      fail "$name: crashed, ended by signal $((status - 128)) ($(kill -l $((status - 128)) 2>/dev/null))"
    fi
    fail "$name: exit status $status"
  fi
  comparable "$work/$name.trace" "$work/$name" >"$work/$name.did"
}

# expect_once NAME PATTERN...: each pattern on exactly one line of standard error, and nothing else.
expect_once() {
  local name=$1; shift
  for pattern in "$@"; do
    local n
    n=$(grep -c -- "$pattern" "$work/$name.err")
    [ "$n" -eq 1 ] || { cat "$work/$name.err" >&2; fail "$name: '$pattern' told $n times"; }
  done
  local lines
  lines=$(grep -vc "XDG_RUNTIME_DIR" "$work/$name.err")
  [ "$lines" -eq $# ] || { cat "$work/$name.err" >&2; fail "$name: $lines lines on standard error, expected $#"; }
}

install_copy "$work/sound"
install_copy "$work/files"
rm "$work/files/en-dial.wav" "$work/files/pictures/header.svg"
head -c 60 "$built/ringtone.wav" >"$work/files/ringtone.wav"
echo "not a picture" >"$work/files/pictures/concierge.svg"
install_copy "$work/nothing"
rm -r "$work/nothing/pictures"
fonts=$work/no-fonts.conf
printf '<?xml version="1.0"?>\n<fontconfig><cachedir>%s/fc-cache</cachedir></fontconfig>\n' "$work" >"$fonts"

run sound &
sound=$!
run files &
files=$!
run nothing SDL_AUDIODRIVER=no-such-driver FONTCONFIG_FILE="$fonts" &
nothing=$!
runs=("$sound" "$files" "$nothing")
finish sound $sound
finish files $files
finish nothing $nothing

for name in files nothing; do
  diff -u "$work/sound.did" "$work/$name.did" >&2 || fail "$name: the visit went differently"
done
grep -q '"v":"Ringing"' "$work/sound.did" || fail "the visit did not reach the ringing"
expect_once sound
expect_once files "cannot play .*/en-dial.wav" "cannot play .*/ringtone.wav" "picture .*/header.svg" \
  "picture .*/concierge.svg"
expect_once nothing "pictures folder .* is missing" "no audio device" "font Liberation Sans is not installed" \
  "font DejaVu Sans is not installed"

# The program's own file removed or replaced since it started, as an upgrade does under a running
# panel: the folder of its prompts and pictures is no longer known, and it says so in one line
# and exits, rather than looking for them in some other folder. It is started through a
# descriptor of its file, so that the file can go before it starts.
for change in removed replaced; do
  install_copy "$work/$change"
  (
    exec {file}<"$work/$change/vexa-panel"
    if [ "$change" = removed ]; then
      rm "$work/$change/vexa-panel"
    else
      cp "$work/$change/vexa-panel" "$work/$change/new" && mv "$work/$change/new" "$work/$change/vexa-panel"
    fi
    cd "$work" && QT_QPA_PLATFORM=offscreen timeout 60 "/proc/self/fd/$file" --quit-after-first-frame
  ) 2>"$work/$change.err"
  status=$?
  [ $status -eq 1 ] || { cat "$work/$change.err" >&2; fail "program file $change: exit status $status, expected 1"; }
  expect_once "$change" "cannot tell which folder the program lies in"
done

# A program folder whose name is not UTF-8 ("u\xff"), and beside it one named with U+FFFD in
# that place, holding a sound module that is not one: read lossily, the first folder's name is
# the second's, and the panel would take its prompts, its pictures and its module from there.
# It says in one line that it cannot name its folder, and exits.
odd="$work/u$(printf '\xff')"
lookalike="$work/u$(printf '\xef\xbf\xbd')"
install_copy "$odd"
install_copy "$lookalike"
echo "not a module" >"$lookalike/vexa-panel-sound.so"
(cd "$odd" && exec env QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy timeout 60 ./vexa-panel \
  --replay "$work/visit.jsonl" >/dev/null) 2>"$work/odd.err"
status=$?
[ $status -eq 1 ] || { cat "$work/odd.err" >&2; fail "a folder named u\\xff: exit status $status, expected 1"; }
expect_once odd "cannot tell which folder the program lies in (its file's name $work/u\\\\xff/vexa-panel is not valid UTF-8"

echo "faults: every visit the same; each fault told once; a program whose file is gone, or whose folder has" \
  "a name it cannot read back, stops at once"
