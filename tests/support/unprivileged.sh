#!/bin/sh
# Runs a test program as the unprivileged user nobody when started as root, as it is: root may
# write into read-only folders, and the test needs them to refuse. The program's environment
# is kept, except that KURZ_SOURCE_DIR points to a copy of the test servers' scripts that nobody
# may read, and KURZ_PROGRAM to a copy of the program it names: the source and build trees may lie
# in a folder only root can enter.
set -eu
if [ "$(id -u)" -ne 0 ]; then
    exec "$@"
fi
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
mkdir -p "$copy/tests/support"
cp "${KURZ_SOURCE_DIR:?}"/tests/support/*.py "$copy/tests/support/"
# A program the test starts itself (KURZ_PROGRAM) is copied as well, for the same reason.
if [ -n "${KURZ_PROGRAM:-}" ]; then
    cp "$KURZ_PROGRAM" "$copy/"
    KURZ_PROGRAM=$copy/$(basename "$KURZ_PROGRAM")
    export KURZ_PROGRAM
fi
chmod -R a+rX "$copy"
KURZ_SOURCE_DIR=$copy setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
