#!/bin/sh
# Runs a command on a private virtual X display with a light window manager,
# so that full screen and keyboard focus behave as on a desktop.
# Usage: scripts/with-display.sh COMMAND [ARGS...]
# The screen is 1280 x 1024 unless SKYLUMEN_SCREEN gives another size (e.g. 2560x1440).
# Each run has a display of its own, so runs started side by side (ctest -j) never share one.
set -e
# Xvfb picks a free display number itself and writes it to descriptor 3 once it listens.
number_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 "${SKYLUMEN_SCREEN:-1280x1024}x24" -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
xvfb_pid=$!
wm_pid=""
trap 'kill $wm_pid $xvfb_pid 2>/dev/null || true' EXIT INT TERM
# A loaded machine may take a while to start either program: wait up to a minute for each.
for attempt in $(seq 1 600); do
    if [ -s "$number_file" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
    sleep 0.1
done
number="$(cat "$number_file")"
rm -f "$number_file"
if [ -z "$number" ]; then
    echo "with-display: the virtual X server did not start within a minute" >&2
    exit 1
fi
export DISPLAY=":$number"
unset WAYLAND_DISPLAY
wm_log="$(mktemp)"
# The window manager is ready once it has announced itself on the root window; windows mapped
# before that would miss its decorations and focus handling. Now and then, with many displays
# starting side by side, openbox ends at once without a word: it is started again, three times
# at most, and each such end is reported with its status.
wm_ready=""
for start in 1 2 3; do
    openbox >/dev/null 2>"$wm_log" &
    wm_pid=$!
    for attempt in $(seq 1 600); do
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then wm_ready=1; break; fi
        if ! kill -0 "$wm_pid" 2>/dev/null; then
            wm_status=0
            wait "$wm_pid" || wm_status=$?
            echo "with-display: the window manager ended at start (status $wm_status): $(cat "$wm_log")" >&2
            break
        fi
        sleep 0.1
    done
    if [ -n "$wm_ready" ] || kill -0 "$wm_pid" 2>/dev/null; then break; fi
done
if [ -z "$wm_ready" ]; then
    echo "with-display: the window manager did not start: $(cat "$wm_log")" >&2
    rm -f "$wm_log"
    exit 1
fi
rm -f "$wm_log"
status=0
"$@" || status=$?
exit $status
