#!/usr/bin/python3
"""A real FTP server for the tests: pyftpdlib on 127.0.0.1 at a port the system chooses.

Usage: ftpserver.py --root DIR --user NAME --log FILE [--tls ca|self|wrongname] [--port N]
       ftpserver.py --root DIR --user NAME --log FILE --tls given --cert PEM --key KEY
       (password in env KURZ_FTP_PASSWORD)

Prints "PORT <n>" on stdout once it listens. Every command received is appended to FILE, one a
line, the argument of PASS masked. Active mode (PORT to the client's own address) and passive
mode (EPSV, PASV) are both allowed.

--tls makes it an FTPES server that requires TLS on the control and the data connections. The
certificate is made with openssl in the folder of FILE: "ca" signed by a CA of its own (ca.pem
there) for 127.0.0.1 and localhost, "self" self-signed for 127.0.0.1, "wrongname" signed by the
CA but for another name, "given" the certificate and key named by --cert and --key (one a test
made itself). --port listens on that port instead (a restart at the same address).
The server stops when its standard input closes, so it never outlives the test that started it.
"""
import argparse
import logging
import os
import subprocess
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def watch_stdin():
    sys.stdin.buffer.read()
    os._exit(0)


def openssl(folder, *arguments):
    subprocess.run(["openssl"] + list(arguments), cwd=folder, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


EC_KEY = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]


def make_certificate(folder, kind):
    """server.pem and server.key in folder, and ca.pem for the kinds signed by the test CA."""
    if kind == "self":
        openssl(folder, "req", "-x509", *EC_KEY, "-keyout", "server.key", "-out", "server.pem",
                "-days", "2", "-subj", "/CN=127.0.0.1/O=kurz test server",
                "-addext", "subjectAltName=IP:127.0.0.1")
        return
    openssl(folder, "req", "-x509", *EC_KEY, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=kurz test CA")
    names = "DNS:other.example" if kind == "wrongname" else "IP:127.0.0.1,DNS:localhost"
    with open(os.path.join(folder, "server.ext"), "w") as ext:
        ext.write("subjectAltName=%s\n" % names)
    openssl(folder, "req", *EC_KEY, "-keyout", "server.key", "-out", "server.csr",
            "-subj", "/CN=kurz test server")
    openssl(folder, "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext")


def tls_handler(certfile, keyfile):
    from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

    class DataHandler(TLS_DTPHandler):
        # pyftpdlib 1.5.7 drops a data connection whose TLS handshake starts before RETR or
        # STOR arrives, which is what libcurl does; readable while the handshake runs (as in
        # 1.5.8) keeps it.
        def readable(self):
            if self._ssl_accepting:
                return True
            return super().readable()

    class Handler(TLS_FTPHandler):
        pass

    Handler.certfile = certfile
    Handler.keyfile = keyfile
    Handler.tls_control_required = True
    Handler.tls_data_required = True
    Handler.dtp_handler = DataHandler
    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--tls", choices=["ca", "self", "wrongname", "given"])
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    password = os.environ.get("KURZ_FTP_PASSWORD", "")

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, password, args.root, perm="elradfmwMT")

    base = FTPHandler
    if args.tls == "given":
        base = tls_handler(args.cert, args.key)
    elif args.tls:
        folder = os.path.dirname(os.path.abspath(args.log))
        make_certificate(folder, args.tls)
        base = tls_handler(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))

    class RecordingHandler(base):
        def pre_process_command(self, line, cmd, arg):
            text = "PASS ****" if cmd == "PASS" else line
            with open(args.log, "a", encoding="utf-8", errors="replace") as log:
                log.write(text + "\n")
            super().pre_process_command(line, cmd, arg)

    RecordingHandler.authorizer = authorizer
    RecordingHandler.banner = "kurz test server ready."
    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)

    server = FTPServer(("127.0.0.1", args.port), RecordingHandler)
    threading.Thread(target=watch_stdin, daemon=True).start()
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
