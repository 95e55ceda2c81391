#!/bin/sh
# Runs the whole test suite (the build's ctest, two at a time) while `stress-ng --cpu 4` keeps
# every core busy, as on a machine doing other work: the tests wait for facts, not for time,
# so they must pass all the same. Prints the run's time. Extra arguments go to ctest.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh
if ! command -v stress-ng >/dev/null 2>&1; then
    SUDO=""
    if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
    $SUDO apt-get install -y -qq --no-install-recommends stress-ng
fi
./scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
stress-ng --cpu 4 --quiet &
stress_pid=$!
trap 'kill $stress_pid 2>/dev/null || true' EXIT INT TERM
started=$(date +%s)
status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -j2 "$@" || status=$?
echo "stress-test: ctest under stress-ng --cpu 4 took $(( $(date +%s) - started )) s, status $status"
exit $status
