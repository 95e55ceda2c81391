#!/bin/sh
# Sets everything up, builds, and runs every test, two at a time, each test that needs a display
# on a virtual display of its own (see tests/CMakeLists.txt); then builds
# the library and the unit tests again with AddressSanitizer and UndefinedBehaviorSanitizer
# (in "$BUILD_DIR-asan") and runs the unit tests there, and builds the tests of the code that
# runs threads with ThreadSanitizer (in "$BUILD_DIR-tsan", only test_core and test_document) and
# runs them. Any sanitizer report fails the run. SKYLUMEN_SKIP_SANITIZE=1 leaves both sanitizer
# builds out. Extra arguments go to every ctest run.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
# An end-to-end test that fails is run once more before the run fails: a few of them still
# depend on window manager timing (see README, "Known flaky tests"); a test that fails twice
# fails the run.
ctest --test-dir "$BUILD_DIR" --output-on-failure -j2 --repeat until-pass:2 "$@"

if [ "${SKYLUMEN_SKIP_SANITIZE:-0}" = "1" ]; then exit 0; fi
SANITIZE_DIR="${BUILD_DIR}-asan"
BUILD_DIR="$SANITIZE_DIR" ./scripts/build.sh -DSKYLUMEN_SANITIZE=ON
root="$(pwd)"
# Leaks inside the system's display and font libraries are not ours; the file names only those.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$SANITIZE_DIR" --output-on-failure -j2 -R '^unit_' "$@"

# ThreadSanitizer: parallelFor, the loader's decoding threads, the decoding begun at start and the
# decoding ahead. Races inside the system's OpenGL driver are not ours; tsan.supp names only those.
THREAD_DIR="${BUILD_DIR}-tsan"
cmake -S . -B "$THREAD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYLUMEN_SANITIZE_THREAD=ON >/dev/null
cmake --build "$THREAD_DIR" --target test_core test_document
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizer/tsan.supp:print_suppressions=0"
ctest --test-dir "$THREAD_DIR" --output-on-failure -R '^threads_' "$@"
