#!/bin/sh
# Runs every fuzz target for longer than CI does (default 30 minutes each).
# Usage: bench/fuzz_long.sh [SECONDS_PER_TARGET]
set -e
cd "$(dirname "$0")/.."
exec ./scripts/fuzz.sh "${1:-1800}"
