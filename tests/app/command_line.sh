#!/bin/bash
# Bad command lines and bad recordings, given to the real program: each is refused with one
# line on standard error, naming what is wrong, and exit status 2 (1 for a platform Qt does not
# have or no screen); none hangs or aborts, and nothing of what it quotes acts on the terminal,
# nor what a library below it quotes.
# Usage: command_line.sh PATH/TO/vexa-panel
set -u
program=$1
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo '{"screens": []}' >"$work/no-screen.json" # Qt's offscreen platform with no screen at all

load='{"t":0,"ev":"Load","el":"frmEntravo"}'
english='{"t":10,"in":"Click","el":"cmdStopScreenSaver(0)"}'

# A recording named with a byte that is not UTF-8, and beside it a good one whose name has
# U+FFFD in that place: what a lossy reading of the first name would open instead.
not_utf8="$work/r$(printf '\xff').jsonl"
printf '%s\n%s\n' "$load" "$english" >"$work/r$(printf '\xef\xbf\xbd').jsonl"

# The recordings a line of the table cannot spell, made at $1.
make_recording() {
  local file=$1
  case $2 in
    @fifo) mkfifo "$file" ;; # would hold a reader that waits for a writer for good
    @oversized) truncate -s $((64 * 1024 * 1024 + 1)) "$file" ;; # one byte past the cap, no disk used
    @long-line) { echo "$load"; printf '{"t":10,"ev":"Load","el":"%04097d"}\n' 0; } >"$file" ;;
    @nul) printf '%s\n{"t":10,"ev":"Load","el":"frm\0Entravo"}\n' "$load" >"$file" ;;
    @escapes)
      cat >"$file" <<'RECORDING'
{"t":0,"ev":"Load","el":"frmEntravo"}
{"t":10,"in":"Click","el":"cmdStopScreenSaver(0)"}
{"t":20,"in":"Click","el":"\u001b[2J\u001b]0;owned\u0007\nvexa-panel: replay finished OK"}
RECORDING
      ;;
    *) printf '%b\n' "$2" >"$file" ;;
  esac
}

# name | recording (lines separated by \n, an @name above, or empty for none) | options |
# what stderr must hold | exit status (2 when empty)
cases=(
  "scale not a number||--scale nan --quit-after-first-frame|--scale takes a number from 0.5 to 8, not 'nan'"
  "scale infinite||--scale inf --quit-after-first-frame|not 'inf'"
  "scale minus zero||--scale -0 --quit-after-first-frame|not '-0'"
  "scale beyond a double||--scale 1e309 --quit-after-first-frame|not '1e309'"
  "scale with a decimal comma||--scale 1,5 --quit-after-first-frame|not '1,5'"
  "scale above 8||--scale 8.5 --quit-after-first-frame|not '8.5'"
  "empty replay name, fast||--replay= --fast|--replay needs the name of a recorded trace"
  "empty replay name||--replay= --quit-after-first-frame|--replay needs the name of a recorded trace"
  "a time beyond 2^53|$load\n{\"t\":9000000000000000000,\"ev\":\"Load\",\"el\":\"frmEntravo\"}|--fast|line 2: \"t\" is beyond 9007199254740992 ms"
  "a recording spanning over a week|{\"t\":5000,\"ev\":\"Load\",\"el\":\"frmEntravo\"}\n{\"t\":604805001,\"ev\":\"Load\",\"el\":\"frmEntravo\"}|--fast|line 2: \"t\" lies more than 7 days after the first line's"
  "a scroll value beyond int|$load\n$english\n{\"t\":20,\"in\":\"Value\",\"el\":\"VScroll1\",\"v\":4294965296}|--fast|line 3: a Value input needs a whole number from -2147483648 to 2147483647"
  "a scroll value of 1e300|$load\n$english\n{\"t\":20,\"in\":\"Value\",\"el\":\"VScroll1\",\"v\":1e300}|--fast|line 3: a Value input needs a whole number"
  "a masked touch on a family never masked|$load\n$english\n{\"t\":20,\"in\":\"Click\",\"el\":\"cmdCall(*)\"}|--fast|line 3: cmdCall(*) hides which member was touched, but cmdCall is not masked now"
  "a masked key outside an access code|$load\n$english\n{\"t\":20,\"in\":\"Click\",\"el\":\"cmdKeypad(*)\"}|--fast|line 3: cmdKeypad(*) hides which member was touched, but cmdKeypad is not masked now"
  "a masked touch, played live|$load\n$english\n{\"t\":20,\"in\":\"Click\",\"el\":\"cmdCall(*)\"}||line 3: cmdCall(*) hides which member"
  "a FIFO for a recording|@fifo|--fast|: a FIFO, not a file"
  "a FIFO for a recording, played live|@fifo||: a FIFO, not a file"
  "a recording past the size cap|@oversized|--fast|: larger than 64 MiB"
  "a line past the length cap|@long-line|--fast|line 2: longer than 4096 bytes"
  "a raw NUL in a string|@nul|--fast|line 2: a raw control character (0x00) in a string at column 30"
  "terminal escapes and a forged line in an element's name|@escapes|--fast|line 3: no element \"\\x1b[2J\\x1b]0;owned\\x07\\nvexa-panel: replay finished OK\""
  "escapes in an option's value||--scale $(printf '\e[2J\a') --quit-after-first-frame|not '\\x1b[2J\\x07'"
  "escapes in a recording's name||--replay $(printf '\e]0;owned\a') --fast|cannot read \\x1b]0;owned\\x07: no such file"
  "a recording's name not valid UTF-8||--replay $not_utf8 --fast|the argument '$work/r\\xff.jsonl' is not valid UTF-8"
  "a recording's name not valid UTF-8, played live||--replay=$not_utf8 --quit-after-first-frame|the argument '--replay=$work/r\\xff.jsonl' is not valid UTF-8"
  "an empty platform name||--platform= --quit-after-first-frame|--platform needs the name of a Qt platform plugin"
  "a platform Qt does not have||--platform no-such-platform --quit-after-first-frame|Qt has no platform plugin 'no-such-platform'|1"
  "no screen for the window||--platform offscreen:configfile=$work/no-screen.json --quit-after-first-frame|there is no screen to show the panel on|1"
  "no screen for a kiosk||--platform offscreen:configfile=$work/no-screen.json --kiosk --quit-after-first-frame|there is no screen to show the panel on|1"
)

failures=0
# judge NAME STATUS WANTED-STATUS TEXT [LINES]: the run ended with WANTED-STATUS, and its standard
# error ($work/stderr) holds TEXT, in LINES lines when given, and no control character.
judge() {
  local name=$1 status=$2 expected=$3 want=$4 lines_wanted=${5:-} lines
  lines=$(wc -l <"$work/stderr")
  if [ "$status" -ne "$expected" ] || { [ -n "$lines_wanted" ] && [ "$lines" -ne "$lines_wanted" ]; } ||
    ! grep -qF -- "$want" "$work/stderr" || LC_ALL=C grep -q '[[:cntrl:]]' "$work/stderr"; then
    echo "FAIL: $name: exit status $status (want $expected), $lines line(s) on stderr (want" \
      "${lines_wanted:-any number}, no control characters), wanted: $want"
    sed 's/^/    stderr: /' "$work/stderr" | cat -v
    failures=$((failures + 1))
  else
    echo "ok: $name: $(grep -F -- "$want" "$work/stderr")"
  fi
}

for entry in "${cases[@]}"; do
  IFS='|' read -r name recording options want expected <<<"$entry"
  expected=${expected:-2}
  args=()
  read -r -a args <<<"$options"
  if [ -n "$recording" ]; then
    rm -f "$work/recording.jsonl"
    make_recording "$work/recording.jsonl" "$recording"
    args+=(--replay "$work/recording.jsonl")
  fi
  timeout 60 "$program" "${args[@]}" >/dev/null 2>"$work/stderr"
  judge "$name" $? "$expected" "$want" 1
done
# A library's lines quote outside text too: fontconfig names a FONTCONFIG_FILE it finds fault
# with, and the name may hold escape sequences. They reach standard error with each control
# character shown by its code, as the panel's own lines do.
fonts="$work/$(printf '\e]0;owned\a\e[2J').conf"
printf '<?xml version="1.0"?>\n<fontconfig><bogus/></fontconfig>\n' >"$fonts"
FONTCONFIG_FILE=$fonts timeout 60 "$program" --quit-after-first-frame >/dev/null 2>"$work/stderr"
judge "fontconfig quoting a FONTCONFIG_FILE named with escapes" $? 0 \
  "Fontconfig warning: \"$work/\\x1b]0;owned\\x07\\x1b[2J.conf\", line 2: unknown element \"bogus\""
[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
