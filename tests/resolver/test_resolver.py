"""The resolver server/index.php under PHP's built-in web server (php -S with the demo's
router), with OPcache on or off as KURZ_RESOLVER_OPCACHE says: which links it redirects to,
the headers of each answer, and its cache beside the table (built once, rebuilt when the table
changes, kept when the table is broken or missing, left out when the folder is not writable).

Run: KURZ_RESOLVER_OPCACHE=on /usr/bin/python3 -m unittest test_resolver"""

import os
import re
import threading
import time
import unittest

from resolverfixture import SERVER_DIR, PhpServer, WebSpace, opcache_state, request, table

OPCACHE = os.environ.get("KURZ_RESOLVER_OPCACHE", "off") == "on"
BUILT = "kurz: cache built"
NOT_FOUND_PAGE = "404 - Diesen Kurzlink gibt es nicht.\n".encode()
ERROR_PAGE = "500 - Die Link-Tabelle kann gerade nicht gelesen werden.\n".encode()

# Links as they may stand in a table (kurz refuses the bad ones, a hand edit may not), the
# Location expected, or None for the 404 page.
TARGETS = [
    ("https", "https://example.com/a?b=1#c", "https://example.com/a?b=1#c"),
    ("http", "http://example.com", "http://example.com"),
    ("upper case scheme", "HTTPS://Example.COM/X", "HTTPS://Example.COM/X"),
    ("mixed case scheme", "hTtP://example.com/", "hTtP://example.com/"),
    ("port and user", "https://user@example.com:8443/p", "https://user@example.com:8443/p"),
    ("ipv6 host", "http://[::1]:8080/", "http://[::1]:8080/"),
    ("umlauts as UTF-8", "https://example.com/Gr\u00f6\u00dfe", "https://example.com/Gr%C3%B6%C3%9Fe"),
    ("escaped blank", "https://example.com/a b", "https://example.com/a%20b"),
    ("javascript", "javascript:alert(1)", None),
    ("javascript mixed case", "JaVaScRiPt:alert(1)", None),
    ("javascript with http inside", "javascript://example.com/%0Aalert(1)", None),
    ("data", "data:text/html,<script>alert(1)</script>", None),
    ("vbscript", "vbscript:msgbox(1)", None),
    ("file", "file:///etc/passwd", None),
    ("ftp", "ftp://example.com/", None),
    ("scheme-relative", "//evil.example/", None),
    ("path on the own server", "/docs/Plan A neu.pdf", "/docs/Plan%20A%20neu.pdf"),
    ("own server's root", "/", "/"),
    ("own server, umlauts", "/Gr\u00f6\u00dfe", "/Gr%C3%B6%C3%9Fe"),
    ("own server, two slashes later", "/a//b", "/a//b"),
    ("scheme-relative with backslash", "/\\evil.example/", "/%5Cevil.example/"),
    ("relative name", "plan.pdf", None),
    ("empty", "", None),
    ("empty host", "https://", None),
    ("empty host with path", "https:///evil.example/", None),
    ("only a port", "http://:80/", None),
    ("only a user", "http://user@/", None),
    ("one slash", "https:/evil.example/", None),
    ("no slash", "https:evil.example", None),
    ("leading blank escaped", " https://example.com/", None),
    ("tab inside", "https://exa\tmple.com/", None),
    # kurz writes a backslash as %5C, which no browser reads as a slash again.
    ("backslash instead of slashes", "https:\\\\evil.example\\", None),
    ("slash backslash", "https:/\\evil.example/", None),
]

# The same tricks written by hand, outside kurz's escaping: raw blanks, backslashes, quotes.
HAND_TARGETS = [
    ("leading blanks", "  https://example.com/", None),
    ("leading tab", "\thttps://example.com/", None),
    ("backslashes", "https:\\\\evil.example/", None),
    ("backslash after slashes", "https://\\evil.example/", None),
    ("backslash before at", "https://good.example\\@evil.example/", None),
    ("newline inside", "https://example.com/\nLocation: https://evil.example/", None),
    ("slash backslash", "/\\evil.example/", None),
    ("two slashes", "//evil.example/", None),
    ("own server, blank", "/a b", None),
    ("own server, newline", "/a\nLocation: https://evil.example/", None),
    ("next line (C1)", "https://example.com/\u0085", None),
    ("line separator", "/a\u2028", None),
    ("too long", "https://example.com/" + "a" * (8001 - 20), None),
    ("longest", "https://example.com/" + "a" * (8000 - 20), "https://example.com/" + "a" * (8000 - 20)),
    ("single quoted", "https://example.com/hand", "https://example.com/hand"),
]


def php_single_quoted(text):
    return "'" + text.replace("\\", "\\\\").replace("'", "\\'") + "'"


def hand_table(entries):
    """A table edited by hand: other quotes, comments, a reset in the middle."""
    lines = ["<?php", "$conf = array();", "$conf['gone'] = \"https://example.com/gone\";",
             "$conf = array();", "// links added by hand"]
    for code, link in entries:
        lines.append('$conf["%s"]  =  %s;' % (code, php_single_quoted(link)))
    lines += ["$conf['dup'] = \"https://example.com/first\";",
              "$conf[ 'dup' ] = 'https://example.com/second';", "?>", ""]
    return "\n".join(lines).encode("utf-8")


class ResolverTest(unittest.TestCase):
    index_php = None

    def setUp(self):
        self.web = WebSpace(self.index_php)
        self.addCleanup(self.web.remove)
        self.servers = []

    def tearDown(self):
        for server in self.servers:
            server.stop()

    def serve(self, **settings):
        server = PhpServer(self.web, opcache=OPCACHE, **settings)
        self.servers.append(server)
        return server

    def builds(self, server):
        return server.log().count(BUILT)

    def assertRedirect(self, answer, location):
        self.assertEqual((answer.status, answer.header("location")), (302, location), answer.body)

    def assertNotFound(self, answer):
        self.assertEqual((answer.status, answer.header("location"), answer.body),
                         (404, None, NOT_FOUND_PAGE))

    def assertServerError(self, answer):
        # A plain page: no PHP error text, no path of the web space.
        self.assertEqual((answer.status, answer.body), (500, ERROR_PAGE))


class TargetTest(ResolverTest):
    def test_opcache_as_asked(self):
        self.assertEqual(opcache_state(OPCACHE), "on" if OPCACHE else "off",
                         "the opcache extension of php-cli is not loaded")

    def test_only_http_and_https_links_redirect(self):
        self.web.write_table([("t%d" % i, link) for i, (_, link, _) in enumerate(TARGETS)])
        server = self.serve()
        for i, (name, _, location) in enumerate(TARGETS):
            with self.subTest(name):
                answer = request(server.port, "/t%d" % i)
                if location is None:
                    self.assertNotFound(answer)
                else:
                    self.assertRedirect(answer, location)

    def test_hand_written_table(self):
        self.web.write("config.php", hand_table(
            [("h%d" % i, link) for i, (_, link, _) in enumerate(HAND_TARGETS)]))
        server = self.serve()
        for i, (name, _, location) in enumerate(HAND_TARGETS):
            with self.subTest(name):
                answer = request(server.port, "/h%d" % i)
                if location is None:
                    self.assertNotFound(answer)
                else:
                    self.assertRedirect(answer, location)
        with self.subTest("the newest entry of a code"):
            self.assertRedirect(request(server.port, "/dup"), "https://example.com/second")
        with self.subTest("entries before $conf = array();"):
            self.assertNotFound(request(server.port, "/gone"))

    def test_codes(self):
        long_code = "L" * 64
        self.web.write_table([(code, "https://example.com/" + str(i)) for i, code in enumerate(
            ["Ab3", "123", "a.b", "x-1_y~z", long_code])])
        server = self.serve()
        for target, location in [("/Ab3", "https://example.com/0"), ("/Ab%33", "https://example.com/0"),
                                 ("/?Ab3", "https://example.com/0"), ("/index.php?Ab3", "https://example.com/0"),
                                 ("/Ab3?utm=x", "https://example.com/0"), ("/123", "https://example.com/1"),
                                 ("/a.b", "https://example.com/2"), ("/x-1_y~z", "https://example.com/3"),
                                 ("/" + long_code, "https://example.com/4")]:
            with self.subTest(target):
                self.assertRedirect(request(server.port, target), location)
        for target in ["/ab3", "/", "/" + long_code + "L", "/.Ab3", "/a..b", "/index.php",
                       "/config.php", "/config.php.cache", "/config.php.lock", "/Ab3/x", "/Ab%203",
                       "/Ab3%0d%0aSet-Cookie:%20a=1", "/Ab3%00"]:
            with self.subTest(target):
                self.assertNotFound(request(server.port, target))


class HeaderTest(ResolverTest):
    def test_headers_of_each_answer(self):
        self.web.write_table([("Ab3", "https://example.com/")])
        server = self.serve()
        for name, target, status, cache_control in [
                ("redirect", "/Ab3", 302, "no-store"), ("unknown code", "/Zz9", 404, "no-store"),
                ("refused code", "/.x", 404, "no-store")]:
            with self.subTest(name):
                answer = request(server.port, target)
                self.assertEqual(answer.status, status)
                self.assertEqual(answer.header("cache-control"), cache_control)
                self.assertEqual(answer.header("x-robots-tag"), "noindex")
                self.assertEqual(answer.header("x-content-type-options"), "nosniff")
                self.assertEqual(answer.header("content-type"), "text/plain; charset=utf-8")
                self.assertIsNone(answer.header("referrer-policy"))

    def test_head_answers_like_get_without_body(self):
        self.web.write_table([("Ab3", "https://example.com/")])
        server = self.serve()
        for target, status in [("/Ab3", 302), ("/Zz9", 404)]:
            with self.subTest(target):
                get = request(server.port, target)
                head = request(server.port, target, method="HEAD")
                self.assertEqual(head.status, status)
                self.assertEqual(head.header("location"), get.header("location"))
                self.assertEqual(head.header("cache-control"), get.header("cache-control"))
                self.assertEqual(head.body, b"")

    def test_not_found_page_repeats_nothing_of_the_request(self):
        server = self.serve()
        for target in ["/%3Cscript%3Ealert(1)%3C/script%3E", "/?%3Cscript%3Ealert(1)%3C/script%3E",
                       "/<img/src=x/onerror=alert(1)>", "/x\"'><svg/onload=alert(1)>"]:
            with self.subTest(target):
                answer = request(server.port, target)
                self.assertNotFound(answer)
                self.assertNotIn(b"<", answer.body)


class PermanentRedirectTest(ResolverTest):
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "server",
                           "index.php"), "rb") as source:
        index_php = source.read().replace(b"const KURZ_REDIRECT_STATUS = 302;",
                                          b"const KURZ_REDIRECT_STATUS = 301;")

    def test_301_when_configured(self):
        self.assertIn(b"= 301;", self.index_php)
        self.web.write_table([("Ab3", "https://example.com/")])
        server = self.serve()
        answer = request(server.port, "/Ab3")
        self.assertEqual((answer.status, answer.header("location")), (301, "https://example.com/"))
        self.assertEqual(answer.header("cache-control"), "private, max-age=86400")
        self.assertEqual(answer.header("x-robots-tag"), "noindex")
        self.assertEqual(answer.header("x-content-type-options"), "nosniff")


class CacheTest(ResolverTest):
    ENTRIES = 20000

    def big_table(self, extra=()):
        return table([("c%d" % i, "https://example.com/%d" % i) for i in range(self.ENTRIES)]
                     + list(extra))

    def test_built_once_under_parallel_first_requests(self):
        self.web.write("config.php", self.big_table())
        server = self.serve(workers=8)
        codes = ["c%d" % (i * 997) for i in range(8)]
        answers = {}
        start = threading.Barrier(len(codes))

        def ask(code):
            start.wait()
            answers[code] = request(server.port, "/" + code)

        threads = [threading.Thread(target=ask, args=(code,)) for code in codes]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for code in codes:
            self.assertRedirect(answers[code], "https://example.com/" + code[1:])
        self.assertEqual(self.builds(server), 1, server.log())
        generations = [name for name in os.listdir(self.web.cache()) if name.startswith("g-")]
        self.assertEqual(len(generations), 1)

    def test_big_table_with_a_reset_in_the_middle(self):
        # Big enough that the build writes its partitions in several pieces before the reset.
        before = [("b%d" % i, "https://example.com/verein/berichte/2024/protokoll-b%d.pdf" % i)
                  for i in range(80000)]
        after = [("a%d" % i, "https://example.com/a%d" % i) for i in range(3000)] + [
            ("b7", "https://example.com/again")]
        reset = table(before).replace(b"?>\r\n", b"$conf = array();\r\n?>\r\n")
        self.web.write("config.php", table(after, base=reset))
        server = self.serve()
        for code, link in after[::250] + after[-1:]:
            self.assertRedirect(request(server.port, "/" + code), link)
        for code in ["b0", "b12345", "b79999"]:
            self.assertNotFound(request(server.port, "/" + code))
        self.assertEqual(self.builds(server), 1)

    def test_rebuilt_when_the_table_changes(self):
        self.web.write_table([("Ab3", "https://example.com/a")])
        server = self.serve()
        self.assertRedirect(request(server.port, "/Ab3"), "https://example.com/a")
        self.assertRedirect(request(server.port, "/Ab3"), "https://example.com/a")
        self.assertEqual(self.builds(server), 1)
        # Within the same second, as two quick publishes: the next table differs in size.
        self.web.write_table([("Ab3", "https://example.com/a"), ("Cd4", "https://example.com/c")])
        self.assertRedirect(request(server.port, "/Cd4"), "https://example.com/c")
        self.assertEqual(self.builds(server), 2)
        self.assertEqual(len(os.listdir(os.path.join(self.web.cache()))), 3, "current, lock, one generation")

    def test_rewrite_with_the_same_stat_is_not_served_from_the_old_cache(self):
        # Three quick uploads within one second can leave config.php with the time, size and
        # inode of the table whose cache was built a moment before (the freed inode reused).
        # Faked: the table rewritten in place (same inode) at the same size, its time set back.
        # A time a minute ahead keeps the table young for the whole test, however slow it runs.
        path = self.web.file("config.php")
        self.web.write_table([("Ab3", "https://example.com/old")])
        ahead = int(time.time()) + 60
        os.utime(path, (ahead, ahead))
        server = self.serve()
        self.assertRedirect(request(server.port, "/Ab3"), "https://example.com/old")
        before = os.stat(path)
        with open(path, "r+b") as config:
            rewritten = config.read().replace(b"/old", b"/new")
            config.seek(0)
            config.write(rewritten)
        os.utime(path, (ahead, ahead))
        after = os.stat(path)
        self.assertEqual((after.st_mtime, after.st_size, after.st_ino),
                         (before.st_mtime, before.st_size, before.st_ino))
        self.assertRedirect(request(server.port, "/Ab3"), "https://example.com/new")
        self.assertEqual(self.builds(server), 2, server.log())

    def test_cache_of_a_young_table_is_kept_once_it_is_old(self):
        path = self.web.file("config.php")
        self.web.write_table([("Ab3", "https://example.com/a")])
        now = int(time.time())
        os.utime(path, (now, now))
        server = self.serve()
        self.assertRedirect(request(server.port, "/Ab3"), "https://example.com/a")
        # The resolver takes a table for young within the second after its time's second.
        for _ in range(100):
            if time.time() >= now + 2.05:
                break
            time.sleep(0.05)
        self.assertRedirect(request(server.port, "/Ab3"), "https://example.com/a")
        self.assertEqual(self.builds(server), 1, server.log())
        generations = [name for name in os.listdir(self.web.cache()) if name.startswith("g-")]
        self.assertEqual(len(generations), 1)
        self.assertRegex(generations[0], "^g-[0-9a-f]{16}$", "the plain name of an old table")

    def test_unwritable_folder_reads_the_whole_table(self):
        self.web.write_table([("Ab3", "https://example.com/a")])
        # The cache's name is taken by a file, and the folder is read-only (which root ignores).
        with open(self.web.cache(), "wb"):
            pass
        os.chmod(self.web.path, 0o555)
        server = self.serve()
        self.assertRedirect(request(server.port, "/Ab3"), "https://example.com/a")
        self.assertNotFound(request(server.port, "/Zz9"))
        self.assertEqual(sorted(os.listdir(self.web.path)), sorted(os.listdir(SERVER_DIR) + ["config.php.cache"]))
        self.assertEqual(server.log(), "")

    def test_broken_table_keeps_the_old_cache(self):
        self.web.write_table([("Ab3", "https://example.com/a")])
        server = self.serve()
        self.assertRedirect(request(server.port, "/Ab3"), "https://example.com/a")
        broken = table([("Ab3", "https://example.com/a"), ("Cd4", "https://example.com/c")]).replace(
            b"$conf = array();", b"$conf = array(;")
        self.web.write("config.php", broken)
        for _ in range(2):
            self.assertRedirect(request(server.port, "/Ab3"), "https://example.com/a")
            self.assertNotFound(request(server.port, "/Cd4"))
        self.assertEqual(server.log().count("does not parse"), 1, server.log())
        # Mended: the cache follows again.
        self.web.write_table([("Ab3", "https://example.com/a"), ("Cd4", "https://example.com/c")])
        self.assertRedirect(request(server.port, "/Cd4"), "https://example.com/c")

    def test_broken_table_without_cache_is_a_plain_500(self):
        self.web.write("config.php", b"<?php\n$conf['Ab3'] = \"https://example.com/a\";\n$conf[ = ;\n?>\n")
        server = self.serve(extra_ini=["display_errors=1"])
        for target in ["/Ab3", "/Zz9"]:
            with self.subTest(target):
                self.assertServerError(request(server.port, target))

    def test_missing_table_keeps_the_old_cache(self):
        self.web.write_table([("Ab3", "https://example.com/a")])
        server = self.serve()
        self.assertRedirect(request(server.port, "/Ab3"), "https://example.com/a")
        # Set aside while the new table moves in.
        os.rename(self.web.file("config.php"), self.web.file("config.php.kurz-0a1b.old"))
        self.assertRedirect(request(server.port, "/Ab3"), "https://example.com/a")
        self.assertNotFound(request(server.port, "/Zz9"))

    def test_missing_table_without_cache_is_a_plain_500(self):
        os.remove(self.web.file("config.php"))
        server = self.serve(extra_ini=["display_errors=1"])
        self.assertServerError(request(server.port, "/Ab3"))


if __name__ == "__main__":
    unittest.main()
