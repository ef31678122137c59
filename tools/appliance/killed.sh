#!/usr/bin/env bash
# check-appliance.sh killed with SIGKILL leaves nothing running, and its next start removes the
# work folder the killed run left, but not the folder of a run still going. Each run here makes
# the base image only (--base-only), in a cache folder of this test's own, with a stand-in for
# mmdebstrap that, told to, hangs as apt in a chroot would: in a process of its own and in
# another of a session of its own. The test finds them by a word in their command lines.
#   killed.sh   (as root, from check-appliance.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
word="vexa-killed-test-${work##*.}"
cache="$work/cache"
runs=()

# The processes whose command line holds the word; the pattern is written so that grep's own does
# not match it.
ours() { grep -lsa -- "${word%-*}[-]${word##*-}" /proc/[0-9]*/cmdline | cut -d/ -f3 || true; }
stop() {
  local pid
  for pid in "${runs[@]}" $(ours); do
    kill -KILL "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap stop EXIT
fail() {
  echo "killed: $*" >&2
  exit 1
}

mkdir "$work/bin"
cat >"$work/bin/mmdebstrap" <<STANDIN
#!/usr/bin/env bash
# Makes a base of two files, or, told to, hangs.
into=\${@: -2:1}
if [ -e "$work/hang" ]; then
  setsid bash -c 'exec -a "$word-session" sleep 600' </dev/null >/dev/null 2>&1 &
  exec -a "$word" sleep 600
fi
mkdir -p "$work/root/etc"
echo lobby >"$work/root/etc/hostname"
: >"$work/root/etc/resolv.conf"
chmod 644 "$work/root/etc/hostname" "$work/root/etc/resolv.conf"
tar -C "$work/root" -cf "\$into" ./etc
STANDIN
chmod 755 "$work/bin/mmdebstrap"

unset VEXA_APPLIANCE_KEEP # a run of this test's keeps nothing
export VEXA_APPLIANCE_CACHE="$cache" PATH="$work/bin:$PATH"
check_appliance=("$here/../check-appliance.sh" --base-only)
folders() { find "$cache/runs" -mindepth 1 -maxdepth 1 -type d | sort; }
wait_for() { # what, a command that tells
  local _
  for _ in $(seq 100); do
    if "$2"; then return 0; fi
    sleep 0.1
  done
  fail "$1: not within 10 s"
}

touch "$work/hang"
bash "${check_appliance[@]}" >"$work/hanging.log" 2>&1 & # $!: the script's own shell
runs+=($!)
disown # killed below: the shell's own word on it, "Killed", is not wanted
both_hanging() { [ "$(ours | wc -l)" -eq 2 ]; }
wait_for "the hanging run's two processes" both_hanging
hanging=$(folders)
[ -n "$hanging" ] || fail "the hanging run has no work folder"

rm "$work/hang"
bash "${check_appliance[@]}" >"$work/beside.log" 2>&1 || fail "a run beside a hanging one failed: $(cat "$work/beside.log")"
[ "$(folders)" = "$hanging" ] || fail "a run beside a hanging one removed its work folder, or left its own: $(folders)"

kill -KILL "${runs[0]}"
none_left() { [ -z "$(ours)" ]; }
wait_for "the killed run's processes to end" none_left
[ "$(folders)" = "$hanging" ] || fail "the killed run's work folder is not there to be removed: $(folders)"

bash "${check_appliance[@]}" >"$work/next.log" 2>&1 || fail "the next run failed: $(cat "$work/next.log")"
[ -z "$(folders)" ] || fail "the next run left work folders: $(folders)"
grep -qF "removed $hanging" "$work/next.log" || fail "the next run did not say it removed $hanging: $(cat "$work/next.log")"
echo "killed with SIGKILL: its processes ended with it, a run beside it kept its work folder, the next run removed it"
