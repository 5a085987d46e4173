#!/usr/bin/env bash
# Builds kurz with AddressSanitizer and UndefinedBehaviorSanitizer into build-test/ and runs
# every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
kurz_install_missing "${KURZ_BUILD_PACKAGES[@]}" "${KURZ_TEST_PACKAGES[@]}"

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKURZ_SANITIZE=ON -DKURZ_BUILD_TESTS=ON >/dev/null
cmake --build build-test
cd build-test
ctest --output-on-failure -j2
