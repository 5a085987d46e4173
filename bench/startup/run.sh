#!/usr/bin/env bash
# Builds kurz and the start benches as a release build into build-bench/ and runs them: the start
# on a private Xvfb, then the cost of the first "Konfiguration" without a session bus and beside
# a real GNOME Keyring. Usage: bench/startup/run.sh [runs] (15 by default)
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-15}
source scripts/deps.sh
kurz_install_missing "${KURZ_BUILD_PACKAGES[@]}" libxcb1-dev xvfb gnome-keyring dbus-daemon \
    dbus-bin libsecret-1-0
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKURZ_BUILD_BENCH=ON >/dev/null
cmake --build build-bench -t kurz bench_startup bench_startup_empty bench_startup_keyring
xvfb-run -a -s "-screen 0 1280x1024x24" build-bench/bench/startup/bench_startup \
    build-bench/kurz build-bench/bench/startup/bench_startup_empty --runs "$runs"
echo
echo 'The first "Konfiguration":'
env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY build-bench/bench/startup/bench_startup_keyring \
    build-bench/kurz
sh tests/support/with_keyring.sh build-bench/bench/startup/bench_startup_keyring \
    "$PWD/build-bench/kurz"
