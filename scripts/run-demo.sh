#!/bin/sh
# Sets up, builds, and runs the viewer in the build tree's demo/ folder, where the build wrote
# the demo panorama (demo/demo.skl of the build tree) and where the viewer opens it.
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) the viewer runs on a virtual
# X display until its status file (SKYLUMEN_STATUS_FILE, app/statusreport.h) says the panorama
# is shown, faded in and at rest; a screenshot is then saved as a PNG and its path printed.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
root="$(pwd)"
viewer="$root/$BUILD_DIR/skylumen"
demo_folder="$root/$BUILD_DIR/demo"
if [ ! -e "$demo_folder/demo.skl" ]; then
    echo "run-demo.sh: the build did not write $demo_folder/demo.skl" >&2
    exit 1
fi

if [ -n "$DISPLAY" ] || [ -n "$WAYLAND_DISPLAY" ]; then
    cd "$demo_folder"
    exec "$viewer"
fi

screenshot="$root/$BUILD_DIR/demo-screenshot.png"
status="$root/$BUILD_DIR/demo-status.txt"
rm -f "$status"
export VIEWER="$viewer" SCREENSHOT="$screenshot" DEMO_FOLDER="$demo_folder" SKYLUMEN_STATUS_FILE="$status"
./scripts/with-display.sh sh -c '
    cd "$DEMO_FOLDER"
    "$VIEWER" &
    viewer_pid=$!
    # Waits for the fact, not for a time: the panorama shown, faded in and at rest. The bound of
    # two minutes only keeps a viewer that never gets there from hanging the script.
    ready=0
    for attempt in $(seq 1 1200); do
        if [ -f "$SKYLUMEN_STATUS_FILE" ] && grep -qx "shown=1" "$SKYLUMEN_STATUS_FILE" &&
           grep -qx "faded_in=1" "$SKYLUMEN_STATUS_FILE" && grep -qx "at_rest=1" "$SKYLUMEN_STATUS_FILE"; then
            ready=1
            break
        fi
        if ! kill -0 "$viewer_pid" 2>/dev/null; then
            echo "run-demo.sh: the viewer ended before it showed the demo panorama" >&2
            wait "$viewer_pid" || true
            exit 1
        fi
        sleep 0.1
    done
    if [ "$ready" = 0 ]; then
        echo "run-demo.sh: the viewer did not show the demo panorama at rest within two minutes; the screenshot shows where it stands" >&2
    fi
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
