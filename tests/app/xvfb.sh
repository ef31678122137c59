# Sourced by the real-window tests: an X server of the test's own, with its own cookie, so that
# no other local user can connect to it and send the panel input.
#
#   start_xvfb WORKDIR    starts Xvfb, sets DISPLAY and XAUTHORITY, and sets xvfb_pid
#
# The cookie is written before the server starts, in an entry that names no display, so that it
# fits the display number Xvfb picks for itself (-displayfd). Needs xauth, mcookie and xdpyinfo.

start_xvfb() {
    local work=$1 tries=150
    export XAUTHORITY="$work/xauthority"
    : >"$XAUTHORITY"
    chmod 600 "$XAUTHORITY"
    # family wild (ffff), empty address, empty display number, MIT-MAGIC-COOKIE-1, 16 bytes
    echo "ffff 0000 0000 0012 4d49542d4d414749432d434f4f4b49452d31 0010 $(mcookie)" |
        xauth -f "$XAUTHORITY" nmerge - || return 1
    timeout 300 Xvfb -displayfd 3 -auth "$XAUTHORITY" -screen 0 1280x1024x24 -nolisten tcp \
        3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    while ((tries-- > 0)); do
        if [ -s "$work/display" ]; then
            export DISPLAY=":$(head -n 1 "$work/display")"
            # A client without the cookie must be turned away.
            if XAUTHORITY=/dev/null timeout 5 xdpyinfo >/dev/null 2>&1; then
                echo "Xvfb on $DISPLAY lets a client in without its cookie" >&2
                return 1
            fi
            return 0
        fi
        sleep 0.1
    done
    cat "$work/xvfb.log" >&2
    return 1
}
