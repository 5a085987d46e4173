#!/usr/bin/python3
"""A real SFTP server for the tests: an asyncssh SSH server with password login whose "sftp"
subsystem runs OpenSSH's own sftp-server with its start folder set to the web space.

Usage: sftpserver.py --root DIR --user NAME --log FILE [--hostkey FILE]
       (password in env KURZ_FTP_PASSWORD)

Listens on 127.0.0.1 at a port the system chooses and prints "PORT <n> <SHA256 fingerprint>
<public key in OpenSSH form>" once it listens. The host key is read from FILE (default: "hostkey" beside the log), or made
there (ed25519) when FILE does not exist. The log gets "LOGIN", then
"PASS ****" for every password the client sends, "(closed)" when a session ends. The server stops when its standard input closes.
"""
import argparse
import asyncio
import os
import subprocess
import sys
import threading
import warnings

warnings.filterwarnings("ignore")  # asyncssh's notes on old ciphers it does not use here
import asyncssh  # noqa: E402

SFTP_SERVER = "/usr/lib/openssh/sftp-server"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--hostkey")
    args = parser.parse_args()
    password = os.environ.get("KURZ_FTP_PASSWORD", "")

    def record(line):
        with open(args.log, "a", encoding="utf-8") as log:
            log.write(line + "\n")

    class Server(asyncssh.SSHServer):
        def begin_auth(self, username):
            record("LOGIN")
            return True

        def password_auth_supported(self):
            return True

        def validate_password(self, username, given):
            record("PASS ****")
            return username == args.user and given == password

        def session_requested(self):
            return SftpSession()

    class SftpSession(asyncssh.SSHServerSession):
        """The "sftp" subsystem: bytes pass between the channel and sftp-server unchanged."""

        def __init__(self):
            self.chan = None
            self.child = None
            self.pending = []

        def connection_made(self, chan):
            self.chan = chan

        def subsystem_requested(self, subsystem):
            return subsystem == "sftp"

        def session_started(self):
            asyncio.ensure_future(self.start())

        async def start(self):
            self.child = await asyncio.create_subprocess_exec(
                SFTP_SERVER, "-d", args.root, "-e", stdin=subprocess.PIPE,
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            for data in self.pending:
                self.child.stdin.write(data)
            self.pending = []
            while True:
                data = await self.child.stdout.read(65536)
                if not data:
                    break
                self.chan.write(data)
            self.chan.exit(0)

        def data_received(self, data, datatype):
            if self.child is None:
                self.pending.append(data)
            else:
                self.child.stdin.write(data)

        def eof_received(self):
            if self.child is not None:
                self.child.stdin.close()
            return False

        def connection_lost(self, exc):
            record("(closed)")
            if self.child is not None and self.child.returncode is None:
                self.child.kill()

    if not args.hostkey:
        args.hostkey = os.path.join(os.path.dirname(os.path.abspath(args.log)), "hostkey")
    if os.path.exists(args.hostkey):
        key = asyncssh.read_private_key(args.hostkey)
    else:
        key = asyncssh.generate_private_key("ssh-ed25519")
        key.write_private_key(args.hostkey)

    async def serve():
        server = await asyncssh.create_server(
            Server, "127.0.0.1", 0, server_host_keys=[key], encoding=None,
            kbdint_auth=False, public_key_auth=False)
        port = server.sockets[0].getsockname()[1]
        public = key.convert_to_public()
        print("PORT %d %s %s" % (port, public.get_fingerprint("sha256"),
                                 public.export_public_key().decode().strip()), flush=True)
        await asyncio.Event().wait()

    def watch_stdin():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    asyncio.run(serve())


if __name__ == "__main__":
    main()
