#!/usr/bin/env bash
# The lobby appliance, booted for real: a Debian 12 image made from the Debian archive this
# machine's apt uses, the two packages installed into it as the lobby guide says, then booted
# under QEMU and checked from outside (tools/appliance/check.py): the panel on the screen, a
# touch, the greeting on the sound card, no console switch, the watchdog, the journal, and the
# kiosk's removal giving the console back.
#
# The base image (what any Debian 12 system has, a kernel, and QEMU's guest agent through which
# the check reads the machine) is made once and kept in the cache folder below; the packages'
# dependencies are kept there too. From scratch this takes about 8 GB of scratch space.
#   bash tools/check-appliance.sh [PACKAGE_FOLDER]   (default: build/release, as check-package.sh
#   leaves it; the two .deb files are built there when missing)
#   bash tools/check-appliance.sh --base-only        makes the base image, if it is not kept yet,
#   and stops there (tools/check.sh does so while the builds run)
# VEXA_APPLIANCE_KEEP=1 keeps the work folder (disk, kernel, logs, screens) for a look after;
# VEXA_APPLIANCE_ALSO="PACKAGE..." installs more packages beside the two, to measure what they
# change (dbus-x11, say); VEXA_APPLIANCE_ONLY="CHECK..." runs only these checks of check.py (after the
# boot and the welcome screen), to look into one.
# shellcheck source=root-check.sh
source "$(dirname "$0")/root-check.sh"
require_root "it makes a Debian system with owners of its own"
for tool in mmdebstrap qemu-system-x86_64 mke2fs python3 convert; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run tools/setup-dev.sh"
done

base_only=false
if [ "${1:-}" = --base-only ]; then
  base_only=true
  shift
fi
packages=${1:-build/release}
cache=${VEXA_APPLIANCE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vexa-panel/appliance}
sources=/etc/apt/sources.list.d/debian.sources
[ -f "$sources" ] || sources=/etc/apt/sources.list

# Each run works in a folder of its own under runs/, in the cache folder, and holds a lock on it
# while it runs. A run killed with SIGKILL cannot remove its folder (some 6 GB): each start
# removes the folders whose lock nobody holds any more. The lock goes with the run's last
# process, never to a process that gets its number later. A kept folder stays for whoever
# asked to keep it.
runs="$cache/runs"
mkdir -p "$runs"
chmod 700 "$runs"
exec {runs_lock}>"$cache/runs.lock"
flock "$runs_lock"
for old in "$runs"/*/; do
  if [ -d "$old" ] && [ ! -e "$old/kept" ] && flock -n "$old/lock" rm -rf "$old"; then
    echo "removed ${old%/}, left by a run that was killed"
  fi
done
work=$(mktemp -d -p "$runs")
exec {work_lock}>"$work/lock"
flock -n "$work_lock"
exec {runs_lock}>&-
trap 'exit 143' INT TERM # stopped: the work folder goes all the same
if [ -n "${VEXA_APPLIANCE_KEEP:-}" ]; then # to look into a failure: the disk, the logs, the screens
  trap 'touch "$work/kept"; echo "check-appliance: kept $work"' EXIT
else
  trap 'rm -rf "$work"' EXIT
fi

# A step that must not outlive the run (mmdebstrap, apt in the chroot, QEMU): in a PID namespace
# of its own, whose processes all end when its first ends, which ends when this script does,
# even killed with SIGKILL (its parent-death signal).
contained() {
  setpriv --pdeathsig KILL -- unshare --pid --fork --kill-child "$@"
}

# The base: Debian 12's required and important packages, as debootstrap and the installer
# give, with a kernel; plus the guest agent, the check's hands inside. Made again when this
# recipe or the archive's address changes, or when it is a month old (security updates).
base_recipe() {
  cat <<RECIPE
mmdebstrap --variant=important --include=linux-image-amd64,qemu-guest-agent
hostname lobby; fstab LABEL=root; hostname and resolv.conf 0644
$(cat "$sources")
RECIPE
}
make_base() {
  local into=$1
  contained mmdebstrap --variant=important --include=linux-image-amd64,qemu-guest-agent \
    --customize-hook='echo lobby >"$1/etc/hostname"' \
    --customize-hook='chmod 644 "$1/etc/hostname" "$1/etc/resolv.conf"' \
    --customize-hook='echo "LABEL=root / ext4 errors=remount-ro 0 1" >"$1/etc/fstab"' \
    bookworm "$into" "$sources"
}

if ! $base_only; then
  echo "== a run killed"
  bash tools/appliance/killed.sh || fail "a run killed with SIGKILL left something behind"
fi

echo "== base image"
mkdir -p "$cache/archives/partial"
key=$(base_recipe | sha256sum | cut -c1-16)
base="$cache/base-$key.tar"
if [ -z "$(find "$cache" -maxdepth 1 -name "base-$key.tar" -mtime -30 2>/dev/null)" ]; then
  t=$SECONDS
  rm -f "$cache"/base-*.tar
  make_base "$work/base.tar" >"$work/base.log" 2>&1 || fail "making the base image:"$'\n'"$(tail -30 "$work/base.log")"
  mv "$work/base.tar" "$base"
  echo "made $base in $((SECONDS - t)) s"
else
  echo "kept $base"
fi
# Readable by all, written by root alone, as on any Debian system (mmdebstrap copies this
# machine's files with their modes).
modes=$(tar -tvf "$base" ./etc/hostname ./etc/resolv.conf 2>&1 | awk '{ print $1, $NF }' | sort || true)
[ "$modes" = $'-rw-r--r-- ./etc/hostname\n-rw-r--r-- ./etc/resolv.conf' ] ||
  fail "the base image's modes are not 0644:"$'\n'"$modes"
! $base_only || exit 0

echo "== the packages"
debs=("$packages"/vexa-panel_*.deb "$packages"/vexa-panel-kiosk_*.deb)
if [ ! -f "${debs[0]}" ] || [ ! -f "${debs[1]}" ]; then
  cmake --preset release -B "$packages" >/dev/null
  contained cmake --build "$packages" >/dev/null
  (cd "$packages" && contained cpack -G DEB >/dev/null)
  debs=("$packages"/vexa-panel_*.deb "$packages"/vexa-panel-kiosk_*.deb)
fi
echo "${debs[@]}"
bash tools/appliance/refusal.sh "${debs[1]}" || fail "the kiosk's preinst"

echo "== installed as the lobby guide says"
# The disk is made empty and filled through a loop mount, so that every file keeps its times to
# the nanosecond (fontconfig's caches compare them), in a mount namespace of its own: whatever
# happens, its mounts and the loop device go with it. The chroot sees a /dev of its own with the
# few harmless devices apt and the packages' scripts write to, and the cache of downloaded
# packages. No service starts in the chroot (policy-rc.d); the boot below starts them.
disk="$work/disk.raw"
truncate -s 6G "$disk"
mke2fs -q -t ext4 -L root "$disk" || fail "making the disk"
cp "${debs[@]}" "$work/"
log="$work/install.log"
# shellcheck disable=SC2016 # expanded by the inner shell
contained --mount -- bash -euc '
  work=$1 base=$2 archives=$3 root=$1/root # $4: more packages, unquoted
  mount --make-rprivate /
  mkdir "$root"
  mount -o loop "$work/disk.raw" "$root"
  tar -C "$root" --xattrs --xattrs-include="*" -xpf "$base"
  printf "#!/bin/sh\nexit 101\n" >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  cp "$work"/*.deb "$root/root/"
  mount -t tmpfs -o mode=755,nosuid tmpfs "$root/dev"
  for device in null zero full random urandom tty; do
    touch "$root/dev/$device"
    mount --bind "/dev/$device" "$root/dev/$device"
  done
  mkdir "$root/dev/pts"
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
  ln -s pts/ptmx "$root/dev/ptmx"
  mount -t proc proc "$root/proc"
  mount --bind "$archives" "$root/var/cache/apt/archives"
  chroot "$root" sh -c "apt-get update -q && cd /root &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q ./vexa-panel_*.deb ./vexa-panel-kiosk_*.deb $4"
  # The kiosk package stays in /root, for the check that it refuses an account of its name.
  rm -rf "$root/usr/sbin/policy-rc.d" "$root/etc/resolv.conf" "$root"/root/vexa-panel_*.deb "$root"/var/lib/apt/lists/*
  cp "$root/$(readlink "$root/vmlinuz")" "$work/vmlinuz"
  cp "$root/$(readlink "$root/initrd.img")" "$work/initrd.img"
  umount -R "$root" # written out before QEMU reads the disk
' install "$work" "$base" "$cache/archives" "${VEXA_APPLIANCE_ALSO:-}" >"$log" 2>&1 || fail "installing the packages:"$'\n'"$(tail -40 "$log")"
rm -f "$work"/*.deb
echo "installed: $(grep -c '^Setting up' "$log") packages set up"

echo "== boot and check"
contained python3 tools/appliance/check.py --folder "$work" --kernel "$work/vmlinuz" --initrd "$work/initrd.img" \
  --disk "$disk" --panel "$packages/vexa-panel" --shots "${VEXA_APPLIANCE_SHOTS:-$work/shots}" \
  ${VEXA_APPLIANCE_ONLY:+--only $VEXA_APPLIANCE_ONLY} ||
  fail "the appliance failed its checks"

echo "check-appliance: passed in $((SECONDS - started)) s"
