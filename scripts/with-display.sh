#!/bin/sh
# Runs a command on a private virtual X display with a light window manager,
# so that full screen and keyboard focus behave as on a desktop.
# Usage: scripts/with-display.sh COMMAND [ARGS...]
# The screen is 1280 x 1024 unless SKYLUMEN_SCREEN gives another size (e.g. 2560x1440).
set -e
for number in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$number" ] && [ ! -e "/tmp/.X$number-lock" ]; then break; fi
done
Xvfb ":$number" -screen 0 "${SKYLUMEN_SCREEN:-1280x1024}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $wm_pid $xvfb_pid 2>/dev/null || true' EXIT INT TERM
for attempt in $(seq 1 100); do
    if [ -e "/tmp/.X11-unix/X$number" ]; then break; fi
    sleep 0.05
done
export DISPLAY=":$number"
unset WAYLAND_DISPLAY
openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 0.5
status=0
"$@" || status=$?
exit $status
