#!/usr/bin/env bash
# Installs kurz into a temporary prefix and checks what a desktop sees: the tree, the menu entry
# (desktop-file-validate), the AppStream metainfo (appstreamcli), and the installed program,
# started under Xvfb until its window shows, with the window class that the menu entry names,
# then closed by its close button's message.
# Usage: tst_install.sh BUILD_FOLDER
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
python=${KURZ_PYTHON:-/usr/bin/python3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null

# The tree.
expected=(
    bin/kurz
    bin/kurz-cli
    share/applications/kurz.desktop
    share/metainfo/de.kurz_entwickler.kurz.metainfo.xml
    share/icons/hicolor/scalable/apps/kurz.svg
    share/kurz/LICENSE
    share/kurz/README.md
    share/doc/kurz/copyright
)
for size in 16 32 48 64 128; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/kurz.png")
done
for file in "${expected[@]}"; do
    [ -f "$prefix/$file" ] || fail "missing $file"
done
[ -x "$prefix/bin/kurz" ] || fail "bin/kurz is not executable"
[ -x "$prefix/bin/kurz-cli" ] || fail "bin/kurz-cli is not executable"
# The module the program loads when the web space or the keyring is first asked for.
compgen -G "$prefix/lib*/kurz/kurz-transports.so" >/dev/null || fail "missing lib/kurz/kurz-transports.so"
# The module the program loads when the statistics view is first opened.
compgen -G "$prefix/lib*/kurz/kurz-statsview.so" >/dev/null || fail "missing lib/kurz/kurz-statsview.so"
for size in 16 32 48 64 128; do
    cmp -s "$source_dir/src/gui/icons/kurz-$size.png" \
        "$prefix/share/icons/hicolor/${size}x${size}/apps/kurz.png" || fail "icon $size differs"
done
diff -r "$source_dir/server" "$prefix/share/kurz/server" || fail "server files differ"
cmp -s "$source_dir/LICENSE" "$prefix/share/kurz/LICENSE" || fail "licence differs"
grep -q '^Copyright (c) .* kurz-Entwickler$' "$prefix/share/kurz/LICENSE" || fail "licence holder"

# The installed command line, without a display or a session bus: it answers, and it uses the
# kurz.ini of the window beside it (the prefix is writable here, so the one in bin/).
cli() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS HOME="$work/home" \
        XDG_RUNTIME_DIR= "$prefix/bin/kurz-cli" "$@"
}
mkdir -p "$work/home"
[ "$(cli --version)" = "kurz-cli 2.0" ] || fail "kurz-cli --version"
cli --help | grep -qF "Einstellungen: $prefix/bin/kurz.ini (dieselben wie im Fenster)." ||
    fail "kurz-cli does not use the window's kurz.ini"
status=0
cli list >"$work/cli.txt" 2>&1 || status=$?
[ "$status" = 1 ] && grep -q "Bitte eine Konfiguration anlegen!" "$work/cli.txt" ||
    { cat "$work/cli.txt"; fail "kurz-cli list without kurz.ini: status $status"; }

# The menu entry and the metainfo, as the desktop's tools check them.
desktop=$prefix/share/applications/kurz.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/de.kurz_entwickler.kurz.metainfo.xml" >"$work/as.txt" 2>&1 ||
    { cat "$work/as.txt"; fail "appstreamcli validate"; }
appstreamcli validate --no-net "$build/data/test/de.kurz_entwickler.kurz.metainfo.xml" >"$work/as.txt" 2>&1 ||
    { cat "$work/as.txt"; fail "appstreamcli validate (with a screenshot)"; }
grep -qx 'Name=Links verkürzen' "$desktop" || fail "Name"
grep -qx 'Categories=Network;Utility;' "$desktop" || fail "Categories"
grep -q '^Comment=' "$desktop" && grep -q '^Comment\[de\]=' "$desktop" || fail "Comments"
window_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[ -n "$window_class" ] || fail "StartupWMClass"

# The installed program: its window appears with that class and closes on request.
cat >"$work/run.sh" <<SCRIPT
set -u
# xwininfo prints the window's German title only in a UTF-8 locale; the test may run without one.
export LC_ALL=C.UTF-8
# The display may take a moment to accept clients when the machine is busy.
for attempt in \$(seq 100); do
    xwininfo -root >/dev/null 2>&1 && break
    sleep 0.1
done
"$prefix/bin/kurz" &
pid=\$!
window=
# A sanitized build on a busy machine takes a while to show its window: up to 30 s.
for attempt in \$(seq 300); do
    window=\$(xwininfo -root -tree | awk '/"Links verkürzen"/ { print \$1; exit }')
    [ -n "\$window" ] && break
    sleep 0.1
done
if [ -z "\$window" ]; then
    kill \$pid
    echo "no window"
    exit 1
fi
xprop -id "\$window" WM_CLASS
"$python" "$here/close_window.py" "\$window"
wait \$pid
SCRIPT
mkdir -p "$work/home"
HOME=$work/home XDG_CONFIG_HOME= XDG_RUNTIME_DIR= QT_QPA_PLATFORM=xcb \
    xvfb-run --auto-servernum bash "$work/run.sh" >"$work/window.txt" 2>&1 ||
    { cat "$work/window.txt"; fail "the installed program did not show its window and end"; }
grep -qx "WM_CLASS(STRING) = \"$window_class\", \"$window_class\"" "$work/window.txt" ||
    { cat "$work/window.txt"; fail "window class is not $window_class"; }
echo "PASS"
