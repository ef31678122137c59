#!/usr/bin/env bash
# The kiosk package's preinst, given accounts and groups of its names: it accepts none or system
# ones (as its own earlier installs made them), and refuses, saying why, an account someone can
# log in as and a seat group that lends the seat to others. Each case runs in a mount namespace
# of its own where /etc/passwd and /etc/group are this test's copies with the case's lines added.
#   refusal.sh KIOSK_DEB   (as root, from check-appliance.sh)
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -e "$1" "$work/control"

# A system uid and gid that this machine does not use, for the cases' own.
unused() { # file [id]: the highest system id unused in the file's third field, passwd's fourth
  local id
  for id in $(seq 999 -1 900); do
    if [ "$id" != "${2:-}" ] && ! cut -d: -f3 "$1" | grep -qx "$id" && ! cut -d: -f4 /etc/passwd | grep -qx "$id"; then
      echo "$id"
      return
    fi
  done
  exit 1
}
uid=$(unused /etc/passwd)
gid=$(unused /etc/group "$uid")

# account line | group line | what the preinst says, empty when it accepts
cases=(
  "||"
  "vexa-panel:x:$uid:$uid::/nonexistent:/usr/sbin/nologin|vexa-seat:x:$gid:vexa-panel|"
  "vexa-panel:x:$uid:$uid::/nonexistent:/bin/false||"
  "vexa-panel:x:1001:1001::/home/vexa-panel:/bin/bash||exists with uid 1001, not a system account"
  "vexa-panel:x:1001:1001::/nonexistent:/usr/sbin/nologin||exists with uid 1001, not a system account"
  "vexa-panel:x:0:0::/root:/usr/sbin/nologin||exists with uid 0, not a system account"
  "vexa-panel:x:$uid:$uid::/nonexistent:/bin/bash||exists with the login shell /bin/bash"
  "vexa-panel:x:$uid:$uid::/nonexistent:/home/someone/nologin||exists with the login shell /home/someone/nologin"
  "vexa-panel:x:$uid:$uid::/nonexistent:||exists with the login shell /bin/sh"
  "|vexa-seat:x:1005:|the group vexa-seat exists with gid 1005, not a system group"
  "|vexa-seat:x:$gid:vexa-panel,alice|the group vexa-seat exists with the members vexa-panel,alice"
  "alice:x:1002:$gid::/home/alice:/bin/bash|vexa-seat:x:$gid:|the group vexa-seat exists as the group of alice"
)
for case in "${cases[@]}"; do
  IFS='|' read -r account group expected <<<"$case"
  cp /etc/passwd "$work/passwd"
  cp /etc/group "$work/group"
  [ -z "$account" ] || echo "$account" >>"$work/passwd"
  [ -z "$group" ] || echo "$group" >>"$work/group"
  status=0
  # shellcheck disable=SC2016 # expanded by the inner shell
  said=$(unshare --mount -- sh -c 'mount --bind "$1/passwd" /etc/passwd && mount --bind "$1/group" /etc/group &&
    exec sh "$1/control/preinst" install' preinst "$work" 2>&1) || status=$?
  if [ -z "$expected" ]; then
    [ "$status" -eq 0 ] || { echo "refusal: preinst refused '$account' '$group': $said" >&2; exit 1; }
  elif [ "$status" -eq 0 ] || [[ $said != *"$expected"* ]]; then
    echo "refusal: preinst did not refuse '$account' '$group' saying '$expected' (status $status): $said" >&2
    exit 1
  fi
done
echo "preinst: ${#cases[@]} cases, the system accounts accepted, the others refused with their reason"
