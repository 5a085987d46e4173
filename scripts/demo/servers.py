#!/usr/bin/python3
"""Starts the two servers of the kurz demo over one web space folder, on 127.0.0.1 only and at
free ports: an FTP server (pyftpdlib, active mode allowed) and PHP's built-in web server with the
demo router. Prints "FTP_PORT=<n>", "HTTP_PORT=<n>" and "READY" on standard output, then serves
until SIGTERM or SIGINT (or, with --stop-on-eof, until standard input closes) and stops both.

Usage: /usr/bin/python3 servers.py WEB_SPACE USER PASSWORD_FILE [--stop-on-eof] [--kind KIND]
The password is read from PASSWORD_FILE so that it never shows in a process list.
KIND is "classic" (plain FTP, the default), "ftpes" (FTP that requires TLS, with a self-signed
certificate, so that kurz asks whether to trust it) or "sftp" (SSH file transfer with a new host
key); FTP_PORT is then the port of that server. FTPES and SFTP run the tests' server scripts
(tests/support/ftpserver.py, sftpserver.py) over the same web space.
Needs Debian's python3-pyftpdlib (/usr/bin/python3) and php-cli; FTPES also openssl and
python3-openssl, SFTP python3-asyncssh and openssh-sftp-server.
"""

import logging
import os
import signal
import socket
import subprocess
import sys
import threading
import time
import urllib.error
import urllib.request

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

HOST = "127.0.0.1"
ROUTER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "router.php")
SUPPORT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support")


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind((HOST, 0))
        return probe.getsockname()[1]


def http_answers(port):
    try:
        urllib.request.urlopen(f"http://{HOST}:{port}/", timeout=1)
    except urllib.error.HTTPError:
        return True  # the resolver's 404: the server is up
    except OSError:
        return False
    return True


def start_php(web_space):
    """Starts php -S at a free port; retries when another process took the port first."""
    for _ in range(5):
        port = free_port()
        php = subprocess.Popen(
            ["php", "-S", f"{HOST}:{port}", "-t", web_space, ROUTER],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if php.poll() is not None:
                break
            if http_answers(port):
                return php, port
            time.sleep(0.05)
        php.kill()
        php.wait()
    sys.exit("PHP-Webserver konnte nicht gestartet werden (php-cli installiert?)")


def make_ftp_server(web_space, user, password):
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, web_space, perm="elradfmw")
    handler = type("DemoFtpHandler", (FTPHandler,), {})
    handler.authorizer = authorizer
    handler.banner = "kurz demo FTP server"
    # Plain active mode: the server connects back to the client on 127.0.0.1.
    handler.permit_foreign_addresses = False
    handler.permit_privileged_ports = False
    server = FTPServer((HOST, 0), handler)
    server.max_cons = 16
    return server


def start_secure_server(kind, web_space, user, password):
    """The FTPES or SFTP server of the tests as a child process; its port."""
    folder = os.path.join(os.path.dirname(os.path.abspath(web_space)), "kurz-demo-" + kind)
    os.makedirs(folder, exist_ok=True)
    script = "ftpserver.py" if kind == "ftpes" else "sftpserver.py"
    command = [sys.executable, os.path.join(SUPPORT, script), "--root", web_space,
               "--user", user, "--log", os.path.join(folder, "commands.log")]
    if kind == "ftpes":
        command += ["--tls", "self"]
    child = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             env=dict(os.environ, KURZ_FTP_PASSWORD=password))
    line = child.stdout.readline().decode()
    if not line.startswith("PORT "):
        sys.exit("Der %s-Server konnte nicht gestartet werden." % kind.upper())
    return child, int(line.split()[1])


def parse_arguments():
    arguments = sys.argv[1:]
    options = {"stop_on_eof": False, "kind": "classic"}
    while len(arguments) > 3:
        if arguments[3] == "--stop-on-eof":
            options["stop_on_eof"] = True
            del arguments[3]
        elif arguments[3] == "--kind" and len(arguments) > 4 and \
                arguments[4] in ("classic", "ftpes", "sftp"):
            options["kind"] = arguments[4]
            del arguments[3:5]
        else:
            sys.exit(__doc__)
    if len(arguments) != 3:
        sys.exit(__doc__)
    return arguments, options


def main():
    (web_space, user, password_file), options = parse_arguments()
    logging.basicConfig(level=logging.WARNING, format="FTP: %(message)s")
    with open(password_file, encoding="utf-8") as source:
        password = source.read().strip()

    secure = None
    if options["kind"] == "classic":
        ftp = make_ftp_server(web_space, user, password)
        ftp_port = ftp.socket.getsockname()[1]
    else:
        ftp = None
        secure, ftp_port = start_secure_server(options["kind"], web_space, user, password)
    php, http_port = start_php(web_space)
    stopping = threading.Event()

    def stop(*_):
        stopping.set()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    if options["stop_on_eof"]:
        threading.Thread(target=lambda: (sys.stdin.read(), os.kill(os.getpid(), signal.SIGTERM)),
                         daemon=True).start()

    print(f"FTP_PORT={ftp_port}", flush=True)
    print(f"HTTP_PORT={http_port}", flush=True)
    print("READY", flush=True)
    try:
        while not stopping.is_set() and php.poll() is None:
            if ftp is not None:
                ftp.serve_forever(timeout=0.2, blocking=False, handle_exit=False)
            else:
                stopping.wait(0.2)
    finally:
        if ftp is not None:
            ftp.close_all()
        if secure is not None:
            secure.stdin.close()
            secure.wait(timeout=5)
        php.terminate()
        try:
            php.wait(timeout=5)
        except subprocess.TimeoutExpired:
            php.kill()


if __name__ == "__main__":
    main()
