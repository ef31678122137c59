#!/usr/bin/env bash
# The real panel as a screen reader meets it: in a real X server (Xvfb, with an auth cookie),
# inside a private D-Bus session with its own accessibility bus, read and pressed through
# AT-SPI by screen_reader.py. The panel's --trace shows what each press really did.
#
# Usage: screen_reader.sh PATH-TO-vexa-panel [--listen SECONDS]
# Exits 77 (skipped) when Xvfb, the X utilities, D-Bus, the accessibility bus or pyatspi is
# missing.
set -u

panel=${1:?usage: screen_reader.sh PATH-TO-vexa-panel [--listen SECONDS]}
shift
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=xvfb.sh
. "$here/xvfb.sh"
require_xvfb
command -v dbus-run-session >/dev/null || skip "dbus-run-session is not installed (Debian package dbus)"
launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher \
    /usr/lib/x86_64-linux-gnu/at-spi-bus-launcher; do
    [ -x "$candidate" ] && launcher=$candidate && break
done
[ -n "$launcher" ] || skip "the accessibility bus is not installed (Debian package at-spi2-core)"
# Debian's python3, whose packages hold pyatspi, whatever python3 comes first on PATH.
python=/usr/bin/python3
[ -x "$python" ] || python=$(command -v python3) || skip "python3 is not installed"
"$python" -c 'import pyatspi' 2>/dev/null || skip "pyatspi is not installed (Debian package python3-pyatspi)"
[ -x "$panel" ] || {
    echo "no program at $panel"
    exit 1
}

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

start_xvfb "$work" || {
    echo "FAILED: Xvfb did not start"
    exit 1
}

# Its own session bus, so that nothing of the machine's (or another test's) is read or pressed.
read_panel() {
    timeout 100 dbus-run-session -- "$python" "$here/screen_reader.py" \
        --panel "$panel" --launcher "$launcher" --work "$work" "$@" >"$work/reader.log" 2>&1
    local status=$?
    cat "$work/reader.log"
    return $status
}
read_panel "$@" && exit 0
# A panel that could not even open the display says nothing about the panel: once more, on a
# fresh server. Any other failure stands.
grep -q "there is no display to open" "$work/reader.log" || exit 1
echo "the panel could not open $DISPLAY; once more on a fresh X server"
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
start_xvfb "$work" || {
    echo "FAILED: Xvfb did not start"
    exit 1
}
read_panel "$@"
