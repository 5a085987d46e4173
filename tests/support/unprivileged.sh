#!/bin/sh
# Runs a test program as the unprivileged user nobody when started as root, as it is: root may
# write into read-only folders, and the test needs them to refuse. The program's environment
# is kept.
set -eu
if [ "$(id -u)" -ne 0 ]; then
    exec "$@"
fi
exec setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
