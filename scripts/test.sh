#!/bin/sh
# Sets everything up, builds, and runs every test on a private virtual display.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
./scripts/with-display.sh ctest --test-dir "$BUILD_DIR" --output-on-failure "$@"
