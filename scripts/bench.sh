#!/bin/sh
# Builds the benchmarks (with the build type of scripts/build.sh) into build-bench/ (or
# $BUILD_DIR) and runs them on a private virtual display large enough for full-HD frames.
# Arguments go to bench/run_bench.py (e.g. --only open,frame --runs 5; --only thumbnail times
# `skl thumbnail` against `skl render`).
set -e
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYLUMEN_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" --target skylumen skl bench_make_panorama bench_minimal_viewer bench_open bench_frame bench_filter
SKYLUMEN_SCREEN=2560x1440 ./scripts/with-display.sh python3 bench/run_bench.py --build-dir "$BUILD_DIR" "$@"
