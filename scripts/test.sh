#!/bin/sh
# Sets everything up, builds, and runs every test, two at a time, each test that needs a display
# on a virtual display of its own (see tests/CMakeLists.txt). A test that fails fails the run:
# nothing is run a second time. Then it builds the unit test programs again with
# AddressSanitizer and UndefinedBehaviorSanitizer (in "$BUILD_DIR-asan", only those programs)
# and runs them, and builds the programs that test code running threads with ThreadSanitizer
# (in "$BUILD_DIR-tsan": test_core, test_images and test_document, whose tests cover every
# thread the viewer starts) and runs them. Any sanitizer report fails the run. Last, each fuzz
# target runs for SKYLUMEN_FUZZ_SECONDS (20) from its seeds.
# SKYLUMEN_SKIP_SANITIZE=1 leaves both sanitizer builds and the fuzzing out. Extra arguments go
# to every ctest run.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j2 "$@"

if [ "${SKYLUMEN_SKIP_SANITIZE:-0}" = "1" ]; then exit 0; fi
root="$(pwd)"
UNIT_PROGRAMS="test_core test_images test_platform test_platform_desktop test_gl test_materials test_scene test_sgui
test_camera test_document test_app test_tools"
SANITIZE_DIR="${BUILD_DIR}-asan"
cmake -S . -B "$SANITIZE_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYLUMEN_SANITIZE=ON >/dev/null
# shellcheck disable=SC2086
cmake --build "$SANITIZE_DIR" --target $UNIT_PROGRAMS
# Leaks inside the system's display and font libraries are not ours; the file names only those.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$SANITIZE_DIR" --output-on-failure -j2 -R '^unit_' "$@"

# ThreadSanitizer: every thread the viewer starts (parallelFor and the ordered pipeline, the
# loader's decoding threads, the picture loader's band and coarse decoding, the decoding begun at
# start and the decoding ahead). Races inside the system's OpenGL driver are not ours; tsan.supp
# names only those.
THREAD_DIR="${BUILD_DIR}-tsan"
cmake -S . -B "$THREAD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYLUMEN_SANITIZE_THREAD=ON >/dev/null
cmake --build "$THREAD_DIR" --target test_core test_images test_document
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizer/tsan.supp:print_suppressions=0"
ctest --test-dir "$THREAD_DIR" --output-on-failure -j2 -R '^threads_' "$@"

# The fuzz targets, each from its seeds for a short while (scripts/fuzz.sh; CI gives each a
# minute, bench/fuzz_long.sh half an hour).
./scripts/fuzz.sh "${SKYLUMEN_FUZZ_SECONDS:-20}"
