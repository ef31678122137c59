#!/usr/bin/env bash
# Outside systemd, a building that calls for real has its call agent started by the panel, as its
# child, with a socket in a folder of the panel's own; the agent killed is started again and the
# panel's link reaches the new one; the panel stopped takes the agent and its baresip with it,
# and its folder. Without a [call] section, or told where a unit's agent listens, no agent is
# started. Skipped (77) without baresip.
# Usage: own_call_agent.sh PROGRAM
set -uo pipefail
program=$1
command -v baresip >/dev/null || { echo "SKIP: baresip is not installed (Debian's baresip-core)"; exit 77; }
work=$(mktemp -d)
panel=""
stop() {
  [ -z "$panel" ] || kill -KILL "$panel" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy QT_LOGGING_RULES="vexa.call.info=true"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
resident='[[resident]]\nsuite = "1401"\nsurname = "Ashby"\n'
printf "[call]\naccount = \"sip:panel@127.0.0.1:$port\"\naddress = \"sip:{suite}@127.0.0.1:9\"\n\n$resident" \
  >"$work/calls.toml"
printf "$resident" >"$work/no-calls.toml"

children() { cat /proc/"$1"/task/*/children 2>/dev/null | tr ' ' '\n' | grep . ; }
agent_of() { for p in $(children "$1"); do [ "$(cat /proc/"$p"/comm 2>/dev/null)" = vexa-call-agent ] && echo "$p"; done; }
# Waits up to 10 s for the command to succeed.
within() { for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done; return 1; }
said() { [ "$(grep -c -F "$1" "$work/err")" -ge "${2:-1}" ]; }

"$program" --building "$work/calls.toml" >/dev/null 2>"$work/err" &
panel=$!
within said "the call agent is there, at" || fail "the panel's link did not reach its agent: $(cat "$work/err")"
agent=$(agent_of "$panel")
[ -n "$agent" ] || fail "no call agent among the panel's children"
socket=$(tr '\0' '\n' <"/proc/$agent/cmdline" | grep -A1 -x -- --socket | tail -n 1)
folder=$(dirname "$socket")
[ "$(stat -c %a "$folder")" = 700 ] || fail "the socket's folder $folder is not the panel's alone"
baresip=$(children "$agent")
[ -n "$baresip" ] || fail "the agent started no baresip"

kill -KILL "$agent"
new_agent() { local a; a=$(agent_of "$panel"); [ -n "$a" ] && [ "$a" != "$agent" ]; }
within new_agent || fail "the killed agent was not started again: $(cat "$work/err")"
said "the call agent ended by a signal; starting it again in 2 s" || fail "the agent's end was not said: $(cat "$work/err")"
within said "the call agent is there, at" 2 || fail "the link did not reach the new agent: $(cat "$work/err")"
agent=$(agent_of "$panel")
baresip=$(children "$agent")

kill -TERM "$panel"
wait "$panel"
status=$?
panel=""
[ "$status" -eq 0 ] || fail "the panel stopped with status $status"
for p in $agent $baresip; do
  ! kill -0 "$p" 2>/dev/null || fail "process $p ($(cat /proc/"$p"/comm)) outlived the panel"
done
[ ! -e "$folder" ] || fail "the agent's folder $folder outlived the panel"

# No agent without calls, nor when a unit's agent is named.
for run in "--building $work/no-calls.toml" "--building $work/calls.toml --call-socket $work/unit.sock"; do
  # shellcheck disable=SC2086 # the words of the run
  "$program" $run >/dev/null 2>"$work/err" &
  panel=$!
  sleep 2
  [ -z "$(children "$panel")" ] || fail "$run: the panel started $(children "$panel")"
  kill -TERM "$panel"
  wait "$panel"
  panel=""
done
said "no call agent at $work/unit.sock" && fail "the panel warned within its first seconds: $(cat "$work/err")"
echo "own_call_agent: ok"
