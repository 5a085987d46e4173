#!/usr/bin/env bash
# scripts/demo.sh as a user starts it: the copy of the program it runs finds everything it loads
# later (kurz-transports.so for the first connection, kurz-statsview.so for the statistics view)
# beside itself, and ending the program stops the servers.
# Usage: tst_demo_script.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
program_dir="$build/demo"
log=$(mktemp)
trap 'rm -f "$log"' EXIT

rm -f "$program_dir/kurz" "$program_dir"/kurz-*.so
KURZ_BUILD_DIR="$build" QT_QPA_PLATFORM=offscreen "$root/scripts/demo.sh" >"$log" 2>&1 &
demo=$!
# The demo prints its banner just before it starts the program.
for _ in $(seq 1 100); do
    grep -q "Die Server laufen" "$log" && break
    kill -0 "$demo" 2>/dev/null || break
    sleep 0.1
done
status=0
if ! grep -q "Die Server laufen" "$log"; then
    echo "FAIL: the demo did not start"; cat "$log"; status=1
fi
for module in "$build"/kurz-*.so; do
    name=$(basename "$module")
    if ! cmp -s "$module" "$program_dir/$name"; then
        echo "FAIL: $name is not beside the demo's program"; status=1
    fi
done
# End the program as the window's close would; the demo then stops its servers.
for _ in $(seq 1 50); do
    pkill -TERM -xf "$program_dir/kurz" && break
    sleep 0.1
done
wait "$demo" || true
if ! grep -q "Demo-Server gestoppt." "$log"; then
    echo "FAIL: the servers were not stopped"; cat "$log"; status=1
fi
[ $status -eq 0 ] && echo "PASS"
exit $status
