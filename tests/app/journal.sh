#!/usr/bin/env bash
# Under systemd the panel's messages reach the journal as entries of their own: each with its
# priority (so that `journalctl -p warning -u vexa-panel` finds the faults), the panel's name, the
# library that said it, the fields it was said with, and what it quotes from outside escaped; and
# nothing goes to standard error as well. systemd's journal is stood in for by a socket of the
# test's own at /run/systemd/journal/socket, in a mount namespace of the test's own (as root, with
# unshare); skipped (77) where that cannot be.
# Usage: journal.sh PROGRAM
set -uo pipefail
program=$1
built=$(dirname "$program")
[ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null && command -v python3 >/dev/null || exit 77
work=$(mktemp -d)
listener=""
trap '[ -z "$listener" ] || { kill "$listener" 2>/dev/null; wait "$listener" 2>/dev/null; }; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The program beside its prompts and sound module, in a folder whose name holds a terminal escape,
# and without its pictures: the one fault it will warn of quotes that name.
odd="$work/panel$(printf '\033')[2J"
mkdir -p "$odd" "$work/journal" "$work/runtime"
chmod 700 "$work/runtime"
cp "$program" "$built"/vexa-panel-sound.so "$built"/*.wav "$odd"/
printf '%s\n' '{"t":0,"ev":"Load","el":"frmEntravo"}' '{"t":300,"in":"Click","el":"cmdStopScreenSaver(0)"}' >"$work/visit.jsonl"

# The stand-in journal: every datagram it receives, its fields one JSON object a line.
python3 - "$work/journal/socket" "$work/entries" <<'PY' &
import json, socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1])
s.settimeout(60)
with open(sys.argv[2], "w") as out:
    while True:
        try:
            data = s.recv(65536)
        except socket.timeout:
            break
        fields = dict(line.split("=", 1) for line in data.decode("utf-8", "replace").splitlines() if "=" in line)
        out.write(json.dumps(fields) + "\n")
        out.flush()
PY
listener=$!
for _ in $(seq 50); do [ -S "$work/journal/socket" ] && break; sleep 0.1; done
[ -S "$work/journal/socket" ] || fail "the stand-in journal did not start"

: >"$work/stderr"
# As systemd starts a service: standard error is the journal's stream, named by JOURNAL_STREAM.
unshare -m -- bash -c '
  mount -t tmpfs none /run && mkdir -p /run/systemd/journal && mount --bind "$1/journal" /run/systemd/journal || exit 90
  cd "$2" && exec env QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$1/runtime" \
    XDG_CACHE_HOME="$1/cache" NOTIFY_SOCKET="$1/notify" JOURNAL_STREAM="$(stat -c %d:%i "$1/stderr")" \
    timeout 60 ./vexa-panel --replay "$1/visit.jsonl" 2>>"$1/stderr"' _ "$work" "$odd"
status=$?
[ $status -ne 90 ] || exit 77 # no private mounts here
[ $status -eq 0 ] || { cat "$work/stderr" >&2; fail "the panel exited with status $status"; }
sleep 0.5

python3 - "$work/entries" "$work/stderr" <<'PY' || exit 1
import json, sys
entries = [json.loads(line) for line in open(sys.argv[1])]
stderr = open(sys.argv[2], encoding="utf-8", errors="replace").read()
def fail(what):
    print("FAIL:", what, "\nentries:", *entries, "\nstandard error:", stderr, sep="\n")
    sys.exit(1)
def one(**want):
    found = [e for e in entries if all(k in e and (v(e[k]) if callable(v) else e[k] == v) for k, v in want.items())]
    if len(found) != 1:
        fail(f"{len(found)} entries like {want}")
    return found[0]
ours = [e for e in entries if e.get("SYSLOG_IDENTIFIER") == "vexa-panel"]
if len(ours) != len(entries):
    fail("an entry that does not name the panel")
warning = one(PRIORITY="4", VEXA_CATEGORY="vexa.pictures", MESSAGE=lambda m: "pictures folder" in m)
if "\x1b" in warning["MESSAGE"] or "panel\\x1b[2J/pictures is missing" not in warning["MESSAGE"]:
    fail("the folder's name is not escaped in: " + repr(warning["MESSAGE"]))
one(PRIORITY="6", VEXA_CATEGORY="vexa.app", VEXA_STARTUP_MS=str.isdigit, VEXA_SCALE="1",
    MESSAGE=lambda m: m.startswith("version ") and m.endswith("; ready."))
if [l for l in stderr.splitlines() if "XDG_RUNTIME_DIR" not in l]:
    fail("standard error got lines the journal took")
print(f"journal: {len(entries)} entries, each with its priority and the panel's name; the fault escaped")
PY
