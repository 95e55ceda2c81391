#!/bin/sh
# A ten-minute soak of the viewer on a virtual display: random input, panorama loads, resizes
# and full screen, with its resident memory recorded every second (CSV in the build dir).
# Usage: bench/soak.sh [SECONDS] [SEED]
set -e
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
./scripts/build.sh
exec ./scripts/with-display.sh python3 tests/e2e/soak.py --skylumen "$BUILD_DIR/skylumen" --build-dir "$BUILD_DIR" \
    --seconds "${1:-600}" --seed "${2:-1}" --csv "$BUILD_DIR/soak-memory.csv"
