#!/bin/sh
# Sets everything up, builds, and runs every test, two at a time, each test that needs a display
# on a virtual display of its own (see tests/CMakeLists.txt); then builds
# the library and the unit tests again with AddressSanitizer and UndefinedBehaviorSanitizer
# (in "$BUILD_DIR-asan") and runs the unit tests there. Any sanitizer report fails the run.
# SKYLUMEN_SKIP_SANITIZE=1 leaves the second build out. Extra arguments go to both ctest runs.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j2 "$@"

if [ "${SKYLUMEN_SKIP_SANITIZE:-0}" = "1" ]; then exit 0; fi
SANITIZE_DIR="${BUILD_DIR}-asan"
BUILD_DIR="$SANITIZE_DIR" ./scripts/build.sh -DSKYLUMEN_SANITIZE=ON
root="$(pwd)"
# Leaks inside the system's display and font libraries are not ours; the file names only those.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$SANITIZE_DIR" --output-on-failure -j2 -R '^unit_' "$@"
