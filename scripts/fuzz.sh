#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a short fixed time
# on a seed corpus written from the test building; any finding (crash, leak,
# sanitizer report, time-out) fails the script.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD="$ROOT/build/fuzz"
JOBS=$(nproc 2>/dev/null || echo 4)
SECONDS_PER_TARGET=${SITEPOS_FUZZ_SECONDS:-20}

mkdir -p "$BUILD"
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSITEPOS_FUZZ=ON -DSITEPOS_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" >/dev/null 2>"$BUILD.log" || { cat "$BUILD.log"; exit 1; }

SEEDS="$BUILD/seeds"
rm -rf "$SEEDS" "$BUILD/corpus" "$BUILD/findings"
mkdir -p "$BUILD/corpus" "$BUILD/findings"
"$BUILD/fuzz/sitepos_fuzz_seeds" "$SEEDS"

# Undefined behaviour must stop the run like a crash does.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1

status=0
for target in "$BUILD"/fuzz/*_fuzz; do
    [ -x "$target" ] || continue
    name=$(basename "$target" _fuzz)
    mkdir -p "$BUILD/corpus/$name" "$SEEDS/$name"
    log="$BUILD/$name.fuzz.log"
    echo "fuzz: $name for ${SECONDS_PER_TARGET}s"
    if "$target" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$BUILD/findings/$name-" "$BUILD/corpus/$name" "$SEEDS/$name" >"$log" 2>&1; then
        grep -E "^(Done|#[0-9]+ +DONE)" "$log" | tail -1 || true
    else
        echo "fuzz: $name found a fault (log $log, input in $BUILD/findings):"
        tail -40 "$log"
        status=1
    fi
done
exit $status
