#!/bin/bash
# Bad command lines and bad recordings, given to the real program: each is refused with one
# line on standard error, naming what is wrong, and exit status 2; none hangs or aborts.
# Usage: command_line.sh PATH/TO/vexa-panel
set -u
program=$1
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

load='{"t":0,"ev":"Load","el":"frmEntravo"}'
english='{"t":10,"in":"Click","el":"cmdStopScreenSaver(0)"}'

# name | recording (lines separated by \n, or empty for none) | options | what stderr must hold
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
)

failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name recording options want <<<"$entry"
  args=()
  read -r -a args <<<"$options"
  if [ -n "$recording" ]; then
    printf '%b\n' "$recording" >"$work/recording.jsonl"
    args+=(--replay "$work/recording.jsonl")
  fi
  timeout 60 "$program" "${args[@]}" >/dev/null 2>"$work/stderr"
  status=$?
  lines=$(wc -l <"$work/stderr")
  if [ "$status" -ne 2 ] || [ "$lines" -ne 1 ] || ! grep -qF -- "$want" "$work/stderr"; then
    echo "FAIL: $name: exit status $status (want 2), $lines line(s) on stderr (want 1), wanted: $want"
    sed 's/^/    stderr: /' "$work/stderr"
    failures=$((failures + 1))
  else
    echo "ok: $name: $(cat "$work/stderr")"
  fi
done
[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
