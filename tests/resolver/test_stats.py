"""Click counting of the resolver server/index.php: the line each redirect appends to
config.php.stats/<year>-<month>.log, under php -S (OPcache as KURZ_RESOLVER_OPCACHE says) and
on the private Apache (served as nobody when run as root): what a line holds, who counts as a
robot, what is not counted, hostile headers, the switches, an unwritable folder, a full disk and
the size cap (the redirect always goes out), clicks at once, and that the folder is not served.

Run: /usr/bin/python3 -m unittest -v test_stats"""

import os
import re
import threading
import time
import unittest

from resolverfixture import SERVER_DIR, Apache, PhpServer, WebSpace, apache_available, request

OPCACHE = os.environ.get("KURZ_RESOLVER_OPCACHE", "off") == "on"
LINK = "https://example.com/ziel"
STATS = "config.php.stats"
# A whole line: UTC hour, code, class, referring host (may be empty).
RECORD = re.compile(r"^([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2})\t([A-Za-z0-9._~-]{1,64})\t([pr])\t"
                    r"([a-z0-9.-]{0,253})$")

# Real User-Agent strings and the class they count as.
AGENTS = [
    ("Firefox on Linux", "Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0", "p"),
    ("Chrome on Windows", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like "
     "Gecko) Chrome/120.0.0.0 Safari/537.36", "p"),
    ("Edge", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/120.0.0.0 Safari/537.36 Edg/120.0.2210.61", "p"),
    ("Safari on iPhone", "Mozilla/5.0 (iPhone; CPU iPhone OS 17_1_2 like Mac OS X) AppleWebKit/605.1.15 "
     "(KHTML, like Gecko) Version/17.1.2 Mobile/15E148 Safari/604.1", "p"),
    ("Samsung Internet", "Mozilla/5.0 (Linux; Android 13; SAMSUNG SM-S911B) AppleWebKit/537.36 (KHTML, "
     "like Gecko) SamsungBrowser/23.0 Chrome/115.0.0.0 Mobile Safari/537.36", "p"),
    ("Chrome on a Cubot phone", "Mozilla/5.0 (Linux; Android 10; CUBOT_X30) AppleWebKit/537.36 (KHTML, "
     "like Gecko) Chrome/119.0.6045.163 Mobile Safari/537.36", "p"),
    ("Facebook app's browser", "Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 "
     "(KHTML, like Gecko) Mobile/15E148 [FBAN/FBIOS;FBAV/442.0.0.39.118;FBBV/540424585;FBDV/iPhone14,5]", "p"),
    ("LinkedIn app's browser", "Mozilla/5.0 (iPhone; CPU iPhone OS 16_6 like Mac OS X) AppleWebKit/605.1.15 "
     "(KHTML, like Gecko) Mobile/15E148 [LinkedInApp]/9.28.1426", "p"),
    ("Instagram app's browser", "Mozilla/5.0 (Linux; Android 12; Pixel 6) AppleWebKit/537.36 (KHTML, like "
     "Gecko) Version/4.0 Chrome/119.0.0.0 Mobile Safari/537.36 Instagram 309.1.0.41.113 Android", "p"),
    ("WhatsApp preview", "WhatsApp/2.23.20.0 A", "r"),
    ("Telegram preview", "TelegramBot (like TwitterBot)", "r"),
    ("Slack preview", "Slackbot-LinkExpanding 1.0 (+https://api.slack.com/robots)", "r"),
    ("Discord preview", "Mozilla/5.0 (compatible; Discordbot/2.0; +https://discordapp.com)", "r"),
    ("Facebook preview", "facebookexternalhit/1.1 (+http://www.facebook.com/externalhit_uatext.php)", "r"),
    ("Twitter preview", "Twitterbot/1.0", "r"),
    ("LinkedIn preview", "LinkedInBot/1.0 (compatible; Mozilla/5.0; Apache-HttpClient +http://www.linkedin.com)", "r"),
    ("Skype and Teams preview", "Mozilla/5.0 (Windows NT 6.1; WOW64) SkypeUriPreview Preview/0.5 "
     "skype-url-preview@microsoft.com", "r"),
    ("iMessage preview", "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_11_1) AppleWebKit/601.2.4 (KHTML, like "
     "Gecko) Version/9.0.1 Safari/601.2.4 facebookexternalhit/1.1 Facebot Twitterbot/1.0", "r"),
    ("Mastodon server", "Mastodon/4.2.1 (http.rb/5.1.1; +https://mastodon.social/)", "r"),
    ("Googlebot", "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)", "r"),
    ("Googlebot smartphone", "Mozilla/5.0 (Linux; Android 6.0.1; Nexus 5X Build/MMB29P) AppleWebKit/537.36 "
     "(KHTML, like Gecko) Chrome/120.0.6099.129 Mobile Safari/537.36 (compatible; Googlebot/2.1; "
     "+http://www.google.com/bot.html)", "r"),
    ("Bing", "Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)", "r"),
    ("Yahoo", "Mozilla/5.0 (compatible; Yahoo! Slurp; http://help.yahoo.com/help/us/ysearch/slurp)", "r"),
    ("Baidu", "Mozilla/5.0 (compatible; Baiduspider/2.0; +http://www.baidu.com/search/spider.html)", "r"),
    ("DuckDuckGo", "DuckDuckBot/1.1; (+http://duckduckgo.com/duckduckbot.html)", "r"),
    ("Applebot", "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_5) AppleWebKit/605.1.15 (KHTML, like Gecko) "
     "Version/13.1.1 Safari/605.1.15 (Applebot/0.1; +http://www.apple.com/go/applebot)", "r"),
    ("curl", "curl/7.88.1", "r"),
    ("Wget", "Wget/1.21.3", "r"),
    ("python-requests", "python-requests/2.31.0", "r"),
    ("Python urllib", "Python-urllib/3.11", "r"),
    ("Go", "Go-http-client/1.1", "r"),
    ("OkHttp", "okhttp/4.12.0", "r"),
    ("Headless Chrome", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
     "HeadlessChrome/120.0.6099.109 Safari/537.36", "r"),
    ("PhantomJS", "Mozilla/5.0 (Unknown; Linux x86_64) AppleWebKit/538.1 (KHTML, like Gecko) "
     "PhantomJS/2.1.1 Safari/538.1", "r"),
    ("empty", "", "r"),
]

FIREFOX = AGENTS[0][1].encode()

# Referer headers and the host the line names (the request's Host is 127.0.0.1).
REFERRERS = [
    ("another site", b"https://news.example.org/artikel?user=alice&id=7#top", "news.example.org"),
    ("upper case, port, user", b"HTTP://user:secret@Forum.Example.NET:8443/t/1", "forum.example.net"),
    ("this site", b"http://127.0.0.1/seite", ""),
    ("this site, other port", b"http://127.0.0.1:8080/seite", ""),
    ("an app", b"android-app://com.google.android.gm/", "com.google.android.gm"),
    ("not a link", b"<script>alert(1)</script>", ""),
    ("javascript", b"javascript:alert(1)", ""),
    ("tab in the host", b"http://exa\tmple.org/", "example.org"),
    ("escaped line break", b"http://a%0d%0ab.example/", "a0d0ab.example"),
    ("UTF-8 host", "http://b\u00fccher.example/".encode(), "bcher.example"),
    ("Latin-1 host", b"http://b\xfccher.example/", "bcher.example"),
    # Apache refuses header lines above 8 190 bytes.
    ("4 kB host", b"http://" + b"a" * 4000 + b".example/", "a" * 253),
]

# The request's Host and a Referer of the same site, which the line does not name.
OWN_SITE = [
    (b"Kurz.Example.COM", b"https://kurz.example.com/seite"),
    (b"kurz.example.com:443", b"http://KURZ.example.com:8080/"),
    (b"[::1]:8080", b"http://[::1]/seite"),
]

# Headers a client may send that no line may carry on: line breaks as obsolete folding, bare CR
# and LF, a NUL, tabs, 10 kB, bytes outside ASCII. A server may refuse some of them (400).
HOSTILE = [
    ("folded Referer", b"Referer: http://a.example/\r\n x\tr\r\n"),
    ("folded User-Agent", b"User-Agent: Mozilla/5.0\r\n\tbot\r\n"),
    ("bare LF in Referer", b"Referer: http://a.example/\nX-Evil: 1\r\n"),
    ("bare CR in User-Agent", b"User-Agent: Mozilla/5.0\rX-Evil: 1\r\n"),
    ("NUL in Referer", b"Referer: http://a.exa\x00mple/\r\n"),
    ("tabs in User-Agent", b"User-Agent: Mozilla/5.0\t\t(X11)\r\n"),
    ("10 kB User-Agent", b"User-Agent: Mozilla/5.0 " + b"\xe4\t" * 5000 + b"\r\n"),
    ("10 kB Referer", b"Referer: http://" + b"\xc3\xa4\r" * 3400 + b".example/\r\n"),
    ("non-ASCII User-Agent", "User-Agent: Mozilla/5.0 (\u00e4\u00f6\u00fc \u2028 \U0001F600)\r\n".encode()),
]


def month_logs(folder):
    """Every line of every month's log of a stats folder, in order, and whether each log ends
    with a line break."""
    lines, whole = [], True
    if not os.path.isdir(folder):
        return lines, whole
    for name in sorted(os.listdir(folder)):
        if name.endswith(".log"):
            with open(os.path.join(folder, name), "rb") as source:
                data = source.read()
            whole = whole and (data == b"" or data.endswith(b"\n"))
            lines += data.decode("latin-1").split("\n")[:-1] if data.endswith(b"\n") else \
                data.decode("latin-1").split("\n")
    return lines, whole


def index_with(replacements):
    with open(os.path.join(SERVER_DIR, "index.php"), "rb") as source:
        text = source.read()
    for old, new in replacements:
        assert old in text, old
        text = text.replace(old, new)
    return text


class StatsFixture:
    """A web space with two codes; a server mixin starts a server over it (start) and names the
    path of a code (target)."""

    index_php = None

    def setUp(self):
        self.web = WebSpace(self.index_php)
        self.addCleanup(self.web.remove)
        self.web.write_table([("Ab3", LINK), ("x.y-z", LINK)])

    def stats(self):
        return self.web.file(STATS)

    def records(self):
        lines, whole = month_logs(self.stats())
        self.assertTrue(whole, "a log ends in half a line")
        for line in lines:
            self.assertRegex(line, RECORD)
        return [tuple(RECORD.match(line).groups()) for line in lines]

    def click(self, code="Ab3", headers=b"User-Agent: " + FIREFOX + b"\r\n", method="GET"):
        return request(self.port, self.target(code), method=method, headers=headers)

    def assertRedirect(self, answer):
        self.assertEqual((answer.status, answer.header("location")), (302, LINK), answer.body)
        self.assertEqual(answer.body, b"")


class StatsCases(StatsFixture):
    """The cases every kind of server runs."""

    def test_one_line_per_redirect(self):
        self.start()
        before = time.strftime("%Y-%m-%dT%H", time.gmtime())
        self.assertRedirect(self.click())
        self.assertRedirect(self.click("x.y-z", headers=b"User-Agent: curl/8.5.0\r\n"))
        after = time.strftime("%Y-%m-%dT%H", time.gmtime())
        records = self.records()
        self.assertEqual([record[1:] for record in records], [("Ab3", "p", ""), ("x.y-z", "r", "")])
        for hour, *_ in records:
            self.assertIn(hour, {before, after})
        self.assertEqual(sorted(os.listdir(self.stats()))[-2:],
                         [time.strftime("%Y-%m.log", time.gmtime()), "index.html"])
        self.assertEqual(os.path.getsize(os.path.join(self.stats(), "index.html")), 0)

    def test_robots_by_user_agent(self):
        self.start()
        for name, agent, kind in AGENTS:
            with self.subTest(name):
                self.assertRedirect(self.click(headers=b"User-Agent: " + agent.encode() + b"\r\n"))
        self.assertRedirect(self.click(headers=b""))  # no User-Agent at all
        self.assertEqual([record[2] for record in self.records()],
                         [kind for _, _, kind in AGENTS] + ["r"])

    def test_what_is_not_counted(self):
        self.start()
        for name, code, method, status in [("HEAD", "Ab3", "HEAD", 302), ("unknown code", "Zz9", "GET", 404),
                                           ("refused code", "a..b", "GET", 404)]:
            with self.subTest(name):
                self.assertEqual(self.click(code, method=method).status, status)
        self.assertEqual(self.records(), [])

    def test_referring_host_only(self):
        self.start()
        for name, referrer, _ in REFERRERS:
            with self.subTest(name):
                self.assertRedirect(self.click(headers=b"User-Agent: " + FIREFOX + b"\r\nReferer: "
                                               + referrer + b"\r\n"))
        for host, referrer in OWN_SITE:
            with self.subTest(host):
                answer = request(self.port, self.target("Ab3"), host=host,
                                 headers=b"User-Agent: " + FIREFOX + b"\r\nReferer: " + referrer + b"\r\n")
                self.assertRedirect(answer)
        self.assertEqual([record[3] for record in self.records()],
                         [host for _, _, host in REFERRERS] + [""] * len(OWN_SITE))

    def test_hostile_headers_never_reach_a_line(self):
        self.start()
        redirects = 0
        for name, headers in HOSTILE:
            with self.subTest(name):
                answer = self.click(headers=headers)
                if answer.status == 302:
                    self.assertRedirect(answer)
                    redirects += 1
                else:
                    # Refused by the server: 400, or the connection closed without an answer.
                    self.assertIn(answer.status, (0, 400))
        records = self.records()  # every line whole and of the form
        self.assertEqual(len(records), redirects)
        self.assertGreater(redirects, 0)
        for record in records:
            self.assertNotIn("evil", "".join(record))

    def test_unwritable_folder_keeps_the_redirect(self):
        self.make_unwritable()
        self.start()
        self.assertRedirect(self.click())
        self.assertEqual(self.records(), [])
        self.assertNotIn("PHP", self.server_log())

    def test_month_log_that_cannot_be_opened_keeps_the_redirect(self):
        os.makedirs(os.path.join(self.stats(), time.strftime("%Y-%m.log", time.gmtime())))
        self.allow_server_to_write(self.stats())
        self.start()
        self.assertRedirect(self.click())
        self.assertNotIn("PHP", self.server_log())

    def test_stats_folder_is_not_served(self):
        self.start()
        self.assertRedirect(self.click(headers=b"Referer: https://secret.example/\r\n"))
        log = time.strftime("%Y-%m.log", time.gmtime())
        for name in [STATS, STATS + "/", STATS + "/" + log, STATS + "/index.html", STATS + "/index.php"]:
            with self.subTest(name):
                answer = request(self.port, self.folder_path() + name)
                self.assertIn(answer.status, (403, 404), answer.body)
                self.assertNotIn(b"secret.example", answer.body)


class SizeCapCases(StatsFixture):
    """The month's log stops growing at the cap; the redirect goes on."""

    index_php = index_with([(b"KURZ_STATS_MAX_BYTES = 268435456;", b"KURZ_STATS_MAX_BYTES = 100;")])

    def test_size_cap_keeps_the_redirect(self):
        self.start()
        for _ in range(8):
            self.assertRedirect(self.click())
        # Lines of 21 bytes: the fifth brings the log to 105 bytes, then no more are added.
        self.assertEqual(len(self.records()), 5)
        self.assertNotIn("PHP", self.server_log())


class LoadCases(StatsFixture):
    """8 clients with 2 000 clicks each at once: 16 000 whole lines, none lost."""

    def test_clicks_at_once_give_whole_lines(self):
        self.start(workers=8)
        clients, clicks = 8, 2000
        start = threading.Barrier(clients)
        failures = []

        def run(number):
            start.wait()
            agent = b"User-Agent: curl/8\r\n" if number % 2 else b"User-Agent: " + FIREFOX + b"\r\n"
            for _ in range(clicks):
                answer = self.click("Ab3" if number % 2 else "x.y-z", headers=agent +
                                    b"Referer: https://client%d.example/\r\n" % number)
                if answer.status != 302:
                    failures.append(answer.status)

        threads = [threading.Thread(target=run, args=(number,)) for number in range(clients)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(failures, [])
        records = self.records()
        self.assertEqual(len(records), clients * clicks)
        for number in range(clients):
            expected = ("Ab3", "r") if number % 2 else ("x.y-z", "p")
            self.assertEqual(sum(1 for record in records
                                 if record[1:] == expected + ("client%d.example" % number,)), clicks)


class OnPhpServer:
    def start(self, **settings):
        self.server = PhpServer(self.web, opcache=OPCACHE, **settings)
        self.addCleanup(self.server.stop)
        self.port = self.server.port

    def target(self, code):
        return "/" + code

    def folder_path(self):
        return "/"

    def server_log(self):
        return self.server.log()

    def make_unwritable(self):
        # Root may write anywhere: the folder's name is taken by a file.
        with open(self.stats(), "wb"):
            pass

    def allow_server_to_write(self, folder):
        pass


class PhpStatsTest(OnPhpServer, StatsCases, LoadCases, unittest.TestCase):
    def test_full_disk_leaves_no_half_line(self):
        # Faked by the largest file size php -S may write: the third line crosses it.
        self.start(file_size_limit=21 * 2 + 10)
        for _ in range(4):
            self.assertRedirect(self.click())
        self.assertEqual(len(self.records()), 2)
        self.assertNotIn("PHP", self.server_log())

class PhpSizeCapTest(OnPhpServer, SizeCapCases, unittest.TestCase):
    pass


class PhpSwitchesTest(OnPhpServer, StatsFixture, unittest.TestCase):
    def test_counting_off(self):
        self.web.write("index.php", index_with([(b"KURZ_COUNT_CLICKS = true;", b"KURZ_COUNT_CLICKS = false;")]))
        self.start()
        self.assertRedirect(self.click())
        self.assertFalse(os.path.exists(self.stats()))

    def test_referrer_off(self):
        self.web.write("index.php", index_with([(b"KURZ_COUNT_REFERRER = true;",
                                                 b"KURZ_COUNT_REFERRER = false;")]))
        self.start()
        self.assertRedirect(self.click(headers=b"Referer: https://news.example.org/\r\n"))
        self.assertEqual([record[1:] for record in self.records()], [("Ab3", "r", "")])


class OnApache:
    """server/ in the folder k/ of the private Apache (as in test_apache)."""

    rewrite = True
    access_compat = True

    def start(self, workers=None):
        # Apache's prefork module starts as many children as the clients need. ./test.sh
        # installs Apache; a suite that cannot run fails instead of passing unseen.
        if not apache_available():
            raise RuntimeError("needs apache2 and libapache2-mod-php (scripts/deps.sh installs them)")
        docroot = self.web.move_into_docroot()
        folder = self.web.path
        if os.geteuid() == 0:
            # Apache serves as nobody: it must read everything and may write the folder, unless
            # the test made it unwritable.
            for name, _, _ in os.walk(self.web.root):
                os.chmod(name, 0o755)
            if not getattr(self, "unwritable", False):
                os.chmod(folder, 0o777)
            for name in getattr(self, "writable", []):
                os.chmod(name.replace(os.path.join(self.web.root, "webspace"), folder), 0o777)
        self.apache = Apache(docroot, self.rewrite, self.access_compat)
        self.addCleanup(self.apache.stop)
        self.port = self.apache.port

    def target(self, code):
        return "/k/" + code if self.rewrite else "/k/?" + code

    def folder_path(self):
        return "/k/"

    def server_log(self):
        return self.apache.log()

    def make_unwritable(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to serve as nobody from a folder it cannot write")
        self.unwritable = True

    def allow_server_to_write(self, folder):
        self.writable = getattr(self, "writable", []) + [folder]


class ApacheStatsTest(OnApache, StatsCases, LoadCases, unittest.TestCase):
    pass


class ApacheSizeCapTest(OnApache, SizeCapCases, unittest.TestCase):
    pass


# Each layer of the .htaccess alone keeps the folder back.
class ApacheWithoutRewriteStatsTest(OnApache, StatsCases, unittest.TestCase):
    rewrite = False


class ApacheAliasOnlyStatsTest(OnApache, StatsCases, unittest.TestCase):
    rewrite = False
    access_compat = False


if __name__ == "__main__":
    unittest.main()
