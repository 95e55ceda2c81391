#!/bin/sh
# Builds the benchmarks (with the build type of scripts/build.sh) into build-bench/ (or
# $BUILD_DIR) and runs them on a private virtual display large enough for full-HD frames.
# Arguments go to bench/run_bench.py (e.g. --only open,frame --runs 5).
set -e
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYLUMEN_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" --target skylumen skl bench_make_panorama bench_minimal_viewer bench_open bench_frame
for number in $(seq 150 199); do
    if [ ! -e "/tmp/.X11-unix/X$number" ] && [ ! -e "/tmp/.X$number-lock" ]; then break; fi
done
Xvfb ":$number" -screen 0 2560x1440x24 -nolisten tcp >/dev/null 2>&1 &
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
python3 bench/run_bench.py --build-dir "$BUILD_DIR" "$@"
