#!/usr/bin/env bash
# Builds the two packages, vexa-panel and vexa-panel-kiosk, and checks them as a lobby would get
# them, as root: their contents and modes, and the build folders', also when built under umask
# 000; lintian; the hardening of the program; the manual page against --help; the kiosk unit (systemd-analyze
# verify, and its exposure score); and the installed panel started under the unit's limits,
# offscreen and as the unit starts it under the cage kiosk compositor, where it must say it is
# ready and feed the watchdog. Only the program is installed here: the kiosk package would make
# a kiosk of this computer at its next boot. tools/check-appliance.sh boots both in a machine of
# their own.
# shellcheck source=root-check.sh
source "$(dirname "$0")/root-check.sh"
require_root "it installs the program"

build=${VEXA_PACKAGE_BUILD:-build/release} # the release preset's folder, unless told another
work=$(mktemp -d) # root's: the logs and the package built under umask 000
notify=""
trap 'rm -rf "$work" "$notify"' EXIT

# Builds the program and the packages' documents under the given umask, making again the
# outputs whose modes it decides, and, given a folder, packs both packages there and names them.
package() {
  local mask=$1 into=${2:-} log="$work/package-$1.log"
  (
    umask "$mask"
    rm -f "$build/vexa-panel" "$build/vexa-panel-sound.so" "$build"/packaging/*.gz
    cmake --build "$build" --target vexa-panel vexa-call-agent vexa_sound_module vexa_package_docs
    if [ -n "$into" ]; then
      rm -f "$into"/vexa-panel_*.deb "$into"/vexa-panel-kiosk_*.deb
      cpack -G DEB -B "$into" --config "$build/CPackConfig.cmake"
    fi
  ) >"$log" 2>&1 || fail "building the packages under umask $mask:"$'\n'"$(cat "$log")"
  [ -z "$into" ] || { ls "$into"/vexa-panel_*.deb && ls "$into"/vexa-panel-kiosk_*.deb; }
}

# Every entry of the packages, and the packages themselves, belong to root and no one else can
# write them (links aside).
check_modes() {
  local deb bad
  for deb in "$@"; do
    bad=$(dpkg-deb -c "$deb" | awk '$1 !~ /^l/ && (substr($1, 6, 1) == "w" || substr($1, 9, 1) == "w" || $2 != "root/root")')
    [ -z "$bad" ] || fail "$deb: entries writable by others than root:"$'\n'"$bad"
    bad=$(find "$deb" -perm /022)
    [ -z "$bad" ] || fail "$deb is writable by others than its owner"
  done
}

# The folders of a build tree that a user other than its owner could write in, one a line: none
# when its top folder lets no one else in (what lies inside is then out of reach, whatever its
# modes), else every folder in it writable by its group or by others.
exposed_folders() {
  [ -n "$(find "$1" -maxdepth 0 -perm /011)" ] || return 0
  find "$1" -type d -perm /022
}

# Debian's hardening, read off the program: a position-independent executable, full RELRO,
# stack canaries, fortified C library calls, no symbol table.
check_hardening() {
  local program=$1 header segments dynamic symbols sections
  # Read whole first: grep -q leaving a pipe early would fail the pipe (pipefail).
  header=$(readelf -hW "$program")
  segments=$(readelf -lW "$program")
  dynamic=$(readelf -dW "$program")
  symbols=$(readelf --dyn-syms -W "$program")
  sections=$(readelf -SW "$program")
  grep -q 'Type:.*DYN' <<<"$header" || fail "$program: not a position-independent executable"
  grep -q 'GNU_RELRO' <<<"$segments" || fail "$program: no RELRO segment"
  grep -Eq 'BIND_NOW|FLAGS_1.* NOW' <<<"$dynamic" || fail "$program: not bound at load (no BIND_NOW)"
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program: no stack protector"
  grep -v '__stack_chk_fail' <<<"$symbols" | grep -Ec ' __[a-z_]+_chk@' >/dev/null ||
    fail "$program: no fortified C library calls (_FORTIFY_SOURCE)"
  ! grep -q '\.symtab' <<<"$sections" || fail "$program: not stripped"
}

# Runs a command as nobody under what the kiosk unit imposes that a tool can impose without
# systemd: no new privileges and no capabilities (NoNewPrivileges, CapabilityBoundingSet), a
# user namespace mapping its own user only (PrivateUsers), a network, IPC and host name of its
# own (where the unit denies IP sockets), the whole system read-only (ProtectSystem=strict),
# empty read-only homes (ProtectHome=tmpfs), a private /tmp, and a /proc with its own
# processes and nothing else (ProtectProc=invisible, ProcSubset=pid). The runtime folder is a
# private one, as the unit's is. Not imposed here: the system call
# filter, the address families and the device policy.
sandboxed() {
  # shellcheck disable=SC2016 # the inner shell expands them
  timeout -k 5 60 unshare --mount --pid --fork --kill-child --net --ipc --uts -- bash -euc '
    mount --make-rprivate /
    mount -t proc -o nosuid,nodev,noexec,hidepid=invisible,subset=pid proc /proc
    mount -t tmpfs -o nosuid,nodev,mode=1777 tmpfs /tmp
    for home in /home /root; do
      mount -t tmpfs -o ro,nosuid,nodev,mode=755 tmpfs "$home"
    done
    install -d -o nobody -g nogroup -m 700 /tmp/runtime /tmp/runtime/vexa-panel
    findmnt -rno TARGET | while read -r mounted; do
      case $mounted in
      /dev | /dev/* | /proc | /proc/* | /sys | /sys/* | /tmp) ;;
      *) mount -o remount,bind,ro "$mounted" ;;
      esac
    done
    cd /
    exec setpriv --reuid=nobody --regid=nogroup --clear-groups --no-new-privs \
      --bounding-set=-all --inh-caps=-all -- \
      unshare --user --map-user=nobody --map-group=nogroup -- \
      env -i PATH=/usr/bin:/bin HOME=/nonexistent XDG_RUNTIME_DIR=/tmp/runtime LANG=C.UTF-8 \
      SDL_AUDIODRIVER=dummy "$@"' sandbox "$@"
}

echo "== build"
cmake --preset release -B "$build" >/dev/null
mapfile -t debs < <(package 022 "$build")
deb=${debs[0]} kiosk_deb=${debs[1]}
check_modes "${debs[@]}"
echo "built ${debs[*]}"

echo "== lintian"
status=0
report=$(lintian --no-cfg --fail-on error,warning "${debs[@]}" 2>&1) || status=$?
report=$(grep -v 'running with root privileges' <<<"$report" || true)
[ "$status" -eq 0 ] || fail "lintian:"$'\n'"$report"
echo "${report:-lintian: no errors, no warnings}"

echo "== changelog"
changelog=$(dpkg-parsechangelog -l packaging/changelog -S Version)
for d in "${debs[@]}"; do
  version=$(dpkg-deb -f "$d" Version)
  [ "$changelog" = "$version" ] ||
    fail "packaging/changelog's latest entry is $changelog, $d is $version: add an entry"
done
echo "changelog: $version"

echo "== built under umask 000"
mapfile -t debs000 < <(package 000 "$work/umask000")
check_modes "${debs000[@]}"
writable=$(find "$build/vexa-panel" "$build/vexa-panel-sound.so" -perm /022)
[ -z "$writable" ] || fail "built under umask 000, writable by others: $writable"
dpkg-deb -x "${debs000[0]}" "$work/umask000/root"
check_hardening "$work/umask000/root/usr/lib/vexa-panel/vexa-panel"
package 022 # the build folder's program and documents as they were
# The build trees themselves: the presets' folder (build/) or the tree, once the packages were
# built there under umask 000, and a tree configured afresh under it.
case $build in
build/*) top=build ;;
*) top=$build ;;
esac
(umask 000 && cmake --preset release -B "$work/umask000/tree") >"$work/configure-000.log" 2>&1 ||
  fail "configuring under umask 000:"$'\n'"$(cat "$work/configure-000.log")"
for tree in "$top" "$work/umask000/tree"; do
  exposed=$(exposed_folders "$tree")
  [ -z "$exposed" ] || fail "built under umask 000, folders others can write in:"$'\n'"$exposed"
done
echo "umask 000: no entry, package, program, module or build folder writable by others; the program hardened"

echo "== install"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall "./$deb" >"$work/install.log" 2>&1 ||
  fail "installing $deb:"$'\n'"$(cat "$work/install.log")"
program=/usr/lib/vexa-panel/vexa-panel
check_hardening "$program"
echo "installed $deb; $program: PIE, full RELRO, stack protector, fortified, stripped"

echo "== manual page"
# Every option --help lists is in the manual page, and the page lists no other.
options() { grep -oE -- '--[a-z][a-z-]*[a-z]' | sort -u; }
in_help=$(vexa-panel --help | options)
in_page=$(zcat /usr/share/man/man1/vexa-panel.1.gz | sed 's/\\-/-/g' | options)
[ "$in_help" = "$in_page" ] ||
  fail "the manual page and --help name different options:"$'\n'"$(diff <(echo "$in_help") <(echo "$in_page"))"
echo "vexa-panel(1): $(paste -sd ' ' <<<"$in_help")"

echo "== the building file's example"
# The kiosk ships it commented, as a conffile; with its settings uncommented it is a good file.
kiosk_deb=$(printf '%s\n' "${debs[@]}" | grep kiosk)
dpkg-deb -x "$kiosk_deb" "$work/kiosk"
example=$work/kiosk/etc/vexa-panel/building.toml.example
[ -f "$example" ] || fail "the kiosk package has no /etc/vexa-panel/building.toml.example"
dpkg-deb --ctrl-tarfile "$kiosk_deb" | tar -xO ./conffiles | grep -qx /etc/vexa-panel/building.toml.example ||
  fail "the building file's example is not a conffile"
sed -E 's/^# (\[|[a-z-]+ = )/\1/' "$example" >"$work/example.toml"
printf 'suite,surname,given,listed\n2001,Corvo,Petra,yes\n' >"$work/residents.csv" # the CSV it names
summary=$(vexa-panel --check-building "$work/example.toml") || fail "the example, uncommented, is refused"
echo "example: $summary"

echo "== kiosk unit"
# As the kiosk package would install it, unpacked into a folder of root's.
dpkg-deb -x "$kiosk_deb" "$work/kiosk"
for unit in "$work"/kiosk/lib/systemd/system/vexa-call-agent.service "$work"/kiosk/lib/systemd/system/vexa-panel.service; do
  systemd-analyze verify "$unit" || fail "systemd-analyze verify $unit"
  exposure=$(systemd-analyze security --offline=true "$unit" | sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
  [ -n "$exposure" ] || fail "systemd-analyze security gave no exposure level for $unit"
  awk -v e="$exposure" 'BEGIN { exit !(e <= 4.0) }' || fail "$unit: exposure $exposure, above 4.0"
  echo "$unit: verified; exposure $exposure (at most 4.0)"
done
# The panel's unit is the one the rest of this check starts.
unit="$work/kiosk/lib/systemd/system/vexa-panel.service"

echo "== the installed panel, offscreen, under the unit's limits"
log="$work/offscreen.log"
sandboxed QT_QPA_PLATFORM=offscreen vexa-panel --quit-after-first-frame >"$log" 2>&1 ||
  fail "the panel did not start offscreen:"$'\n'"$(cat "$log")"
echo "offscreen: first frame painted"

echo "== the unit's command, under cage, under the unit's limits"
# What the unit starts, with its environment, on cage's headless backend; the shell between
# cage and the panel reports the panel's exit status.
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
# The unit's runtime folder (RuntimeDirectory=, under %t) is one in the sandbox's own /tmp.
environment=$(sed -n 's/^Environment=//p' "$unit" | sed 's|%t|/tmp/runtime|g')
cage_command=${exec_start%% -- *}
panel_command=${exec_start#* -- }
log="$work/cage.log"
# shellcheck disable=SC2086 # the unit's words, split as systemd splits these simple lines
sandboxed $environment WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=1 WLR_RENDERER=pixman \
  WLR_LIBINPUT_NO_DEVICES=1 $cage_command -- sh -c "$panel_command --quit-after-first-frame; echo \"panel exit \$?\"" \
  >"$log" 2>&1 || true
grep -q "panel exit 0" "$log" || fail "'$exec_start' did not start the panel:"$'\n'"$(cat "$log")"
echo "cage: full-screen first frame painted"

echo "== the service manager's view: ready, then the watchdog fed"
# A stand-in for systemd's notification socket (tools/notify_listener.py), in a folder that the
# sandbox sees, that only root writes and only nobody's group may enter. It reads each message's
# sender as systemd does, and once the sender has said READY=1 and pinged the watchdog twice, it
# stops it; that sender must be the panel, cage's child. First, the listener is raced by nobody
# swapping a link in its socket's place: root must follow no name nobody can change.
bash tools/notify-listener-race.sh
log="$work/notify.log"
listening=$(/usr/bin/python3 tools/notify_listener.py /run nobody "$log") ||
  fail "the notify listener did not start"
read -r notify listener <<<"$listening"
cage_log="$work/cage-notify.log"
# shellcheck disable=SC2086 # as above
sandboxed $environment WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=1 WLR_RENDERER=pixman \
  WLR_LIBINPUT_NO_DEVICES=1 NOTIFY_SOCKET="$notify/socket" WATCHDOG_USEC=100000 \
  $exec_start >"$cage_log" 2>&1 || true
kill "$listener" 2>/dev/null || true
grep -qx "stopping vexa-panel" "$log" 2>/dev/null ||
  fail "the panel did not say READY=1 and feed the watchdog:"$'\n'"$(cat "$log" "$cage_log")"
echo "notify: the panel, cage's child, said READY=1, then fed the watchdog"

echo "check-package: passed in $((SECONDS - started)) s"
