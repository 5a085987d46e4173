#!/bin/sh
# Runs a test program beside a real, unlocked GNOME Keyring on a D-Bus session bus of its own,
# with a home folder of its own, so that no keyring of the user is touched.
# Usage: dbus-run-session -- sh with_keyring.sh PROGRAM [ARGUMENTS]
# (called that way when started outside a session bus of its own).
set -eu
if [ "${KURZ_KEYRING_BUS:-}" != 1 ]; then
    KURZ_KEYRING_BUS=1 exec dbus-run-session -- sh "$0" "$@"
fi
home=$(mktemp -d)
keyring=
cleanup() {
    [ -n "$keyring" ] && kill "$keyring" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
export XDG_RUNTIME_DIR="$home/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# --unlock reads the password of the login keyring from standard input and creates that keyring
# unlocked; an empty password would ask through a prompter, which needs a screen.
printf 'kurz-test' | gnome-keyring-daemon --foreground --unlock --components=secrets \
    >"$home/daemon.log" 2>&1 &
keyring=$!
# Wait (at most ten seconds) until the Secret Service answers on the bus.
attempt=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
    grep -q 'boolean true'; do
    attempt=$((attempt + 1))
    if [ "$attempt" -gt 100 ]; then
        cat "$home/daemon.log" >&2
        echo "gnome-keyring-daemon did not start" >&2
        exit 1
    fi
    sleep 0.1
done
"$@"
