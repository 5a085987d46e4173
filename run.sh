#!/usr/bin/env bash
# Builds kurz (release) into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
kurz_install_missing "${KURZ_BUILD_PACKAGES[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKURZ_BUILD_TESTS=OFF >/dev/null
cmake --build build
exec ./build/kurz "$@"
