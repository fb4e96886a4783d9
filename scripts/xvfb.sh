# Sourced by scripts/test and scripts/bench: a private X server for runs on the xcb platform.
#   xvfb_start   starts Xvfb on a free display number with a cookie of its own, waits until it
#                accepts clients, and exports DISPLAY and XAUTHORITY
#   xvfb_stop    ends it and removes its files (safe to call more than once)
# Screen 1280 x 1024 at 24 bits and 96 dpi; no window manager.

xvfb_pid=
xvfb_dir=

xvfb_stop() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=
    fi
    if [ -n "$xvfb_dir" ]; then
        rm -rf "$xvfb_dir"
        xvfb_dir=
    fi
}

xvfb_start() {
    command -v Xvfb >/dev/null && command -v xauth >/dev/null || {
        echo "xvfb_start: Xvfb and xauth are needed (packages xvfb, xauth)" >&2
        return 1
    }
    xvfb_dir=$(mktemp -d "${TMPDIR:-/tmp}/orvalo-xvfb.XXXXXX")
    local n
    for n in $(seq 90 189); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        : >"$xvfb_dir/auth"
        xauth -q -f "$xvfb_dir/auth" add ":$n" . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
        Xvfb ":$n" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -auth "$xvfb_dir/auth" \
            >"$xvfb_dir/log" 2>&1 &
        xvfb_pid=$!
        # Up when its socket is there; gone again when another server took the number first.
        local t
        for t in $(seq 100); do
            kill -0 "$xvfb_pid" 2>/dev/null || break
            if [ -S "/tmp/.X11-unix/X$n" ]; then
                export DISPLAY=":$n" XAUTHORITY="$xvfb_dir/auth"
                return 0
            fi
            sleep 0.1
        done
        if kill -0 "$xvfb_pid" 2>/dev/null; then
            echo "xvfb_start: Xvfb on :$n did not come up within 10 s" >&2
            cat "$xvfb_dir/log" >&2
            xvfb_stop
            return 1
        fi
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=
    done
    echo "xvfb_start: no free display number" >&2
    xvfb_stop
    return 1
}
