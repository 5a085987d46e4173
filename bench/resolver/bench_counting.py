#!/usr/bin/python3
"""Benchmark of click counting in the resolver server/index.php: p50 of a counted redirect
against uncounted ones in the same run, with OPcache off and on, for link tables of 1 000 and
1 000 000 entries. Goal: counted p50 <= 1.15 x uncounted, for both kinds of uncounted.

The document root holds three copies of the web space with the same table:
  c/  index.php as shipped: counting
  u/  counting switched off (KURZ_COUNT_CLICKS = false): the same code is compiled
  n/  index.php without the counting code at all (its section, constants and call cut out):
      what a click cost before counting, including PHP's compile time without OPcache
Requests go in turns (n, u, c) from one client over a fresh TCP connection each, random codes
of the table.
  apache  Apache 2.4 with mod_php (prefork), .htaccess and mod_rewrite: /c/CODE ...
  php     php -S (one worker), no router: /c/index.php?CODE ...
The counted clicks come from a browser, with a Referer of another site (the longest line).

Usage: /usr/bin/python3 bench/resolver/bench_counting.py [--sizes 1000,1000000]
       [--servers apache,php] [--requests 500]"""

import argparse
import os
import random
import shutil
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "resolver"))
sys.path.insert(0, HERE)
from resolverfixture import Apache, PhpServer, WebSpace, apache_available, request  # noqa: E402
from bench_resolver import code_of, percentile, table_bytes  # noqa: E402

GOAL_RATIO = 1.15
HEADERS = (b"User-Agent: Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0\r\n"
           b"Referer: https://www.example-zeitung.de/lokales/2026/12/verein.html?ref=start\r\n")


def timed(port, target):
    start = time.perf_counter()
    answer = request(port, target, headers=HEADERS)
    return time.perf_counter() - start, answer.status


FOLDERS = ("n", "u", "c")
SEPARATOR = b"// " + b"-" * 87 + b"\n"


def without_counting(index):
    """index.php without the counting code: the section "Click counting", the constants of
    counting and the call."""
    start = index.index(SEPARATOR + b"// Click counting.")
    index = index[:start] + index[index.index(SEPARATOR, start + 1):]
    call = b"if (KURZ_COUNT_CLICKS && !kurz_is_head()) {\n    kurz_count($code);\n}\n"
    assert call in index
    index = index.replace(call, b"")
    start = index.index(b"// The folder of the click counts")
    index = index[:start] + index[index.index(b"\n// Error texts"):]
    start = index.index(b"// Click counting: each redirect")
    index = index[:start] + index[index.index(b"\n// Nothing below"):]
    assert b"KURZ_COUNT" not in index and b"KURZ_STATS" not in index
    return index


class DocumentRoot:
    """c/ and u/ with the server's files and one table."""

    def __init__(self, entries):
        self.web = WebSpace()
        self.docroot = os.path.join(self.web.root, "htdocs")
        os.mkdir(self.docroot)
        self.web.write("config.php", table_bytes(entries))
        with open(self.web.file("index.php"), "rb") as source:
            index = source.read()
        off = index.replace(b"const KURZ_COUNT_CLICKS = true;", b"const KURZ_COUNT_CLICKS = false;")
        assert off != index
        for name, script in (("c", index), ("u", off), ("n", without_counting(index))):
            folder = os.path.join(self.docroot, name)
            shutil.copytree(self.web.path, folder)
            with open(os.path.join(folder, "index.php"), "wb") as target:
                target.write(script)
        if os.geteuid() == 0:  # Apache serves as nobody: it writes the caches and the counts
            for folder in (self.web.root, self.docroot):
                os.chmod(folder, 0o755)
            for name in FOLDERS:
                os.chmod(os.path.join(self.docroot, name), 0o777)

    def records(self):
        folder = os.path.join(self.docroot, "c", "config.php.stats")
        count = 0
        for name in os.listdir(folder) if os.path.isdir(folder) else []:
            if name.endswith(".log"):
                with open(os.path.join(folder, name), "rb") as source:
                    count += source.read().count(b"\n")
        return count

    def remove(self):
        self.web.remove()


def start(server, root, opcache):
    """The server, and the path of a code in folder c or u."""
    if server == "apache":
        running = Apache(root.docroot, extra="php_admin_flag opcache.enable %s" % ("on" if opcache else "off"))
        return running, lambda folder, code: "/%s/%s" % (folder, code)
    running = PhpServer(WebSpaceAt(root.docroot), opcache=opcache, router=None)
    return running, lambda folder, code: "/%s/index.php?%s" % (folder, code)


class WebSpaceAt:
    """What PhpServer needs of a web space: its folder and a place for the error log."""

    def __init__(self, path):
        self.path = path
        self.root = os.path.dirname(path)


def measure(server, root, entries, opcache, requests, rng):
    running, path = start(server, root, opcache)
    try:
        port = running.port
        for folder in FOLDERS:  # builds each cache (kept across the runs of one size)
            assert timed(port, path(folder, code_of(0)))[1] == 302
        young_until = os.stat(os.path.join(root.docroot, "c", "config.php")).st_mtime // 1 + 2.05
        while time.time() < young_until:  # a young table is looked up off the click path
            time.sleep(0.05)
        for _ in range(20):  # warm up
            for folder in FOLDERS:
                timed(port, path(folder, code_of(rng.randrange(entries))))
        before = root.records()
        times = {folder: [] for folder in FOLDERS}
        for _ in range(requests):
            for folder in FOLDERS:
                seconds, status = timed(port, path(folder, code_of(rng.randrange(entries))))
                assert status == 302, status
                times[folder].append(seconds)
        assert root.records() - before == requests, "not every counted click was written"
        return times
    finally:
        running.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sizes", default="1000,1000000")
    parser.add_argument("--servers", default="apache,php" if apache_available() else "php")
    parser.add_argument("--requests", type=int, default=500)
    options = parser.parse_args()
    rng = random.Random(4711)
    failures = []
    print("times in ms; ratio = p50 counted / p50 without counting code, / p50 switched off")
    for entries in [int(size) for size in options.sizes.split(",")]:
        root = DocumentRoot(entries)
        try:
            for server in options.servers.split(","):
                for opcache in (False, True):
                    times = measure(server, root, entries, opcache, options.requests, rng)
                    p50 = {folder: statistics.median(times[folder]) for folder in FOLDERS}
                    line = "%-6s %8d entries, OPcache %-3s" % (server, entries, "on" if opcache else "off")
                    for folder, name in (("n", "no counting code"), ("u", "switched off"), ("c", "counted")):
                        line += "  %s p50 %.3f p95 %.3f" % (name, p50[folder] * 1000,
                                                            percentile(times[folder], 0.95) * 1000)
                    line += "  ratio %.3f / %.3f" % (p50["c"] / p50["n"], p50["c"] / p50["u"])
                    print(line, flush=True)
                    for folder in ("n", "u"):
                        if p50["c"] / p50[folder] > GOAL_RATIO:
                            failures.append("%s %d entries OPcache %s x%.3f against %s"
                                            % (server, entries, "on" if opcache else "off",
                                               p50["c"] / p50[folder], folder))
        finally:
            root.remove()
    print("goal (counted p50 <= %.2f x uncounted): %s"
          % (GOAL_RATIO, "met" if not failures else "MISSED: " + "; ".join(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
