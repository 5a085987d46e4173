#!/usr/bin/env bash
# Builds kurz and bench_startup as a release build into build-bench/ and runs the start bench on
# a private Xvfb. Usage: bench/startup/run.sh [runs] (15 by default)
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-15}
source scripts/deps.sh
kurz_install_missing "${KURZ_BUILD_PACKAGES[@]}" libxcb1-dev xvfb
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKURZ_BUILD_BENCH=ON >/dev/null
cmake --build build-bench -t kurz bench_startup bench_startup_empty
exec xvfb-run -a -s "-screen 0 1280x1024x24" build-bench/bench/startup/bench_startup \
    build-bench/kurz build-bench/bench/startup/bench_startup_empty --runs "$runs"
