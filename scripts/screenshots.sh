#!/usr/bin/env bash
# Builds the screenshot tools and photographs under Xvfb at the scale factors 1, 1.25 and 1.5:
# the window (card 1 at start and during a cool-down, card 2 with settings, two message boxes),
# the link list (as loaded, and with a search typed), its deleted links ("Gelöschte Links …"),
# the QR code dialog, and the statistics view over a sample store (one link, all links).
# docs/geloeschte-links.png is the deleted links at scale 1.25, docs/statistik.png the statistics
# of one link (statistik.png) at scale 1.25.
# Usage: scripts/screenshots.sh [OUTPUT_FOLDER]   (default: build/screenshots)
# BUILD_DIR chooses the build folder (default: build, as ./run.sh uses it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
out=${1:-$build/screenshots}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKURZ_BUILD_TESTS=OFF >/dev/null
fi
for target in kurz_screenshot kurz_links_screenshot kurz_stats_screenshot; do
    cmake --build "$build" --target "$target"
    tool=$(find "$build" -name "$target" -type f -perm -u+x | head -n 1)
    for scale in 1 1.25 1.5; do
        ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale \
            xvfb-run --auto-servernum --server-args="-screen 0 1600x1000x24" \
            "$tool" "$out/scale-$scale"
    done
done
echo "Pictures in $out"
