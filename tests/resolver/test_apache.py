"""server/ uploaded unchanged to a real Apache 2.4 with mod_php (Debian's apache2 and
libapache2-mod-php), in a folder k/ that allows only "AllowOverride FileInfo Limit": the
.htaccess must not turn the folder into errors, short links redirect, and no other file of the
folder is sent or run: not the table, not the names kurz and editors leave beside it, not the
cache. With mod_rewrite (base address .../k/) and without (base address .../k/?), with and
without mod_access_compat.

The instance has its own configuration and listens on 127.0.0.1 at a free port; as root it
serves as nobody."""

import os
import unittest

from resolverfixture import Apache, WebSpace, apache_available, request

SECRET = b"geheim-4711"
LINK = "https://example.com/ziel"
# A path on the web space's own server: Apache must send it as the relative Location it is, not
# answer it by an internal redirect.
OWN_SERVER_LINK = "/docs/Plan A neu.pdf"

# Files that can lie beside the table: kurz's upload under a temporary name, the table set
# aside during an SFTP publish, the lock of a publish, a broken lock renamed and the folder that
# reads the server's clock, editor leftovers. Each holds the secret; none may be sent.
LEFTOVERS = ["config.php.kurz-0123abcd.tmp", "config.php.kurz-0123abcd.old",
             "config.php.lock/owner", "config.php.lock.4f2a/owner",
             "config.php.lock-stale-4f2a/owner", "config.php.lock-now-4f2a/owner",
             ".config.php.swp", "config.php~", "config.php.bak", "#config.php#", "notes.txt"]


def setUpModule():
    # ./test.sh installs Apache; a suite that cannot run fails instead of passing unseen.
    if not apache_available():
        raise RuntimeError("needs apache2 and libapache2-mod-php (scripts/deps.sh installs them)")


class ApacheTest(unittest.TestCase):
    rewrite = True
    access_compat = True

    def setUp(self):
        self.web = WebSpace()
        self.addCleanup(self.web.remove)
        # The web space is the folder k/ of the document root.
        self.docroot = self.web.move_into_docroot()
        self.folder = self.web.path
        self.web.write_table([("Ab3", LINK), ("Rel", OWN_SERVER_LINK)])
        for name in LEFTOVERS:
            os.makedirs(os.path.dirname(self.web.file(name)), exist_ok=True)
            with open(self.web.file(name), "wb") as leftover:
                leftover.write(b"<?php echo 'ran'; ?>" + SECRET)
        if os.geteuid() == 0:
            # Apache serves as nobody: it must read everything and may write the cache.
            for folder, _, _ in os.walk(self.web.root):
                os.chmod(folder, 0o777 if folder == self.folder else 0o755)
        self.apache = Apache(self.docroot, self.rewrite, self.access_compat)
        self.addCleanup(self.apache.stop)

    def base(self):
        return "/k/" if self.rewrite else "/k/?"

    def test_short_link_redirects(self):
        for target in [self.base() + "Ab3", "/k/index.php?Ab3"]:
            with self.subTest(target):
                answer = request(self.apache.port, target)
                self.assertEqual((answer.status, answer.header("location")), (302, LINK),
                                 self.apache.log())
                self.assertEqual(answer.header("x-robots-tag"), "noindex")
        answer = request(self.apache.port, self.base() + "Rel")
        self.assertEqual((answer.status, answer.header("location")),
                         (302, "/docs/Plan%20A%20neu.pdf"), self.apache.log())
        answer = request(self.apache.port, self.base() + "Zz9")
        self.assertEqual(answer.status, 404)
        self.assertIn(b"Diesen Kurzlink gibt es nicht", answer.body)
        self.assertTrue(os.path.isdir(self.web.cache()), "the cache was not built")

    def test_no_other_file_is_sent(self):
        request(self.apache.port, self.base() + "Ab3")  # builds the cache
        generation = [name for name in os.listdir(self.web.cache()) if name.startswith("g-")][0]
        names = LEFTOVERS + [
            "config.php", "config.php.lock/", "config.php.lock-stale-4f2a/", "config.php.cache/",
            "config.php.cache/current",
            "config.php.cache/lock", "config.php.cache/%s/0.php" % generation, ".htaccess", "",
            "kurz-cache.php",
            "index.php/config.php"]
        for name in names:
            with self.subTest(name):
                answer = request(self.apache.port, "/k/" + name.replace("#", "%23"))
                self.assertIn(answer.status, (403, 404), answer.body)
                self.assertNotIn(SECRET, answer.body)
                self.assertNotIn(b"ran", answer.body)
                self.assertNotIn(b"$conf", answer.body)
                self.assertNotIn(b"\t" + LINK.encode(), answer.body)
        self.assertNotIn("alert", self.apache.log())


class ApacheWithoutRewriteTest(ApacheTest):
    rewrite = False


# Each of the .htaccess's layers alone keeps the files back.
class ApacheRewriteOnlyTest(ApacheTest):
    access_compat = False


class ApacheAliasOnlyTest(ApacheTest):
    rewrite = False
    access_compat = False


if __name__ == "__main__":
    unittest.main()
