#!/usr/bin/python3
"""A scripted FTP server for the faults a real server will not produce.

Usage: scriptedftp.py --scenario NAME --root DIR --user NAME --log FILE
       (password in env KURZ_FTP_PASSWORD)

A small RFC 959 server on 127.0.0.1 at a port the system chooses; it prints "PORT <n>" on stdout
once it listens. It knows USER, PASS, TYPE, PWD, PORT, RETR, STOR, RNFR, RNTO, DELE, MKD, RMD, NOOP and QUIT
and answers everything else (EPRT, PASV, SIZE, ...) with 502. File bytes are sent and stored
unchanged whatever the TYPE, so a test sees exactly what the client passes through. Every command
received is appended to the log file, one a line, the argument of PASS masked; a control
connection that the client closes without QUIT adds the line "(closed)".

A scenario replaces the handling of single commands or of the greeting: write a function
taking (session, argument) and list it in SCENARIOS. A handler returns CLOSE to drop the
connection without a word. Loops that could run for ever are bounded in time. The server stops
when its standard input closes, so it never outlives the test that started it.
"""
import argparse
import os
import socket
import sys
import threading
import time

CLOSE = "close"
ENDLESS_LIMIT_SECONDS = 30


class Session:
    def __init__(self, conn, server):
        self.conn = conn
        self.server = server
        self.reader = conn.makefile("rb")
        self.user = None
        self.logged_in = False
        self.port_address = None
        self.rename_from = None
        self.current_command = None
        self.tiny_packets = server.scenario.get("tiny-packets", False)
        # Seconds of pause after each 4 KiB of data, like a slow line; 0: full speed.
        self.data_pause = 0

    # --- the control connection

    def send_raw(self, data):
        if not self.tiny_packets:
            self.conn.sendall(data)
            return
        for i in range(len(data)):
            self.conn.sendall(data[i:i + 1])
            time.sleep(0.001)

    def reply(self, text):
        self.send_raw("".join(line + "\r\n" for line in text.split("\n")).encode("utf-8"))

    def read_command(self):
        line = self.reader.readline(8192)
        if not line:
            return None
        return line.rstrip(b"\r\n").decode("utf-8", "surrogateescape")

    # --- files and data connections

    def path(self, name):
        return os.path.join(self.server.root, os.path.basename(name))

    def open_data(self):
        return socket.create_connection(self.port_address, timeout=10)

    def send_data(self, data_conn, data):
        if not self.data_pause:
            data_conn.sendall(data)
            return
        for start in range(0, len(data), 4096):
            data_conn.sendall(data[start:start + 4096])
            time.sleep(self.data_pause)

    def receive_data(self, data_conn):
        chunks = []
        while True:
            chunk = data_conn.recv(4096 if self.data_pause else 65536)
            if not chunk:
                return b"".join(chunks)
            chunks.append(chunk)
            time.sleep(self.data_pause)

    def run(self):
        try:
            greeting = self.server.scenario.get("greeting", Session.greet)
            if greeting(self, "") == CLOSE:
                return
            while True:
                line = self.read_command()
                if line is None:
                    self.server.record("(closed)")
                    return
                self.server.record(line)
                name, _, argument = line.partition(" ")
                name = name.upper()
                self.current_command = name
                handler = self.server.scenario.get(name) or getattr(Session, "cmd_" + name, None)
                if handler is None:
                    self.reply("502 Command not implemented.")
                elif handler(self, argument) == CLOSE:
                    return
        except OSError:
            pass
        finally:
            self.reader.close()
            try:
                self.conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.conn.close()

    # --- the standard behaviour

    def greet(self, _):
        self.reply("220 kurz scripted test server ready.")

    def cmd_USER(self, argument):
        self.user = argument
        self.reply("331 Password required for %s." % argument)

    def cmd_PASS(self, argument):
        if self.user == self.server.user and argument == self.server.password:
            self.logged_in = True
            self.reply("230 User logged in.")
        else:
            self.reply("530 Login incorrect.")

    def cmd_TYPE(self, argument):
        if argument.upper() in ("A", "I", "A N"):
            self.reply("200 Type set to %s." % argument.upper())
        else:
            self.reply("504 Type not implemented.")

    def cmd_PWD(self, _):
        self.reply('257 "/" is the current directory.')

    def cmd_PORT(self, argument):
        try:
            numbers = [int(n) for n in argument.split(",")]
            if len(numbers) != 6 or any(n < 0 or n > 255 for n in numbers):
                raise ValueError
        except ValueError:
            self.reply("501 Syntax error in PORT.")
            return
        self.port_address = (".".join(map(str, numbers[:4])), numbers[4] * 256 + numbers[5])
        self.reply("200 PORT command successful.")

    def needs_login(self):
        if not self.logged_in:
            self.reply("530 Not logged in.")
        return not self.logged_in

    def cmd_RETR(self, argument):
        if self.needs_login():
            return
        path = self.path(argument)
        if not os.path.isfile(path):
            self.reply("550 %s: No such file or directory." % argument)
            return
        with open(path, "rb") as f:
            data = f.read()
        self.reply("150 Opening data connection for %s." % argument)
        with self.open_data() as data_conn:
            self.send_data(data_conn, data)
        self.reply("226 Transfer complete.")

    def cmd_STOR(self, argument):
        if self.needs_login():
            return
        self.reply("150 Opening data connection for %s." % argument)
        with self.open_data() as data_conn:
            data = self.receive_data(data_conn)
        with open(self.path(argument), "wb") as f:
            f.write(data)
        self.reply("226 Transfer complete.")

    def cmd_RNFR(self, argument):
        if self.needs_login():
            return
        if os.path.exists(self.path(argument)):
            self.rename_from = self.path(argument)
            self.reply("350 File exists, ready for destination name.")
        else:
            self.reply("550 %s: No such file or directory." % argument)

    def cmd_RNTO(self, argument):
        if self.needs_login():
            return
        if self.rename_from is None:
            self.reply("503 Bad sequence of commands.")
            return
        os.replace(self.rename_from, self.path(argument))
        self.rename_from = None
        self.reply("250 Rename successful.")

    def cmd_DELE(self, argument):
        if self.needs_login():
            return
        if os.path.isfile(self.path(argument)):
            os.remove(self.path(argument))
            self.reply("250 File deleted.")
        else:
            self.reply("550 %s: No such file or directory." % argument)

    def cmd_MKD(self, argument):
        if self.needs_login():
            return
        try:
            os.mkdir(self.path(argument))
            self.reply('257 "%s" created.' % argument)
        except OSError:
            self.reply("550 %s: File exists." % argument)

    def cmd_RMD(self, argument):
        if self.needs_login():
            return
        try:
            os.rmdir(self.path(argument))
            self.reply("250 Directory removed.")
        except OSError:
            self.reply("550 %s: No such directory." % argument)

    def cmd_NOOP(self, _):
        self.reply("200 NOOP ok.")

    def cmd_QUIT(self, _):
        self.reply("221 Goodbye.")
        return CLOSE


# --- scenarios -----------------------------------------------------------------------------------

def refuse(text):
    def handler(session, _):
        session.reply(text)
    return handler


def wait_for_close(session, _):
    """Says nothing and waits until the client gives up."""
    deadline = time.time() + ENDLESS_LIMIT_SECONDS
    session.conn.settimeout(1)
    while time.time() < deadline:
        try:
            if not session.conn.recv(1024):
                break
        except socket.timeout:
            continue
    return CLOSE


def accept_without_data_connection(session, argument):
    """Accepts the transfer but never opens the data connection. Like most servers it has
    already created the file of a STOR by then."""
    if session.needs_login():
        return None
    if session.current_command == "STOR":
        open(session.path(argument), "wb").close()
    session.reply("150 Opening data connection for %s." % argument)
    return None


def drop_during_download(session, argument):
    """Sends the first half of the file, then drops both connections."""
    if session.needs_login():
        return None
    with open(session.path(argument), "rb") as f:
        data = f.read()
    session.reply("150 Opening data connection for %s." % argument)
    with session.open_data() as data_conn:
        data_conn.sendall(data[:len(data) // 2])
    return CLOSE


def drop_during_upload(session, argument):
    """Takes part of the upload, keeps what came as a real server would, then drops both."""
    if session.needs_login():
        return None
    session.reply("150 Opening data connection for %s." % argument)
    with session.open_data() as data_conn:
        chunk = data_conn.recv(16)
    with open(session.path(argument), "wb") as f:
        f.write(chunk)
    return CLOSE


def refuse_rename_over_existing(session, argument):
    if session.rename_from is not None and os.path.exists(session.path(argument)):
        session.rename_from = None
        session.reply("553 %s: File exists, rename refused." % argument)
        return None
    return Session.cmd_RNTO(session, argument)


def multiline_greeting(session, _):
    session.reply("220-Welcome to the kurz scripted test server.\n"
                  "220-This reply spans three lines.\n"
                  "220 Ready.")


def multiline_missing(session, argument):
    session.reply("550-%s:\n The file is not here.\n550 No such file or directory." % argument)


def preliminary_greeting(session, _):
    session.reply("120 Service ready in a moment.")
    session.reply("220 Ready.")


def endless_greeting(session, _):
    deadline = time.time() + ENDLESS_LIMIT_SECONDS
    while time.time() < deadline:
        session.send_raw(b"220-Still greeting you, please wait.\r\n")
        time.sleep(0.01)
    return CLOSE


def endless_data(session, argument):
    if session.needs_login():
        return None
    session.reply("150 Opening data connection for %s." % argument)
    chunk = b"$conf['x'] = \"https://example.org/\";\r\n" * 1000
    deadline = time.time() + ENDLESS_LIMIT_SECONDS
    with session.open_data() as data_conn:
        while time.time() < deadline:
            data_conn.sendall(chunk)
    return CLOSE


def transfer_with(preliminary, final):
    """RETR and STOR as usual, but with the given preliminary and final reply codes."""
    def handler(session, argument):
        if session.needs_login():
            return None
        session.reply("%d Opening data connection for %s." % (preliminary, argument))
        with session.open_data() as data_conn:
            if session.current_command == "RETR":
                with open(session.path(argument), "rb") as f:
                    data_conn.sendall(f.read())
            else:
                chunks = []
                while True:
                    chunk = data_conn.recv(65536)
                    if not chunk:
                        break
                    chunks.append(chunk)
                with open(session.path(argument), "wb") as f:
                    f.write(b"".join(chunks))
        session.reply("%d Transfer complete." % final)
        return None
    return {"RETR": handler, "STOR": handler}


def long_reply(session, argument):
    session.reply("550 " + "x" * 100000 + " " + argument)


SLOW_REPLY_SECONDS = 0.3


def slow_line(session, _):
    """From the greeting on, every reply comes 0.3 s late and data moves 4 KiB per 0.05 s."""
    session.reply = lambda text: (time.sleep(SLOW_REPLY_SECONDS), Session.reply(session, text))[1]
    session.data_pause = 0.05
    session.reply("220 kurz scripted test server ready.")


def hang_after_download_starts(session, argument):
    """Sends the first half of the file, then neither the rest nor a reply."""
    if session.needs_login():
        return None
    with open(session.path(argument), "rb") as f:
        data = f.read()
    session.reply("150 Opening data connection for %s." % argument)
    data_conn = session.open_data()
    data_conn.sendall(data[:len(data) // 2])
    result = wait_for_close(session, argument)
    data_conn.close()
    return result


def hang_after_upload(session, argument):
    """Takes the whole upload and stores it as a real server would, then never replies."""
    if session.needs_login():
        return None
    session.reply("150 Opening data connection for %s." % argument)
    with session.open_data() as data_conn:
        data = session.receive_data(data_conn)
    with open(session.path(argument), "wb") as f:
        f.write(data)
    return wait_for_close(session, argument)


RIVAL_ADDRESS = "127.0.0.2"
RIVAL_TABLE = b"<?php\r\n$conf['alt'] = \"https://rival.example/\";\r\n?>\r\n"


def rival_data_connection(session, argument):
    """Plays a third party on another address that reaches the client's listening data port
    first (active mode) and hands in a table of its own; the server itself never connects."""
    if session.needs_login():
        return None
    session.reply("150 Opening data connection for %s." % argument)
    try:
        with socket.create_connection(session.port_address, timeout=10,
                                      source_address=(RIVAL_ADDRESS, 0)) as rival:
            rival.sendall(RIVAL_TABLE)
        session.server.record("(rival connected)")
    except OSError:
        session.server.record("(rival refused)")
    session.reply("226 Transfer complete.")
    return None


def trickling_data(session, argument):
    """Answers RETR with a data connection that brings 2 bytes a second, never finishing."""
    if session.needs_login():
        return None
    session.reply("150 Opening data connection for %s." % argument)
    data_conn = session.open_data()

    def once():
        data_conn.sendall(b"<?")
        time.sleep(1)
    result = until_client_leaves(session, once, data_conn)
    data_conn.close()
    return result


def trickling_upload(session, argument):
    """Takes a STOR in at 2 bytes a second and answers once all has come (bounded in time)."""
    if session.needs_login():
        return None
    session.reply("150 Opening data connection for %s." % argument)
    deadline = time.time() + ENDLESS_LIMIT_SECONDS
    with session.open_data() as data_conn:
        while time.time() < deadline and data_conn.recv(2):
            time.sleep(1)
    session.reply("226 Transfer complete.")
    return None


def refuse_temporary_store(text):
    """Refuses the STOR of kurz's temporary upload name with text, takes any other."""
    def handler(session, argument):
        if ".kurz-" in argument and argument.endswith(".tmp"):
            session.reply(text % argument if "%s" in text else text)
            return None
        return Session.cmd_STOR(session, argument)
    return handler


# The record a click appends to a log between the client's SIZE and its RETR.
GROWN_RECORD = b"2026-12-03 08\tneu\tP\n"


def size_then_grow(session, argument):
    """Answers SIZE with the file's size, then the file grows by GROWN_RECORD."""
    path = session.path(argument)
    if not os.path.isfile(path):
        session.reply("550 %s: No such file or directory." % argument)
        return
    session.reply("213 %d" % os.path.getsize(path))
    with open(path, "ab") as f:
        f.write(GROWN_RECORD)


def restart_at(session, argument):
    """REST: the next RETR starts at this byte."""
    session.restart = int(argument)
    session.reply("350 Restarting at %d." % session.restart)


def retr_from_restart(session, argument):
    """RETR from the offset of the last REST."""
    path = session.path(argument)
    if not os.path.isfile(path):
        session.reply("550 %s: No such file or directory." % argument)
        return
    with open(path, "rb") as f:
        data = f.read()[getattr(session, "restart", 0):]
    session.restart = 0
    session.reply("150 Opening data connection for %s." % argument)
    with session.open_data() as data_conn:
        session.send_data(data_conn, data)
    session.reply("226 Transfer complete.")


SCENARIOS = {
    "normal": {},
    "grows-after-size": {"SIZE": size_then_grow, "REST": restart_at, "RETR": retr_from_restart},
    "rival-data-connection": {"RETR": rival_data_connection},
    "trickling-data": {"RETR": trickling_data},
    "trickling-upload": {"STOR": trickling_upload},
    # An account that may overwrite existing files but not create new ones.
    "temp-stor-refused": {"STOR": refuse_temporary_store("553 %s: Permission denied.")},
    "temp-stor-quota": {"STOR": refuse_temporary_store("552 Storage allocation exceeded.")},
    "slow-line": {"greeting": slow_line},
    "hang-download": {"RETR": hang_after_download_starts},
    "hang-upload": {"STOR": hang_after_upload},
    "hang-rename": {"RNTO": wait_for_close},
    "login-refused": {"PASS": refuse("530 Login incorrect.")},
    "account-required": {"PASS": refuse("332 Need account for login.")},
    "type-refused": {"TYPE": refuse("504 Type not implemented for that parameter.")},
    "no-greeting": {"greeting": wait_for_close},
    "greeting-refused": {"greeting": lambda s, a: (s.reply("421 Too many users."), CLOSE)[1]},
    "preliminary-greeting": {"greeting": preliminary_greeting},
    "port-refused": {"PORT": refuse("500 Illegal PORT command.")},
    "no-data-connection": {"RETR": accept_without_data_connection,
                           "STOR": accept_without_data_connection},
    "retr-refused": {"RETR": refuse("550 config.php: Permission denied.")},
    "stor-refused": {"STOR": refuse("553 Could not create file.")},
    "drop-download": {"RETR": drop_during_download},
    "drop-upload": {"STOR": drop_during_upload},
    "rename-refused": {"RNTO": refuse_rename_over_existing},
    "long-reply": {"RETR": long_reply},
    "tiny-packets": {"tiny-packets": True},
    "multiline": {"greeting": multiline_greeting, "RETR": multiline_missing},
    "endless-greeting": {"greeting": endless_greeting},
    "endless-data": {"RETR": endless_data},
    "silent-quit": {"QUIT": wait_for_close},
    "type-202": {"TYPE": refuse("202 Type ignored.")},
    "transfer-125-226": transfer_with(125, 226),
    "transfer-154-226": transfer_with(154, 226),
    "transfer-150-225": transfer_with(150, 225),
    "transfer-150-250": transfer_with(150, 250),
}


# --- hostile servers: floods, oversized and endless replies, ones that try to hold the client
# for ever. Each endless one logs "(client left)" when the client closed the connection first and
# "(server gave up)" when its time bound ran out first, so a test can tell that the client cut the
# server off by itself.

ONE_MEGABYTE = 1024 * 1024


def until_client_leaves(session, send_once, conn=None):
    conn = conn or session.conn
    conn.settimeout(1)
    deadline = time.time() + ENDLESS_LIMIT_SECONDS
    while time.time() < deadline:
        try:
            send_once()
        except socket.timeout:
            continue
        except OSError:
            session.server.record("(client left)")
            return CLOSE
    session.server.record("(server gave up)")
    return CLOSE


def huge_reply(session, argument):
    session.reply("550 " + "x" * ONE_MEGABYTE + " " + argument)


def huge_greeting(session, _):
    session.reply("220 " + "x" * ONE_MEGABYTE)


def slow_endless_greeting(session, _):
    def once():
        session.send_raw(b"220-Still greeting you, please wait.\r\n")
        time.sleep(0.01)
    return until_client_leaves(session, once)


def flood_greeting(session, _):
    block = b"220-Flooding you with greetings.\r\n" * 1000
    return until_client_leaves(session, lambda: session.send_raw(block))


def endless_reply_line(session, _):
    """Answers RETR with a reply line that never ends."""
    if session.needs_login():
        return None
    session.send_raw(b"150 ")
    block = b"x" * 65536
    return until_client_leaves(session, lambda: session.send_raw(block))


def trickling_reply(session, _):
    """Answers RETR one byte every 0.2 s, never finishing the line."""
    if session.needs_login():
        return None
    def once():
        session.send_raw(b"1")
        time.sleep(0.2)
    return until_client_leaves(session, once)


def endless_data_until_left(session, argument):
    if session.needs_login():
        return None
    session.reply("150 Opening data connection for %s." % argument)
    chunk = b"$conf['x'] = \"https://example.org/\";\r\n" * 1000
    with session.open_data() as data_conn:
        return until_client_leaves(session, lambda: data_conn.sendall(chunk), data_conn)


def spread_over_lines(text):
    """A one-line reply "NNN text" as a multi-line reply with padded lines between."""
    code, _, rest = text.partition(" ")
    if len(code) != 3 or not code.isdigit() or "\n" in text:
        return text
    return "%s-%s\n 226 is not the end, nor is\n %s-this.\n%s End." % (code, rest, code, code)


def multiline_everything(session, _):
    """From the greeting on, every reply spans several lines."""
    session.reply = lambda text: Session.reply(session, spread_over_lines(text))
    session.reply("220 kurz scripted test server ready.")


SCENARIOS.update({
    "huge-reply": {"RETR": huge_reply},
    "huge-greeting": {"greeting": huge_greeting},
    "slow-endless-greeting": {"greeting": slow_endless_greeting},
    "flood-greeting": {"greeting": flood_greeting},
    "endless-reply-line": {"RETR": endless_reply_line},
    "trickling-reply": {"RETR": trickling_reply},
    "endless-data-until-left": {"RETR": endless_data_until_left},
    "multiline-everything": {"greeting": multiline_everything},
})


class Server:
    def __init__(self, args, password):
        self.scenario = SCENARIOS[args.scenario]
        self.root = args.root
        self.user = args.user
        self.password = password
        self.log_path = args.log
        self.lock = threading.Lock()

    def record(self, line):
        name = line.partition(" ")[0].upper()
        text = "PASS ****" if name == "PASS" else line
        with self.lock, open(self.log_path, "a", encoding="utf-8", errors="replace") as log:
            log.write(text + "\n")

    def serve(self):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", 0))
        listener.listen(8)
        print("PORT %d" % listener.getsockname()[1], flush=True)
        while True:
            conn, _ = listener.accept()
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            threading.Thread(target=Session(conn, self).run, daemon=True).start()


def watch_stdin():
    sys.stdin.buffer.read()
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--scenario", required=True, choices=sorted(SCENARIOS))
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    threading.Thread(target=watch_stdin, daemon=True).start()
    Server(args, os.environ.get("KURZ_FTP_PASSWORD", "")).serve()


if __name__ == "__main__":
    main()
