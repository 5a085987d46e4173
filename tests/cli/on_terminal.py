"""Runs a program on a terminal of its own (a pseudo-terminal) and types ANSWER and Enter once it
asks ("eingeben:"). Everything the program wrote goes to standard output; the exit status is the
program's. Bounded: a program silent for 60 s is killed.

Usage: on_terminal.py ANSWER PROGRAM [ARGUMENTS]
"""
import os
import pty
import select
import signal
import sys


def main():
    answer = sys.argv[1].encode() + b"\n"
    pid, terminal = pty.fork()
    if pid == 0:
        os.execv(sys.argv[2], sys.argv[2:])
    written = b""
    answered = False
    while True:
        ready, _, _ = select.select([terminal], [], [], 60)
        if not ready:
            os.kill(pid, signal.SIGKILL)
            break
        try:
            data = os.read(terminal, 4096)
        except OSError:  # the program ended: the terminal is gone
            break
        if not data:
            break
        written += data
        if not answered and "eingeben:".encode() in written:
            os.write(terminal, answer)
            answered = True
    _, status = os.waitpid(pid, 0)
    sys.stdout.buffer.write(written)
    sys.exit(os.waitstatus_to_exitcode(status))


main()
