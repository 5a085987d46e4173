"""server/ uploaded unchanged to a real nginx with PHP-FPM (Debian's nginx and php-fpm), in a
folder k/ configured with exactly the block the README gives, beside a hoster's general
location for PHP files: short links redirect, and no other file of the folder is sent or run:
not the table, the cache, the lock, the names kurz and editors leave beside it, `.htaccess`, any
name beginning with "." or "config.php".

nginx and PHP-FPM run as private instances with their own configuration on 127.0.0.1 at a free
port and a socket of their own; as root they serve as nobody."""

import os
import unittest

from resolverfixture import Nginx, WebSpace, nginx_available, request
from test_apache import LEFTOVERS as APACHE_LEFTOVERS
from test_apache import LINK, SECRET

# Beside what Apache is tested with: click statistics and a PHP settings file, if a host or a
# later version puts them there.
LEFTOVERS = APACHE_LEFTOVERS + ["config.php.stats", ".user.ini"]


def setUpModule():
    # ./test.sh installs nginx and php-fpm; a suite that cannot run fails instead of passing unseen.
    if not nginx_available():
        raise RuntimeError("needs nginx and php-fpm (scripts/deps.sh installs them)")


class NginxTest(unittest.TestCase):
    def setUp(self):
        self.web = WebSpace()
        self.addCleanup(self.web.remove)
        self.docroot = self.web.move_into_docroot()
        self.folder = self.web.path
        self.web.write_table([("Ab3", LINK)])
        for name in LEFTOVERS:
            os.makedirs(os.path.dirname(self.web.file(name)), exist_ok=True)
            with open(self.web.file(name), "wb") as leftover:
                leftover.write(b"<?php echo 'ran'; ?>" + SECRET)
        if os.geteuid() == 0:
            os.chmod(self.web.root, 0o755)
            for folder, _, _ in os.walk(self.web.root):
                os.chmod(folder, 0o777 if folder == self.folder else 0o755)
        self.nginx = Nginx(self.docroot)
        self.addCleanup(self.nginx.stop)

    def test_short_link_redirects(self):
        for target in ["/k/Ab3", "/k/index.php?Ab3"]:
            with self.subTest(target):
                answer = request(self.nginx.port, target)
                self.assertEqual((answer.status, answer.header("location")), (302, LINK),
                                 self.nginx.log())
                self.assertEqual(answer.header("x-robots-tag"), "noindex")
        answer = request(self.nginx.port, "/k/Zz9")
        self.assertEqual(answer.status, 404)
        self.assertIn(b"Diesen Kurzlink gibt es nicht", answer.body)
        self.assertTrue(os.path.isdir(self.web.cache()), "the cache was not built")

    def test_no_other_file_is_sent(self):
        request(self.nginx.port, "/k/Ab3")  # builds the cache
        generation = [name for name in os.listdir(self.web.cache()) if name.startswith("g-")][0]
        names = LEFTOVERS + [
            "config.php", "config.php.lock/", "config.php.lock-stale-4f2a/", "config.php.cache/",
            "config.php.cache/current", "config.php.cache/lock",
            "config.php.cache/%s/0.php" % generation, ".htaccess", "",
            "kurz-cache.php", "index.php/config.php", "config.php/", "config.phps",
            "%2Econfig.php.swp", "config%2Ephp"]
        for name in names:
            with self.subTest(name):
                answer = request(self.nginx.port, "/k/" + name.replace("#", "%23"))
                self.assertIn(answer.status, (403, 404), answer.body)
                self.assertNotIn(SECRET, answer.body)
                self.assertNotIn(b"ran", answer.body)
                self.assertNotIn(b"$conf", answer.body)
                self.assertNotIn(b"\t" + LINK.encode(), answer.body)


if __name__ == "__main__":
    unittest.main()
