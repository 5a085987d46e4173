#!/usr/bin/env bash
# Photographs the window during a publish, with the step in the status line: a scripted FTP
# server on 127.0.0.1 (tests/support/scriptedftp.py, scenario slow-line) answers every reply
# 0.3 s late, the screenshot tool clicks "Verkürzen" and "Hochladen" against it and takes the
# picture card1-publishing.png while the table is on its way (besides its usual pictures).
# Usage: scripts/publish_screenshot.sh [OUTPUT_FOLDER]   (default: build/screenshots/publishing)
# BUILD_DIR chooses the build folder (default: build, as ./run.sh uses it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
out=${1:-$build/screenshots/publishing}
python=${KURZ_PYTHON:-/usr/bin/python3}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKURZ_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target kurz_screenshot
tool=$(find "$build" -name kurz_screenshot -type f -perm -u+x | head -n 1)

work=$(mktemp -d "${TMPDIR:-/tmp}/kurz-publish-shot.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/web"
cp server/config.php "$work/web/config.php"
password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=')

# The server ends when its standard input closes.
coproc SERVER {
    KURZ_FTP_PASSWORD="$password" exec "$python" tests/support/scriptedftp.py \
        --scenario slow-line --root "$work/web" --user kurz --log "$work/ftp.log"
}
read -r -t 15 -u "${SERVER[0]}" ready
port=${ready#PORT }

KURZ_SCREENSHOT_PASSWORD="$password" ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=xcb \
    xvfb-run --auto-servernum --server-args="-screen 0 1600x1000x24" \
    "$tool" "$out" "127.0.0.1:$port" kurz
exec {SERVER[1]}>&-
wait "$SERVER_PID" || true
echo "Picture of the publish: $out/card1-publishing.png"
