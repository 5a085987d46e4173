#!/usr/bin/env bash
# The kurz demo: a web space on this computer, so that kurz can be tried without one.
#
#   scripts/demo.sh [--kind ftpes|sftp]
#       Starts, on 127.0.0.1 only and at free ports, an FTP server (pyftpdlib) and PHP's
#       built-in web server over a demo web space in a temporary folder (the files of server/),
#       writes a kurz.ini for them beside a copy of the program in $KURZ_BUILD_DIR/demo/ and
#       starts that copy. When the program ends, both servers stop and the folder is removed.
#       --kind ftpes or sftp serves the web space over FTP with TLS (self-signed certificate) or
#       SFTP instead, and the Host setting names that kind: kurz asks whether to trust it.
#       A kurz.ini beside $KURZ_BUILD_DIR/kurz is never touched.
#   scripts/demo.sh --servers-only WEB_SPACE USER PASSWORD_FILE
#       Fills WEB_SPACE with the files of server/ and runs the two servers over it until
#       standard input closes or SIGTERM arrives. Prints FTP_PORT=, HTTP_PORT= and READY.
#       This is how the tests start the demo servers.
#
# KURZ_BUILD_DIR (default: build/ of the repository) holds the program kurz and the helper
# scripts/tools/kurz_write_ini. Needs php-cli and python3-pyftpdlib (./run.sh --demo installs them).
set -euo pipefail

KURZ_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KURZ_BUILD_DIR="${KURZ_BUILD_DIR:-$KURZ_ROOT/build}"
KURZ_DEMO_PYTHON=/usr/bin/python3
KURZ_DEMO_USER=demo

# Copies the web space's files (everything in server/: resolver, empty link table, .htaccess)
# into the folder $1.
demo_fill_web_space() {
    mkdir -p "$1"
    cp -R "$KURZ_ROOT/server/." "$1/"
}

# Runs the servers in the foreground; arguments as for servers.py.
demo_run_servers() {
    exec "$KURZ_DEMO_PYTHON" "$KURZ_ROOT/scripts/demo/servers.py" "$@"
}

demo_servers_only() {
    if [ $# -ne 3 ]; then
        echo "Aufruf: scripts/demo.sh --servers-only WEBSPACE BENUTZER PASSWORTDATEI" >&2
        exit 2
    fi
    demo_fill_web_space "$1"
    demo_run_servers "$1" "$2" "$3" --stop-on-eof
}

# Waits until the servers have written READY to the file $1; fails when the process $2 ends.
demo_wait_ready() {
    local tries=0
    until grep -q '^READY$' "$1" 2>/dev/null; do
        if ! kill -0 "$2" 2>/dev/null || [ $tries -ge 200 ]; then
            echo "Die Demo-Server konnten nicht gestartet werden." >&2
            return 1
        fi
        tries=$((tries + 1))
        sleep 0.05
    done
}

demo_port() {
    sed -n "s/^$1=//p" "$2"
}

demo_check_build() {
    local missing=0
    for file in "$KURZ_BUILD_DIR/kurz" "$KURZ_BUILD_DIR/scripts/tools/kurz_write_ini"; do
        if [ ! -x "$file" ]; then
            echo "Nicht gefunden: $file (erst bauen, zum Beispiel mit ./run.sh --demo)." >&2
            missing=1
        fi
    done
    return $missing
}

demo_print_table() {
    echo
    echo "Die Link-Tabelle config.php der Demo enthielt am Ende:"
    sed -e 's/\r$//' -e '1s/^\xEF\xBB\xBF//' -e 's/^/    /' "$1/config.php"
}

demo_main() {
    local kind=classic
    if [ "${1:-}" = "--kind" ] && { [ "${2:-}" = ftpes ] || [ "${2:-}" = sftp ]; }; then
        kind="$2"
    elif [ $# -gt 0 ]; then
        echo "Aufruf: scripts/demo.sh [--kind ftpes|sftp]" >&2
        exit 2
    fi
    demo_check_build
    local temp program_dir="$KURZ_BUILD_DIR/demo"
    temp="$(mktemp -d "${TMPDIR:-/tmp}/kurz-demo.XXXXXX")"
    DEMO_TEMP="$temp"
    trap demo_stop EXIT
    trap 'exit 130' INT TERM

    local web="$temp/webspace" password
    demo_fill_web_space "$web"
    password="$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')"
    (umask 077 && printf '%s\n' "$password" >"$temp/ftp-password")

    "$KURZ_DEMO_PYTHON" "$KURZ_ROOT/scripts/demo/servers.py" "$web" "$KURZ_DEMO_USER" \
        "$temp/ftp-password" --kind "$kind" >"$temp/servers.out" </dev/null &
    DEMO_SERVERS_PID=$!
    demo_wait_ready "$temp/servers.out" "$DEMO_SERVERS_PID"
    local ftp_port http_port
    ftp_port="$(demo_port FTP_PORT "$temp/servers.out")"
    http_port="$(demo_port HTTP_PORT "$temp/servers.out")"

    local host="127.0.0.1:$ftp_port" kind_text="FTP, aktiver Modus"
    case "$kind" in
    ftpes) host="ftpes://127.0.0.1:$ftp_port/" kind_text="FTPES, selbst ausgestelltes Zertifikat" ;;
    sftp) host="sftp://127.0.0.1:$ftp_port/" kind_text="SFTP, neuer Schlüssel" ;;
    esac
    mkdir -p "$program_dir"
    cp "$KURZ_BUILD_DIR/kurz" "$program_dir/kurz"
    # The program loads its modules (connections, statistics view) from beside itself.
    local module
    for module in "$KURZ_BUILD_DIR"/kurz-*.so; do
        [ -e "$module" ] && cp "$module" "$program_dir/"
    done
    # The command line beside it uses the same kurz.ini.
    if [ -x "$KURZ_BUILD_DIR/kurz-cli" ]; then
        cp "$KURZ_BUILD_DIR/kurz-cli" "$program_dir/kurz-cli"
    fi
    rm -f "$program_dir/kurz-known-hosts"
    printf '%s\n' "$KURZ_DEMO_USER" "$password" "$host" "http://127.0.0.1:$http_port/" |
        "$KURZ_BUILD_DIR/scripts/tools/kurz_write_ini" "$program_dir/kurz.ini"

    # shellcheck disable=SC1111  # German quotation marks, meant as text
    cat <<EOF
kurz-Demo: ein Webspace auf diesem Rechner, nur unter 127.0.0.1 erreichbar.
  Webspace (vorübergehend):  $web
  Server:                    $host (Login "$KURZ_DEMO_USER", Passwort zufällig, $kind_text)
  Webserver (PHP):           http://127.0.0.1:$http_port/
  Programm und kurz.ini:     $program_dir/
  Kommandozeile:             $program_dir/kurz-cli --help
Die Konfiguration ist schon eingetragen: Link einfügen, „Verkürzen“, dann „Hochladen“.
Der Kurzlink steht danach im Klemmbrett; im Browser geöffnet, leitet er auf den Link weiter.
Die Server laufen, bis das Programm beendet wird.
EOF
    local status=0
    "$program_dir/kurz" || status=$?
    demo_print_table "$web"
    return $status
}

# The EXIT trap of the demo: stops the servers and removes the temporary folder.
DEMO_TEMP=""
DEMO_SERVERS_PID=""
demo_stop() {
    if [ -n "$DEMO_SERVERS_PID" ] && kill -0 "$DEMO_SERVERS_PID" 2>/dev/null; then
        kill -TERM "$DEMO_SERVERS_PID" 2>/dev/null || true
        wait "$DEMO_SERVERS_PID" 2>/dev/null || true
        echo "Demo-Server gestoppt."
    fi
    if [ -n "$DEMO_TEMP" ]; then
        rm -rf "$DEMO_TEMP"
    fi
}

if [ "${1:-}" = "--servers-only" ]; then
    shift
    demo_servers_only "$@"
else
    demo_main "$@"
fi
