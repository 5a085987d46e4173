#!/usr/bin/python3
"""A real FTP server for the tests: pyftpdlib on 127.0.0.1 at a port the system chooses.

Usage: ftpserver.py --root DIR --user NAME --log FILE   (password in env KURZ_FTP_PASSWORD)

Prints "PORT <n>" on stdout once it listens. Every command received is appended to FILE, one a
line, the argument of PASS masked. Active mode is allowed (PORT to the client's own address).
The server stops when its standard input closes, so it never outlives the test that started it.
"""
import argparse
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def watch_stdin():
    sys.stdin.buffer.read()
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    password = os.environ.get("KURZ_FTP_PASSWORD", "")

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, password, args.root, perm="elradfmwMT")

    class RecordingHandler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            text = "PASS ****" if cmd == "PASS" else line
            with open(args.log, "a", encoding="utf-8", errors="replace") as log:
                log.write(text + "\n")
            super().pre_process_command(line, cmd, arg)

    RecordingHandler.authorizer = authorizer
    RecordingHandler.banner = "kurz test server ready."
    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)

    server = FTPServer(("127.0.0.1", 0), RecordingHandler)
    threading.Thread(target=watch_stdin, daemon=True).start()
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
