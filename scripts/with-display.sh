#!/bin/sh
# Runs a command on a private virtual X display with a light window manager,
# so that full screen and keyboard focus behave as on a desktop.
# Usage: scripts/with-display.sh COMMAND [ARGS...]
# The screen is 1280 x 1024 unless SKYLUMEN_SCREEN gives another size (e.g. 2560x1440).
set -e
# Xvfb picks a free display number itself and writes it to descriptor 3 once it listens, so
# runs started side by side never take the same one.
number_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 "${SKYLUMEN_SCREEN:-1280x1024}x24" -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $wm_pid $xvfb_pid 2>/dev/null || true' EXIT INT TERM
for attempt in $(seq 1 200); do
    if [ -s "$number_file" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
    sleep 0.05
done
number="$(cat "$number_file")"
rm -f "$number_file"
if [ -z "$number" ]; then
    echo "with-display: the virtual X server did not start" >&2
    exit 1
fi
export DISPLAY=":$number"
unset WAYLAND_DISPLAY
openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 0.5
status=0
"$@" || status=$?
exit $status
