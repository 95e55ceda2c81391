#!/bin/sh
# Builds the libFuzzer targets with clang in a build of their own and runs each one for a
# bounded time, starting from the committed seed corpus (tests/corpus). New inputs the
# fuzzer keeps go to a working corpus inside the build directory, never into the tree.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 60)
# A crash, a leak, a hang (10 s) or more than 2 GiB of memory fails the run; the input that
# caused it is left in the build directory as crash-*, leak-*, timeout-* or oom-*.
set -e
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build="${FUZZ_BUILD_DIR:-build-fuzz}"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DSKYLUMEN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"
root="$(pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT INT TERM
status=0
for target in fuzz_panorama_table fuzz_jpeg_decode fuzz_skl_info fuzz_picture_metadata fuzz_picture_decode; do
    program="$root/$build/tests/fuzz/$target"
    if [ ! -x "$program" ]; then
        echo "fuzz: the target $target was not built" >&2
        exit 1
    fi
    case "$target" in
        fuzz_jpeg_decode) seeds="tests/corpus/seeds/jpeg" ;;
        fuzz_picture_metadata | fuzz_picture_decode) seeds="tests/corpus/pictures" ;;
        *) seeds="tests/corpus/hostile" ;;
    esac
    corpus="$root/$build/corpus/$target"
    mkdir -p "$corpus" "$root/$build/findings/$target"
    echo "== $target: $seconds s"
    # Face files the targets write go to a scratch TMPDIR that is removed afterwards.
    if ! (cd "$root/$build/findings/$target" && TMPDIR="$scratch" "$program" -max_total_time="$seconds" \
            -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "$corpus" "$root/$seeds" \
            >"$root/$build/findings/$target.log" 2>&1); then
        status=1
        echo "$target FAILED: see $build/findings/$target.log and $build/findings/$target/"
        tail -n 40 "$root/$build/findings/$target.log"
    fi
    grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$root/$build/findings/$target.log" || true
done
exit $status
