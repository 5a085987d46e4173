#!/usr/bin/env bash
# Builds the Debian package kurz_<version>_<arch>.deb: a release build of just the programs into
# a folder of its own (default build-package/), then `cpack -G DEB`, which installs it below
# /usr and takes the dependencies from dpkg-shlibdeps. Prints the path of the package.
# Usage: scripts/package.sh [BUILD_FOLDER]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$source_dir/build-package}
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKURZ_BUILD_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "${launcher[@]}" >/dev/null
cmake --build "$build" --target kurz kurz-cli >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/kurz_*.deb
