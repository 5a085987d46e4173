#!/usr/bin/env bash
# Builds the Debian package with scripts/package.sh (a release build of its own) and inspects
# it with dpkg-deb: the files below /usr and the dependencies that dpkg-shlibdeps found.
# Usage: tst_package.sh PACKAGE_BUILD_FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -f "$1"/kurz_*.deb
package=$("$source_dir/scripts/package.sh" "$1")
[ -f "$package" ] || fail "no package"
case $(basename "$package") in
    kurz_*_*.deb) ;;
    *) fail "package name $(basename "$package")" ;;
esac

dpkg-deb -c "$package" | awk '{ print $6 }' >"$work/files.txt"
for file in ./usr/bin/kurz ./usr/bin/kurz-cli ./usr/share/applications/kurz.desktop \
    ./usr/share/metainfo/de.kurz_entwickler.kurz.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/kurz.svg \
    ./usr/share/icons/hicolor/48x48/apps/kurz.png ./usr/share/kurz/LICENSE \
    ./usr/share/kurz/README.md ./usr/share/kurz/server/index.php \
    ./usr/share/kurz/server/config.php ./usr/share/kurz/server/.htaccess \
    ./usr/share/doc/kurz/copyright; do
    grep -qx "$file" "$work/files.txt" || { cat "$work/files.txt"; fail "missing $file"; }
done
grep -qE '^\./usr/lib[^/]*(/[^/]+)?/kurz/kurz-transports\.so$' "$work/files.txt" ||
    { cat "$work/files.txt"; fail "missing kurz-transports.so"; }
grep -qE '^\./usr/lib[^/]*(/[^/]+)?/kurz/kurz-statsview\.so$' "$work/files.txt" ||
    { cat "$work/files.txt"; fail "missing kurz-statsview.so"; }
if grep -v '^\./usr/' "$work/files.txt" | grep -qv '^\./$'; then
    cat "$work/files.txt"
    fail "files outside /usr"
fi

dpkg-deb -I "$package" >"$work/info.txt"
field() {
    sed -n "s/^ $1: //p" "$work/info.txt"
}
[ "$(field Package)" = kurz ] || fail "Package"
depends=$(field Depends)
for library in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libcurl4 libqt6keychain1 libqt6charts6; do
    [[ "$depends" == *"$library"* ]] || { cat "$work/info.txt"; fail "Depends lacks $library"; }
done
[[ "$depends" != *libasan* ]] || fail "package built with sanitizers"
echo "PASS: $(basename "$package"): Depends: $depends"
