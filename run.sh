#!/usr/bin/env bash
# Builds kurz (release) into build/ and starts it.
# ./run.sh --demo [--kind ftpes|sftp]: the same build, then the demo with a local web space
# (scripts/demo.sh).
# ./run.sh --package: builds the Debian package instead (scripts/package.sh).
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--package" ]; then
    source scripts/deps.sh
    kurz_install_missing "${KURZ_BUILD_PACKAGES[@]}" dpkg-dev
    exec scripts/package.sh
fi
demo=0
if [ "${1:-}" = "--demo" ]; then
    demo=1
    shift
fi
source scripts/deps.sh
if [ "$demo" = 1 ]; then
    kurz_install_missing "${KURZ_BUILD_PACKAGES[@]}" php-cli python3-pyftpdlib python3-openssl \
        openssl python3-asyncssh openssh-sftp-server
else
    kurz_install_missing "${KURZ_BUILD_PACKAGES[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKURZ_BUILD_TESTS=OFF >/dev/null
cmake --build build
if [ "$demo" = 1 ]; then
    exec scripts/demo.sh "$@"
fi
exec ./build/kurz "$@"
