#!/usr/bin/python3
"""A slow link for bench_publish: a TCP proxy that delays every chunk by a fixed time each way.

Usage: slowlink.py --delay-ms MS --listen HOST --target HOST:PORT --log FILE
                   [--passive-ports LO-HI] [--active] [--no-handshake]

Listens on HOST at a port the system chooses and prints "PORT <n>" once it does; every
connection there is forwarded to the target. Each chunk read on one side is written to the other
side MS milliseconds later, in order (latency only, no bandwidth limit). A new connection
reaches the target 1.5 round trips after the client made it, as a TCP handshake over the link
would make it (the client's own connect is not delayed: the kernel completes it at once);
--no-handshake connects to the target at once instead.

--passive-ports forwards HOST:p to the target's host at the same port p for every p in LO..HI,
so that the passive data connections of an FTP server using that range go through the link too
(a client that takes the data address from the control connection, as libcurl does, connects to
HOST:p). --active rewrites the client's PORT and EPRT commands on the control connections to a
listener of the proxy on the target's host, which forwards the server's data connection to the
client's address through the link, coming from HOST as the control connection's peer (plain
FTP only: TLS hides the commands).

The log gets one line per chunk: milliseconds since start, connection number, direction ("c>s"
or "s>c", "open" for a new connection), size, and the first line of the chunk on control
connections (the argument of PASS masked). The proxy ends when its standard input closes.
"""
import argparse
import asyncio
import os
import re
import sys
import threading

PORT_COMMAND = re.compile(rb"^PORT (\d+),(\d+),(\d+),(\d+),(\d+),(\d+)\r\n$")
EPRT_COMMAND = re.compile(rb"^EPRT \|1\|([0-9.]+)\|(\d+)\|\r\n$")


class Link:
    def __init__(self, args):
        self.delay = args.delay_ms / 1000.0
        self.target_host, port = args.target.rsplit(":", 1)
        self.target_port = int(port)
        self.active = args.active
        self.listen_host = args.listen
        # When the server sees a new connection, after the client made it.
        self.handshake = 0.0 if args.no_handshake else 3 * self.delay
        self.log_file = open(args.log, "a", buffering=1)
        self.count = 0
        self.loop = asyncio.get_running_loop()
        self.start = self.loop.time()

    def log(self, number, direction, data, control):
        text = ""
        if control and data:
            first = data.split(b"\r\n", 1)[0][:70]
            if first.upper().startswith(b"PASS "):
                first = b"PASS ****"
            text = " " + first.decode("latin-1").encode("unicode_escape").decode("ascii")
        size = len(data) if data is not None else -1
        self.log_file.write("%.1f %d %s %d%s\n" % ((self.loop.time() - self.start) * 1000,
                                                   number, direction, size, text))

    async def serve(self, reader, writer, host, port, control, source=None):
        """Forwards one accepted connection to host:port (from the address source) through the
        link."""
        self.count += 1
        number = self.count
        self.log(number, "open", b"", False)
        gate = self.loop.time() + self.handshake
        to_target = asyncio.Queue()
        to_client = asyncio.Queue()
        rewrite = self.rewrite_active if control and self.active else None
        tasks = [asyncio.ensure_future(self.read(reader, to_target, number, "c>s", control,
                                                 rewrite))]
        try:
            await asyncio.sleep(max(0.0, gate - self.loop.time()))
            target_reader, target_writer = await asyncio.open_connection(
                host, port, local_addr=(source, 0) if source else None)
        except OSError:
            writer.close()
            tasks[0].cancel()
            return
        tasks += [asyncio.ensure_future(self.write(target_writer, to_target)),
                  asyncio.ensure_future(self.read(target_reader, to_client, number, "s>c",
                                                  control, None)),
                  asyncio.ensure_future(self.write(writer, to_client))]
        await asyncio.gather(*tasks, return_exceptions=True)
        for w in (writer, target_writer):
            w.close()

    async def read(self, reader, queue, number, direction, control, rewrite):
        try:
            while True:
                data = await reader.read(65536)
                self.log(number, direction, data, control)
                if rewrite and data:
                    data = await rewrite(data)
                queue.put_nowait((self.loop.time() + self.delay, data))
                if not data:
                    return
        except OSError:
            queue.put_nowait((self.loop.time() + self.delay, b""))

    async def write(self, writer, queue):
        while True:
            due, data = await queue.get()
            await asyncio.sleep(max(0.0, due - self.loop.time()))
            try:
                if not data:
                    writer.write_eof()
                    return
                writer.write(data)
                await writer.drain()
            except OSError:
                return

    async def rewrite_active(self, data):
        """A PORT or EPRT command pointed at a one-time listener that leads to the client."""
        match = PORT_COMMAND.match(data)
        if match:
            host = ".".join(x.decode() for x in match.groups()[:4])
            port = int(match.group(5)) * 256 + int(match.group(6))
        else:
            match = EPRT_COMMAND.match(data)
            if not match:
                return data
            host, port = match.group(1).decode(), int(match.group(2))
        server = None

        async def accept(reader, writer):
            server.close()
            # From the link's own address, as the server's would come over a real link.
            await self.serve(reader, writer, host, port, False, self.listen_host)

        server = await asyncio.start_server(accept, self.target_host, 0)
        own = server.sockets[0].getsockname()[1]
        if data.startswith(b"PORT"):
            return b"PORT %s,%d,%d\r\n" % (self.target_host.replace(".", ",").encode(),
                                           own // 256, own % 256)
        return b"EPRT |1|%s|%d|\r\n" % (self.target_host.encode(), own)


def watch_stdin(loop, stop):
    sys.stdin.buffer.read()
    loop.call_soon_threadsafe(stop.set)


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--delay-ms", type=float, required=True)
    parser.add_argument("--listen", required=True)
    parser.add_argument("--target", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--passive-ports")
    parser.add_argument("--active", action="store_true")
    parser.add_argument("--no-handshake", action="store_true")
    args = parser.parse_args()
    link = Link(args)

    def forward(port, control):
        return lambda r, w: link.serve(r, w, link.target_host, port, control)

    servers = [await asyncio.start_server(forward(link.target_port, True), args.listen, 0)]
    if args.passive_ports:
        low, high = (int(x) for x in args.passive_ports.split("-"))
        for port in range(low, high + 1):
            servers.append(await asyncio.start_server(forward(port, False), args.listen, port))
    stop = asyncio.Event()
    threading.Thread(target=watch_stdin, args=(asyncio.get_running_loop(), stop),
                     daemon=True).start()
    print("PORT %d" % servers[0].sockets[0].getsockname()[1], flush=True)
    await stop.wait()
    os._exit(0)


if __name__ == "__main__":
    asyncio.run(main())
