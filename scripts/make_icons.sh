#!/usr/bin/env bash
# Draws the program icon (a white chain link on a blue rounded square) with ImageMagick and
# writes it in 16, 32, 48, 64 and 128 pixels to src/gui/icons/. Run it again only when the
# picture changes; the PNGs are kept in the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
convert_cmd=${CONVERT:-/usr/bin/convert}
out=src/gui/icons
mkdir -p "$out"
master=$(mktemp --suffix=.png)
trap 'rm -f "$master"' EXIT

# The master at 512 pixels: background, then two interlocked link rings turned by 45 degrees.
"$convert_cmd" -size 512x512 xc:none \
    -fill '#1f5fae' -draw 'roundrectangle 16,16 495,495 96,96' \
    -fill '#3f86d8' -draw 'roundrectangle 16,16 495,300 96,96' \
    -fill '#2f74c6' -draw 'rectangle 16,200 495,300' \
    -fill none -stroke white -strokewidth 44 \
    -draw 'translate 256,256 rotate -45 roundrectangle -190,-62 30,62 62,62' \
    -draw 'translate 256,256 rotate -45 roundrectangle -30,-62 190,62 62,62' \
    -stroke '#ff8c1a' -strokewidth 0 -fill '#ff8c1a' \
    -draw 'circle 404,404 404,462' \
    -fill white -draw 'polygon 380,404 428,404 404,380' \
    -draw 'polygon 380,404 428,404 404,428' \
    "$master"

for size in 16 32 48 64 128; do
    "$convert_cmd" "$master" -filter Lanczos -resize "${size}x${size}" \
        -define png:color-type=6 -strip "PNG32:$out/kurz-$size.png"
done
echo "Icons in $out"
