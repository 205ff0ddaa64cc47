#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a fixed time
# (SITEPOS_FUZZ_SECONDS, default 20). Each target's corpus lives in
# build/fuzz/corpus/<target> and grows from run to run: it is never deleted
# here, and the seeds written from the test building are read beside it.
# A fuzz/<target>.dict, where present, is the target's dictionary. Any
# finding (crash, leak, sanitizer report, time-out) fails the script.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD="$ROOT/build/fuzz"
JOBS=${SITEPOS_JOBS:-$(nproc 2>/dev/null || echo 4)}
SECONDS_PER_TARGET=${SITEPOS_FUZZ_SECONDS:-20}

mkdir -p "$BUILD"
log="$BUILD.log"
if ! CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSITEPOS_FUZZ=ON -DSITEPOS_TESTS=OFF >"$log" 2>&1; then
    cat "$log"
    exit 1
fi
if ! cmake --build "$BUILD" -j "$JOBS" >>"$log" 2>&1; then
    grep -E -A6 'error:|CMake Error|undefined reference|Error [0-9]+' "$log" | head -80
    echo "fuzz: build failed; log $log"
    exit 1
fi

# Seeds are rewritten each run; the corpora are kept.
SEEDS="$BUILD/seeds"
rm -rf "$SEEDS" "$BUILD/findings"
mkdir -p "$BUILD/corpus" "$BUILD/findings"
"$BUILD/fuzz/sitepos_fuzz_seeds" "$SEEDS"

# Undefined behaviour must stop the run like a crash does.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# The system libraries (jsoncpp above all) have no frame pointers: the fast
# unwinder then records a different bogus stack for nearly every allocation,
# and in a long run the sanitizer's stack store fills the memory limit with
# them. The slow unwinder gives true, repeating allocation stacks, which keep
# leak and use-after-free reports useful.
export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0

inputs() { find "$1" -type f | wc -l; }

status=0
for target in "$BUILD"/fuzz/*_fuzz; do
    [ -x "$target" ] || continue
    name=$(basename "$target" _fuzz)
    mkdir -p "$BUILD/corpus/$name" "$SEEDS/$name"
    set -- -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$BUILD/findings/$name-"
    if [ -f "$ROOT/fuzz/$name.dict" ]; then
        set -- "$@" -dict="$ROOT/fuzz/$name.dict"
    fi
    # Room for inputs nested past the readers' depth limits.
    case $name in
    BML_Common | FingerprintXmlReader) set -- "$@" -max_len=65536 ;;
    esac
    before=$(inputs "$BUILD/corpus/$name")
    log="$BUILD/$name.fuzz.log"
    if "$target" "$@" "$BUILD/corpus/$name" "$SEEDS/$name" >"$log" 2>&1; then
        after=$(inputs "$BUILD/corpus/$name")
        runs=$(grep -E '^Done [0-9]+ runs' "$log" | tail -1 || true)
        echo "   $name: ${runs:-done}; corpus $before -> $after inputs"
    else
        echo "   $name found a fault (log $log, input in $BUILD/findings):"
        tail -40 "$log"
        status=1
    fi
done
exit $status
