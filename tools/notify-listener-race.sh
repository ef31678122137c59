#!/usr/bin/env bash
# The notify listener of tools/check-package.sh against a swapped link: while the listener, as
# root, makes its folder and binds its socket, a process of nobody's swaps a link to a file of
# root's in the socket's place, as fast as it can, TRIES times (50 unless told). The file must
# keep its owner and mode: root follows no name that nobody can change.
# Usage: notify-listener-race.sh [LISTENER]   (tools/notify_listener.py unless told another)
# shellcheck source=root-check.sh
source "$(dirname "$0")/root-check.sh"
require_root "it runs the listener as root and the swapper as nobody"
listener=${1:-tools/notify_listener.py}
tries=${TRIES:-50}
work=$(mktemp -d) # root's; nobody may look in, to find the listener's folder, and write nowhere
swapper=""
trap '[ -z "$swapper" ] || kill "$swapper" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"
echo "root's own" >"$work/target"
chmod 640 "$work/target"
before=$(stat -c '%U:%G %a' "$work/target")

# nobody, without a pause: a socket seen in a listener's folder is replaced by a link to the
# target, between the bind and whatever root does next by that name.
setpriv --reuid=nobody --regid=nogroup --clear-groups -- /usr/bin/python3 - "$work" <<'SWAPPER' &
import os, stat, sys
work = sys.argv[1]
target = os.path.join(work, "target")
while True:
    for entry in os.listdir(work):
        path = os.path.join(work, entry, "socket")
        try:
            if stat.S_ISSOCK(os.lstat(path).st_mode):
                os.unlink(path)
                os.symlink(target, path)
        except OSError:
            pass
SWAPPER
swapper=$!

for ((try = 1; try <= tries; try++)); do
  out=$(/usr/bin/python3 "$listener" "$work" nobody "$work/log" 2>"$work/listener.err") || true
  read -r folder pid <<<"$out"
  [ -z "${pid:-}" ] || kill "$pid" 2>/dev/null || true
  [ -z "${folder:-}" ] || [ ! -d "$folder" ] || rm -rf "$folder"
  after=$(stat -c '%U:%G %a' "$work/target")
  [ "$after" = "$before" ] ||
    fail "try $try of $tries: the swapped link turned $work/target from $before into $after"
done
echo "notify listener: $tries tries against a swapped link; the target stayed $before"
