#!/usr/bin/python3
"""Reads a trace of slowlink.py and shows where the time of each exchange went.

Usage: linktrace.py TRACE DELAY_MS [--connections N]

TRACE is a slowlink-<kind>-<client>.log that bench_publish --log-dir keeps. Every chunk line
gets two extra columns: "client ms", the time the client took before it sent this chunk (since
the last chunk it received or sent), and "server ms", the same for the server. Runs of N
connections (default: all) are one publish; a sum line ends each with the client's and the
server's total time and the number of times the client waited for the server (round trips).
"""
import argparse


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("trace")
    parser.add_argument("delay_ms", type=float)
    parser.add_argument("--connections", type=int, default=0)
    args = parser.parse_args()
    d = args.delay_ms
    events = []
    with open(args.trace) as f:
        for line in f:
            parts = line.rstrip("\n").split(" ", 4)
            t, conn, direction, size = float(parts[0]), int(parts[1]), parts[2], int(parts[3])
            events.append((t, conn, direction, size, parts[4] if len(parts) > 4 else ""))

    publish = []

    def flush():
        if not publish:
            return
        client = sum(e[0] for e in publish)
        server = sum(e[1] for e in publish)
        turns = sum(e[2] for e in publish)
        print("---- client %.1f ms, server %.1f ms, client waited for the server %d times"
              % (client, server, turns))
        publish.clear()

    opened = 0
    client_last = None  # when the client last got or sent something
    server_last = None
    client_waiting = False
    start = None
    for t, conn, direction, size, text in events:
        if start is None:
            start = t
        if direction == "open":
            if args.connections and opened % args.connections == 0:
                flush()
                start = t
                client_last = server_last = None
            opened += 1
            client_last = t if client_last is None else max(client_last, t)
            # The server sees a new connection 1.5 round trips after the client made it.
            server_last = max(server_last or 0.0, t + 3 * d)
            print("%8.1f  #%d open" % (t - start, conn))
            continue
        client_ms = server_ms = 0.0
        turn = 0
        if direction == "c>s":
            if client_last is not None:
                client_ms = max(0.0, t - client_last)
            client_last = t
            if client_waiting:
                turn = 1
            client_waiting = False
            server_last = max(server_last or 0.0, t + d)
        else:
            if server_last is not None:
                server_ms = max(0.0, t - server_last)
            server_last = t
            client_last = max(client_last or 0.0, t + d)
            client_waiting = True
        publish.append((client_ms, server_ms, turn))
        print("%8.1f  #%d %s %6d  client %6.1f  server %6.1f  %s"
              % (t - start, conn, direction, size, client_ms, server_ms, text))
    flush()


if __name__ == "__main__":
    main()
