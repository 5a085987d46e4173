#!/usr/bin/env bash
# Installs the Debian packages that kurz needs to build, run and test, but only those missing.
# Usage: scripts/deps.sh PACKAGE...   (sourced by run.sh and test.sh)
set -euo pipefail

kurz_install_missing() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installiere fehlende Pakete: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    # No package may start a system service (openssh-server would start sshd on port 22):
    # Debian's invoke-rc.d asks /usr/sbin/policy-rc.d, and 101 forbids. Only a policy of our own
    # is removed again.
    local policy=/usr/sbin/policy-rc.d own_policy=""
    if [ ! -e "$policy" ]; then
        printf '#!/bin/sh\n# kurz: no service starts while packages are installed\nexit 101\n' |
            $sudo tee "$policy" >/dev/null
        $sudo chmod 755 "$policy"
        own_policy=1
    fi
    local status=0
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" || status=$?
    if [ -n "$own_policy" ]; then
        $sudo rm -f "$policy"
    fi
    return $status
}

# What building and running the program needs.
KURZ_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libcurl4-openssl-dev
                     libssl-dev fonts-dejavu-core libqrencode-dev qt6-svg-dev
                     qtkeychain-qt6-dev qt6-translations-l10n
                     # Qt SQL's SQLite driver (QSQLITE) for the click statistics, and SQLite's
                     # header for their bulk write on the driver's handle
                     libqt6sql6-sqlite libsqlite3-dev
                     # Qt Charts for the statistics view (module kurz-statsview.so); its CMake
                     # files need Qt OpenGL's, which qt6-charts-dev does not pull in
                     qt6-charts-dev libqt6opengl6-dev)
# What the tests need on top: real FTP, FTPES and SFTP servers, PHP for the link table, clang for
# the fuzz targets, Apache with mod_php for the resolver.
KURZ_TEST_PACKAGES=(python3-pyftpdlib python3-openssl openssl python3-asyncssh openssh-sftp-server
                    php-cli clang libclang-rt-14-dev zbar-tools apache2 libapache2-mod-php
                    # installing and packaging: menu entry and metainfo checks, the window under
                    # Xvfb, the Debian package
                    desktop-file-utils appstream xvfb x11-utils dpkg-dev
                    # the password in a real GNOME Keyring on a session bus of the test's own
                    gnome-keyring dbus-daemon dbus-bin libsecret-1-0
                    # the CSV export opened by a real spreadsheet program (LibreOffice Calc
                    # without its GUI, about 250 MiB installed)
                    libreoffice-calc-nogui
                    # the servers hosters run: OpenSSH's sshd, nginx with PHP-FPM, the libraries
                    # of the FTP servers below, setfacl for the web spaces of their test account
                    openssh-server acl nginx php-fpm libcap2 libpam0g libpam-modules libwrap0
                    libacl1 libidn2-0 libhiredis0.14 libmemcached11 libmemcachedutil2
                    libpcre2-posix3 libsodium23)
# FTP servers that conflict with each other as installed packages (ftp-server): fetched with
# apt-get download and unpacked beside the build by scripts/test-servers.sh.
KURZ_FTP_SERVER_PACKAGES=(vsftpd proftpd-core proftpd-mod-crypto pure-ftpd)
# What bench/publish/run-slowlink.sh needs on top of the build: the tests' FTP, FTPES and SFTP
# servers and the curl command-line tool as the baseline.
KURZ_BENCH_PACKAGES=(curl python3-pyftpdlib python3-openssl openssl python3-asyncssh
                     openssh-sftp-server)
