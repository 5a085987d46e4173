#!/usr/bin/env bash
# Fetches the FTP servers that hosters run (vsftpd, ProFTPD, Pure-FTPd) and unpacks them into a
# folder of the build tree, only when missing. Their packages conflict with each other, so they
# are not installed: `apt-get download` and `dpkg -x` never run a maintainer script and start no
# service. Their libraries come as ordinary packages through scripts/deps.sh.
# Usage: scripts/test-servers.sh DEST   (called by test.sh with build-test/test-servers)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
dest=${1:?usage: scripts/test-servers.sh DEST}

# The unpacked tree is kept per package version: a newer Debian package is fetched again.
stamp="$dest/packages"
wanted=""
for pkg in "${KURZ_FTP_SERVER_PACKAGES[@]}"; do
    version=$(apt-cache policy "$pkg" | sed -n 's/^ *Candidate: //p')
    if [ -z "$version" ] || [ "$version" = "(none)" ]; then
        apt-get update -qq
        version=$(apt-cache policy "$pkg" | sed -n 's/^ *Candidate: //p')
    fi
    wanted+="$pkg=$version"$'\n'
done
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "${wanted%$'\n'}" ]; then
    exit 0
fi

echo "Hole die FTP-Server für die Tests: ${KURZ_FTP_SERVER_PACKAGES[*]}"
work=$(mktemp -d)
# apt-get download fetches as the user _apt where it can write.
chown _apt "$work" 2>/dev/null || true
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download -qq $(printf '%s' "$wanted" | tr '\n' ' '))
rm -rf "$dest.new"
mkdir -p "$dest.new"
for deb in "$work"/*.deb; do
    dpkg -x "$deb" "$dest.new"
done
printf '%s' "$wanted" >"$dest.new/packages"
rm -rf "$dest"
mv "$dest.new" "$dest"
