#!/bin/sh
# Runs the native host sitepos-replay on the shipped sample: the building
# examples/7001 and the walk recorded in examples/recording.db,
# replayed through the engine in the default mode. Installs missing Debian
# packages and builds what is needed first (in build/normal, log in
# build/run-sample.log). Further arguments go to the program, for example
#   ./scripts/run-sample.sh --mode ble_fp
#   ./scripts/run-sample.sh --scans examples/walk.jsonl
set -eu
cd "$(dirname "$0")/.."
JOBS=${SITEPOS_JOBS:-$(nproc 2>/dev/null || echo 4)}
./scripts/setup.sh
mkdir -p build
log=build/run-sample.log
if [ ! -f build/normal/CMakeCache.txt ]; then
    # The same configuration as the normal stage of scripts/check.sh.
    if ! cmake -S . -B build/normal -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSITEPOS_BENCH=ON >"$log" 2>&1; then
        cat "$log"
        exit 1
    fi
fi
if ! cmake --build build/normal -j "$JOBS" --target sitepos-replay >>"$log" 2>&1; then
    grep -E -A6 'error:|CMake Error|undefined reference' "$log" | head -40
    echo "run-sample: build failed; log $log" >&2
    exit 1
fi

# The recording is the input unless the arguments name a scan file instead.
input="--recording examples/recording.db"
for arg in "$@"; do
    if [ "$arg" = "--scans" ] || [ "$arg" = "--recording" ]; then
        input=""
    fi
done
# shellcheck disable=SC2086
exec build/normal/tools/sitepos-replay --building examples/7001 $input "$@"
