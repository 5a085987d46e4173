#!/usr/bin/env bash
# Builds the link list's screenshot tool and photographs the link list (as loaded, and with a
# search typed) and the QR code dialog under Xvfb at the scale factors 1 and 1.5.
# Usage: scripts/screenshots_links.sh [OUTPUT_FOLDER]   (default: build/screenshots)
# BUILD_DIR chooses the build folder (default: build, as ./run.sh uses it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
out=${1:-$build/screenshots}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKURZ_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target kurz_links_screenshot
tool=$(find "$build" -name kurz_links_screenshot -type f -perm -u+x | head -n 1)

for scale in 1 1.5; do
    ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale \
        xvfb-run --auto-servernum --server-args="-screen 0 1600x1000x24" \
        "$tool" "$out/scale-$scale"
done
echo "Pictures in $out"
