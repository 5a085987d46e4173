#!/usr/bin/python3
"""Benchmark of the resolver server/index.php: per-request latency of a redirect and of a 404
next to a one-line "hello" PHP script (the floor), with OPcache off and on, for link tables of
1 000, 100 000 and 1 000 000 entries in kurz's exact line format; the first request after a
publish (which builds the cache); and the peak memory of one request.

Servers, each with Debian's packages and php.ini:
  apache  Apache 2.4 with mod_php (prefork), the web space in k/ with its .htaccess
          (AllowOverride FileInfo Limit, mod_rewrite): the resolver is asked as /k/CODE, the
          floor as /h/hello, where the same .htaccess leads to a hello index.php (so both pay
          the same rewrite). OPcache off by php_admin_flag opcache.enable.
  php     PHP's built-in web server (php -S, one worker), no router: the resolver is asked as
          /index.php?CODE, the floor as /hello.php. OPcache off by -d opcache.enable=0.
Requests go in turns (hello, redirect, 404) from one client on the same machine over a fresh
TCP connection each; that cost is in the floor too. Memory is measured under php -S.

Usage: /usr/bin/python3 bench/resolver/bench_resolver.py [--sizes 1000,100000,1000000]
       [--servers apache,php] [--requests 300] [--entries-per-shard N]"""

import argparse
import functools
import os
import random
import shutil
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "resolver"))
from resolverfixture import (Apache, PhpServer, WebSpace, apache_available,  # noqa: E402
                             request, starter_table, table_line)

DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx"
HELLO = b'<?php echo "hello";\n'
OPCACHE_PROBE = (b"<?php $s = function_exists('opcache_get_status') ? opcache_get_status(false) : false;"
                 b" echo $s && $s['opcache_enabled'] ? 'on' : 'off';")
# Writes the peak memory of each request to a file (only in the memory pass).
PROBE = b"""<?php
register_shutdown_function(function () {
    file_put_contents(__DIR__ . '/memory.log', memory_get_peak_usage() . ' '
        . memory_get_peak_usage(true) . "\\n", FILE_APPEND);
});
"""
GOAL_RATIO = 1.5
GOAL_BUILD_SECONDS = 5.0
GOAL_MEMORY = 8 * 1024 * 1024
# Debian's php.ini for web servers (php -S follows the command line's, which has no limit).
MEMORY_LIMIT = ["memory_limit=128M"]


def code_of(number):
    """Codes like kurz makes them: base 60 of a time, 6 to 7 digits."""
    number += 60 ** 5
    text = ""
    while number:
        number, digit = divmod(number, 60)
        text = DIGITS[digit] + text
    return text


def link_of(number):
    return "https://www.example.com/verein/2024/berichte/protokoll-%d.pdf?seite=%d" % (number, number % 97)


@functools.lru_cache(maxsize=1)
def table_bytes(entries):
    """A table as kurz leaves it after `entries` publishes: UTF-8 with BOM, CR LF."""
    head, last = starter_table().rsplit(b"?>", 1)
    lines = [table_line(code_of(i), link_of(i)).encode() for i in range(entries)]
    return head + b"\r\n".join(lines) + b"\r\n?>" + last


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def timed(port, target):
    start = time.perf_counter()
    answer = request(port, target)
    return time.perf_counter() - start, answer.status


class PhpTargets:
    """php -S over the web space."""

    def __init__(self, web, opcache):
        self.web = web
        self.server = PhpServer(web, opcache=opcache, router=None, extra_ini=MEMORY_LIMIT)
        self.port = self.server.port
        self.hello = "/hello.php"
        self.probe = "/opcache-probe.php"

    def code(self, code):
        return "/index.php?" + code

    def cpu_seconds(self):
        """CPU time the server process has used so far (user and system)."""
        with open("/proc/%d/stat" % self.server.process.pid) as source:
            fields = source.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def stop(self):
        self.server.stop()


class ApacheTargets:
    """Apache with mod_php; the web space is the folder k/ of its document root."""

    def __init__(self, web, opcache):
        self.web = web
        docroot = os.path.join(web.root, "htdocs")
        os.makedirs(docroot, exist_ok=True)
        # The floor sits in a folder h/ of its own with the same .htaccess, so that it pays the
        # same rewrite: h/index.php says hello.
        hello = os.path.join(docroot, "h")
        os.makedirs(hello, exist_ok=True)
        shutil.copy(web.file(".htaccess"), hello)
        shutil.copy(web.file("hello.php"), os.path.join(hello, "index.php"))
        if os.path.exists(web.file("opcache-probe.php")):
            os.replace(web.file("opcache-probe.php"), os.path.join(docroot, "opcache-probe.php"))
        if not os.path.exists(os.path.join(docroot, "k")):
            os.rename(web.path, os.path.join(docroot, "k"))
            web.path = os.path.join(docroot, "k")
        if os.geteuid() == 0:  # Apache serves as nobody
            for folder in (web.root, docroot):
                os.chmod(folder, 0o755)
            os.chmod(web.path, 0o777)
        self.server = Apache(docroot, extra="php_admin_flag opcache.enable %s" % ("on" if opcache else "off"))
        self.port = self.server.port
        self.hello = "/h/hello"
        self.probe = "/opcache-probe.php"

    def code(self, code):
        return "/k/" + code

    def cpu_seconds(self):
        return None  # Apache's children come and go

    def stop(self):
        self.server.stop()


def measure(targets, entries, requests, rng):
    """The first request after a publish (the cache build), then latencies."""
    web, port = targets.web, targets.port
    opcache = request(port, targets.probe).body.decode()
    web.write("config.php", table_bytes(entries))
    cpu = targets.cpu_seconds()
    build, status = timed(port, targets.code(code_of(entries - 1)))
    assert status == 302, status
    build_cpu = None if cpu is None else targets.cpu_seconds() - cpu
    # A table younger than its time's next second is looked up by its content as well, off the
    # click path; the clicks are measured on the table as it stays.
    young_until = os.stat(web.file("config.php")).st_mtime // 1 + 2.05
    while time.time() < young_until:
        time.sleep(0.05)
    for _ in range(20):  # warm up (OPcache, page cache, Apache's children; the cache kept)
        timed(port, targets.hello)
        timed(port, targets.code(code_of(rng.randrange(entries))))
    times = {"hello": [], "redirect": [], "404": []}
    for _ in range(requests):
        times["hello"].append(timed(port, targets.hello)[0])
        seconds, status = timed(port, targets.code(code_of(rng.randrange(entries))))
        assert status == 302, status
        times["redirect"].append(seconds)
        seconds, status = timed(port, targets.code("zz" + code_of(rng.randrange(entries))))
        assert status == 404, status
        times["404"].append(seconds)
    return opcache, (build, build_cpu), times


def measure_memory(web, entries, rng):
    """Peak memory of hello.php, of the request that builds the cache, of a redirect and of a
    404, with memory_limit 128M as Debian's web servers have it. The clicks run in a fresh
    server: PHP keeps the memory of a build for the process's next requests."""
    log = os.path.join(web.root, "memory.log")
    if os.path.exists(log):
        os.remove(log)
    web.write("config.php", table_bytes(entries))
    for targets in (["/hello.php", "/index.php?" + code_of(entries - 1)],
                    ["/index.php?" + code_of(rng.randrange(entries)), "/index.php?zz" + code_of(0)]):
        server = PhpServer(web, opcache=False, router=None,
                           extra_ini=["auto_prepend_file=" + web.file("../probe.php")] + MEMORY_LIMIT)
        try:
            for target in targets:
                assert request(server.port, target).status in (200, 302, 404)
        finally:
            server.stop()
    with open(log) as source:
        return [tuple(int(v) for v in line.split()) for line in source]


def report(server, entries, opcache, build, times, failures):
    """One line of figures; build is (wall seconds, CPU seconds or None)."""
    build, build_cpu = build
    floor = statistics.median(times["hello"])
    line = "%-6s %9d entries, OPcache %-3s  build %7.1f" % (server, entries, opcache, build * 1000)
    if build_cpu is not None:
        line += " (cpu %.1f)" % (build_cpu * 1000)
    for kind in ("hello", "redirect", "404"):
        p50 = statistics.median(times[kind])
        line += "  %s p50 %.3f p95 %.3f" % (kind, p50 * 1000, percentile(times[kind], 0.95) * 1000)
        if kind != "hello":
            line += " (x%.2f)" % (p50 / floor)
            if p50 > GOAL_RATIO * floor:
                failures.append("%s %d entries OPcache %s %s p50 x%.2f" % (server, entries, opcache, kind, p50 / floor))
    if build > GOAL_BUILD_SECONDS:
        failures.append("%s %d entries: build %.1f s" % (server, entries, build))
    print(line, flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sizes", default="1000,100000,1000000")
    parser.add_argument("--servers", default="apache,php" if apache_available() else "php")
    parser.add_argument("--requests", type=int, default=300)
    parser.add_argument("--entries-per-shard", type=int)
    options = parser.parse_args()
    rng = random.Random(4711)
    failures = []
    print("times in ms; (xN) = p50 / p50 of hello.php in the same run; build = the first request "
          "after a publish (cpu: CPU time of php -S for it, which a busy machine does not inflate)")
    for entries in [int(size) for size in options.sizes.split(",")]:
        for server in options.servers.split(","):
            web = WebSpace()
            try:
                web.write("hello.php", HELLO)
                web.write("opcache-probe.php", OPCACHE_PROBE)
                with open(os.path.join(web.root, "probe.php"), "wb") as probe:
                    probe.write(PROBE)
                if options.entries_per_shard:
                    with open(web.file("index.php"), "rb") as source:
                        index = source.read().replace(
                            b"KURZ_ENTRIES_PER_SHARD = 256;",
                            b"KURZ_ENTRIES_PER_SHARD = %d;" % options.entries_per_shard)
                    web.write("index.php", index)
                for opcache in (False, True):
                    targets = (ApacheTargets if server == "apache" else PhpTargets)(web, opcache)
                    try:
                        state, build, times = measure(targets, entries, options.requests, rng)
                    finally:
                        targets.stop()
                    report(server, entries, state, build, times, failures)
                if server == "php":
                    memory = measure_memory(web, entries, rng)
                    print("php    %9d entries, peak memory (used/allocated, KiB): hello %s, "
                          "cache build %s, redirect %s, 404 %s"
                          % (entries, *["%d/%d" % (used // 1024, real // 1024) for used, real in memory]),
                          flush=True)
                    del memory[1]  # the build is no click
                    if max(real for _, real in memory) > GOAL_MEMORY:
                        failures.append("%d entries: memory above 8 MiB" % entries)
            finally:
                web.remove()
    print("goals (p50 <= %.1f x floor, build <= %.0f s, memory <= 8 MiB): %s"
          % (GOAL_RATIO, GOAL_BUILD_SECONDS, "met" if not failures else "MISSED: " + "; ".join(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
