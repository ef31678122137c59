# Sourced by the real-window tests: an X server of the test's own, with its own cookie, so that
# no other local user can connect to it and send the panel input.
#
#   require_xvfb          skips the test (exit 77) when a tool the server needs is missing
#   start_xvfb WORKDIR    starts Xvfb (screen $xvfb_screen, 1280x1024x24 unless set), sets
#                         DISPLAY and XAUTHORITY, and sets xvfb_pid
#
# The cookie is written before the server starts, in an entry that names no display, so that it
# fits the display number Xvfb picks for itself (-displayfd). The server counts as started only
# once a client with the cookie gets in and one without it is turned away; a server that does
# not get there (a display number still being given up by another test's server, a machine
# under load) is stopped and another started, three times at most. Needs xauth, mcookie and
# xdpyinfo.

skip() {
    echo "skipped: $*"
    exit 77
}

require_xvfb() {
    command -v Xvfb >/dev/null || skip "Xvfb is not installed (Debian package xvfb)"
    command -v xauth >/dev/null || skip "xauth is not installed (Debian package xauth)"
    command -v mcookie >/dev/null || skip "mcookie is not installed (Debian package util-linux)"
    command -v xdpyinfo >/dev/null || skip "xdpyinfo is not installed (Debian package x11-utils)"
    command -v timeout >/dev/null || skip "timeout is not installed"
}

start_xvfb() {
    local work=$1 attempt
    export XAUTHORITY="$work/xauthority"
    : >"$XAUTHORITY"
    chmod 600 "$XAUTHORITY"
    # family wild (ffff), empty address, empty display number, MIT-MAGIC-COOKIE-1, 16 bytes
    echo "ffff 0000 0000 0012 4d49542d4d414749432d434f4f4b49452d31 0010 $(mcookie)" |
        xauth -f "$XAUTHORITY" nmerge - || return 1
    for attempt in 1 2 3; do
        _xvfb_try "$work" && return 0
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        echo "Xvfb, attempt $attempt: not ready; $(tail -n 1 "$work/xvfb.log" 2>/dev/null)" >&2
    done
    cat "$work/xvfb.log" >&2
    return 1
}

_xvfb_try() {
    local work=$1 tries=150
    : >"$work/display"
    timeout 300 Xvfb -displayfd 3 -auth "$XAUTHORITY" -screen 0 "${xvfb_screen:-1280x1024x24}" -nolisten tcp \
        3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    while ((tries-- > 0)) && [ ! -s "$work/display" ]; do
        sleep 0.1
    done
    [ -s "$work/display" ] || return 1
    export DISPLAY=":$(head -n 1 "$work/display")"
    tries=50
    until timeout 5 xdpyinfo >/dev/null 2>&1; do
        ((tries-- > 0)) || return 1
        sleep 0.1
    done
    # A client without the cookie must be turned away.
    if XAUTHORITY=/dev/null timeout 5 xdpyinfo >/dev/null 2>&1; then
        echo "Xvfb on $DISPLAY lets a client in without its cookie" >&2
        exit 1
    fi
    return 0
}
