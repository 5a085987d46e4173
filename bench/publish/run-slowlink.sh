#!/usr/bin/env bash
# Builds bench_publish into build-bench/ (Release, with the tests' servers) and runs it over a
# slow link, 15 ms each way unless --delay-ms says otherwise. Installs what it needs when missing.
# Usage: bench/publish/run-slowlink.sh [rounds] [entries] [--delay-ms MS] [--log-dir DIR]
#                                      [--kind classic|passive|ftpes|sftp]...
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/deps.sh
kurz_install_missing "${KURZ_BUILD_PACKAGES[@]}" "${KURZ_BENCH_PACKAGES[@]}"

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKURZ_BUILD_TESTS=ON \
    -DKURZ_BUILD_BENCH=ON >/dev/null
cmake --build build-bench --target bench_publish
exec build-bench/bench/publish/bench_publish --delay-ms 15 "$@"
