#!/usr/bin/env bash
# Builds kurz with AddressSanitizer and UndefinedBehaviorSanitizer into build-test/ and runs
# every test. The benchmarks are built too, so that they keep up with the code, but not run.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
kurz_install_missing "${KURZ_BUILD_PACKAGES[@]}" "${KURZ_TEST_PACKAGES[@]}"

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKURZ_SANITIZE=ON -DKURZ_BUILD_TESTS=ON \
    -DKURZ_BUILD_BENCH=ON >/dev/null
# vsftpd, ProFTPD and Pure-FTPd for the publishing tests, unpacked beside the build.
scripts/test-servers.sh build-test/test-servers
cmake --build build-test
cd build-test
ctest --output-on-failure -j2
