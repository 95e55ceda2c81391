#!/bin/sh
# Sets up, builds, and runs the viewer in demo/ (where it opens the demo panorama).
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) the viewer runs on a virtual
# X display for about five seconds; a screenshot is saved as a PNG and its path printed.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
root="$(pwd)"
viewer="$root/$BUILD_DIR/skylumen"
mkdir -p demo
if [ ! -e demo/demo.skl ] && [ -x "$root/$BUILD_DIR/skl" ]; then
    "$root/$BUILD_DIR/skl" demo -o demo/demo.skl
fi

if [ -n "$DISPLAY" ] || [ -n "$WAYLAND_DISPLAY" ]; then
    cd demo
    exec "$viewer"
fi

screenshot="$root/$BUILD_DIR/demo-screenshot.png"
export VIEWER="$viewer" SCREENSHOT="$screenshot"
./scripts/with-display.sh sh -c '
    cd demo
    "$VIEWER" &
    viewer_pid=$!
    sleep 5
    import -silent -window root "$SCREENSHOT"
    # Close the viewer as a person would: focus its window, then Escape.
    window=$(xdotool search --classname skylumen | head -n 1)
    if [ -n "$window" ]; then
        xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
        xdotool key Escape
    fi
    for attempt in $(seq 1 50); do
        kill -0 "$viewer_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$viewer_pid" 2>/dev/null; then kill "$viewer_pid"; fi
    wait "$viewer_pid" || true
'
echo "Screenshot: $screenshot"
