#!/bin/sh
# Installs what is missing, then builds and runs every test: a normal build,
# an AddressSanitizer + UndefinedBehaviorSanitizer build, the whole suite
# under ThreadSanitizer, and the fuzz targets for a short fixed time.
#
# Each stage prints its name, its duration and its summary; only failing
# tests show their output. Full logs stay under build/. SITEPOS_JOBS caps the
# parallel jobs of the builds and of ctest (default: the number of processors).
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=${SITEPOS_JOBS:-$(nproc 2>/dev/null || echo 4)}
case $JOBS in
    '' | *[!0-9]* | 0) echo "check: SITEPOS_JOBS must be a positive whole number" >&2; exit 2 ;;
esac
# The fuzz script and the embedding test read the same cap.
SITEPOS_JOBS=$JOBS
export SITEPOS_JOBS
mkdir -p build

now() { date +%s; }
took() {
    s=$(( $(now) - $1 ))
    if [ "$s" -ge 60 ]; then printf '%dm%02ds' $((s / 60)) $((s % 60)); else printf '%ds' "$s"; fi
}

# build <dir> <cmake options...>: configure and build, the log in <dir>.log.
build() {
    dir=$1; shift
    log="$dir.log"
    start=$(now)
    if ! cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$log" 2>&1; then
        cat "$log"
        echo "   configure failed; log $log"
        exit 1
    fi
    # Configure notices (test-valued settings) are the same for every stage.
    if [ -z "${notices_shown:-}" ]; then
        grep '^sitepos:' "$log" | sed 's/^/   /' || true
        notices_shown=1
    fi
    if ! cmake --build "$dir" -j "$JOBS" >>"$log" 2>&1; then
        grep -E -A6 'error:|CMake Error|undefined reference|Error [0-9]+' "$log" | head -80
        echo "   build failed after $(took "$start"); log $log"
        exit 1
    fi
    echo "   built in $(took "$start"); log $log"
}

# run_tests <dir> <ctest options...>: the summary line, and the output of the
# tests that failed; the whole ctest output in <dir>-tests.log.
run_tests() {
    dir=$1; shift
    log="$dir-tests.log"
    start=$(now)
    status=0
    ctest --test-dir "$dir" -j "$JOBS" --output-on-failure --no-tests=error "$@" >"$log" 2>&1 || status=$?
    awk '
        /^ *[0-9]+\/[0-9]+ Test +#/ { show = (/\*\*\*/ && !/\*\*\*Skipped/) }
        /^ *Start +[0-9]+:/ || /^[0-9]+% tests passed/ { show = 0 }
        show { print }
    ' "$log"
    summary=$(grep -E '^[0-9]+% tests passed|^No tests were found' "$log" | tail -1 || true)
    echo "   ${summary:-ctest ended without a summary} ($(took "$start")); log $log"
    if [ "$status" -ne 0 ]; then
        sed -n '/^The following tests FAILED:/,$p' "$log" | grep -v '^Errors while running CTest'
        exit 1
    fi
}

stage() {
    echo "== $1"
    stage_start=$(now)
}
stage_done() {
    echo "   $1 done in $(took "$stage_start")"
}

stage "setup: Debian packages"
./scripts/setup.sh
stage_done setup

stage "normal build (benchmarks are built, not run)"
build build/normal -DSITEPOS_BENCH=ON
run_tests build/normal
stage_done normal

stage "address + undefined behaviour sanitizers"
build build/asan -DSITEPOS_SANITIZE=ON
(
    export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:allocator_may_return_null=1
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    run_tests build/asan
)
stage_done asan

stage "thread sanitizer (whole suite)"
build build/tsan -DSITEPOS_TSAN=ON
(
    export TSAN_OPTIONS=halt_on_error=1
    run_tests build/tsan
)
stage_done tsan

if [ -x scripts/fuzz.sh ]; then
    stage "fuzz targets (${SITEPOS_FUZZ_SECONDS:-20}s each; corpora kept in build/fuzz/corpus)"
    ./scripts/fuzz.sh
    stage_done fuzz
fi
echo "== all tests passed"
