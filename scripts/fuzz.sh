#!/usr/bin/env bash
# Fuzzes one target with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer.
# Usage: scripts/fuzz.sh TARGET SECONDS   TARGET: textlinelist settingsfile scrambler tableentry statslog
#
# Builds with clang into build-fuzz/ (only the fuzz targets link libFuzzer; everything else is
# instrumented for it), fuzzes for SECONDS on one core starting from the seed corpus in
# fuzz/corpus/TARGET, and keeps what it learns in build-fuzz/corpus/TARGET. A failing input lands
# in build-fuzz/artifacts/TARGET/; copy it into fuzz/corpus/TARGET once the fault is fixed, so
# that ./test.sh replays it from then on. Exits non-zero when an input broke a rule.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

targets=(textlinelist settingsfile scrambler tableentry statslog)
if [ $# -ne 2 ] || [[ ! " ${targets[*]} " == *" $1 "* ]] || ! [[ $2 =~ ^[0-9]+$ ]]; then
    echo "Aufruf: scripts/fuzz.sh ZIEL SEKUNDEN   (ZIEL: ${targets[*]})" >&2
    exit 2
fi
target=$1
seconds=$2

kurz_install_missing "${KURZ_BUILD_PACKAGES[@]}" clang libclang-rt-14-dev

build=build-fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# Two runs at a time may share the build folder: one builds while the other waits.
mkdir -p "$build"
exec 9>"$build/.build.lock"
flock 9
if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKURZ_FUZZ=ON -DKURZ_BUILD_TESTS=OFF -DKURZ_SANITIZE=OFF \
        -DCMAKE_CXX_FLAGS="$flags" >/dev/null
fi
cmake --build "$build" --target "fuzz_$target" -j2
flock -u 9

root=$PWD
corpus=$root/$build/corpus/$target
artifacts=$root/$build/artifacts/$target
logs=$root/$build/logs/$target
mkdir -p "$corpus" "$artifacts" "$logs"
extra=()
if [ -f "fuzz/$target.dict" ]; then
    extra+=("-dict=$root/fuzz/$target.dict")
fi

# One job on one worker: the machine's two cores are shared. The job writes its log to
# fuzz-0.log in the current folder.
cd "$logs"
rm -f fuzz-0.log
status=0
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$root/$build/fuzz/fuzz_$target" -jobs=1 -workers=1 -max_total_time="$seconds" \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "${extra[@]}" \
    "$corpus" "$root/fuzz/corpus/$target" >/dev/null 2>&1 || status=$?

executions=$(grep -o 'stat::number_of_executed_units: [0-9]*' fuzz-0.log | tail -1 | grep -o '[0-9]*$' || true)
crashes=$(find "$artifacts" -type f | wc -l)
echo "fuzz_$target: ${executions:-?} Ausführungen in ${seconds} s, Korpus $(find "$corpus" -type f | wc -l) Eingaben, Funde: $crashes (Protokoll: $logs/fuzz-0.log)"
if [ "$crashes" -ne 0 ] || [ "$status" -ne 0 ]; then
    grep -E 'RULE BROKEN|ERROR: |runtime error' fuzz-0.log | head -5 >&2 || true
    exit 1
fi
