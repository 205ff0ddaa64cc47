#!/bin/sh
# Installs what is missing, then builds and runs every test: a normal build,
# an AddressSanitizer + UndefinedBehaviorSanitizer build, the threaded tests
# under ThreadSanitizer, and the fuzz targets for a short fixed time.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=$(nproc 2>/dev/null || echo 4)

./scripts/setup.sh

build() {
    dir=$1; shift
    cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS" >/dev/null 2>"$dir.log" || { cat "$dir.log"; exit 1; }
}

echo "== normal build (benchmarks are built, not run)"
build build/normal -DSITEPOS_BENCH=ON
ctest --test-dir build/normal -j "$JOBS" --output-on-failure --no-tests=error

echo "== address + undefined behaviour sanitizers"
build build/asan -DSITEPOS_SANITIZE=ON
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build/asan -j "$JOBS" --output-on-failure --no-tests=error

if ls tests/*/*_mt_test.cpp >/dev/null 2>&1; then
    echo "== thread sanitizer (threaded tests)"
    build build/tsan -DSITEPOS_TSAN=ON
    TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan -j "$JOBS" -L threads --output-on-failure --no-tests=error
fi

if [ -x scripts/fuzz.sh ]; then
    echo "== fuzz targets"
    ./scripts/fuzz.sh
fi
echo "== all tests passed"
