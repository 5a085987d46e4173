"""server/ uploaded unchanged to a real Apache 2.4 with mod_php (Debian's apache2 and
libapache2-mod-php), in a folder k/ that allows only "AllowOverride FileInfo Limit": the
.htaccess must not turn the folder into errors, short links redirect, and no other file of the
folder is sent or run: not the table, not the names kurz and editors leave beside it, not the
cache. With mod_rewrite (base address .../k/) and without (base address .../k/?), with and
without mod_access_compat.

The instance has its own configuration and listens on 127.0.0.1 at a free port; as root it
serves as nobody."""

import os
import shutil
import subprocess
import time
import unittest

from resolverfixture import HOST, WebSpace, free_port, request

MODULES = "/usr/lib/apache2/modules"
SECRET = b"geheim-4711"
LINK = "https://example.com/ziel"

CONFIG = """\
ServerRoot "{root}"
ServerName 127.0.0.1
Listen {host}:{port}
PidFile "{root}/httpd.pid"
ErrorLog "{root}/error.log"
LogLevel warn
DefaultRuntimeDir "{root}"
Mutex file:{root} default
{user}
LoadModule mpm_prefork_module {modules}/mod_mpm_prefork.so
LoadModule authz_core_module {modules}/mod_authz_core.so
LoadModule authz_host_module {modules}/mod_authz_host.so
{access_compat}
LoadModule alias_module {modules}/mod_alias.so
LoadModule dir_module {modules}/mod_dir.so
LoadModule mime_module {modules}/mod_mime.so
LoadModule php_module {modules}/libphp8.2.so
{rewrite}
StartServers 2
MinSpareServers 1
MaxSpareServers 2
TypesConfig /etc/mime.types
DirectoryIndex index.html index.php
<FilesMatch "\\.php$">
    SetHandler application/x-httpd-php
</FilesMatch>
DocumentRoot "{docroot}"
<Directory />
    AllowOverride None
    Require all denied
</Directory>
<Directory "{docroot}">
    Options Indexes FollowSymLinks
    AllowOverride FileInfo Limit
    Require all granted
</Directory>
"""

# Files that can lie beside the table: kurz's upload under a temporary name, the table set
# aside during an SFTP publish, the lock of a publish and a broken lock renamed, editor
# leftovers. Each holds the secret; none may be sent.
LEFTOVERS = ["config.php.kurz-0123abcd.tmp", "config.php.kurz-0123abcd.old",
             "config.php.lock/owner", "config.php.lock.4f2a/owner", ".config.php.swp",
             "config.php~", "config.php.bak", "#config.php#", "notes.txt"]


def load(module, wanted):
    return "LoadModule %s_module %s/mod_%s.so" % (module, MODULES, module) if wanted else ""


def apache_available():
    return shutil.which("apache2") is not None and os.path.exists(MODULES + "/libphp8.2.so")


class Apache:
    def __init__(self, docroot, rewrite, access_compat):
        self.root = os.path.join(os.path.dirname(docroot), "apache")
        os.mkdir(self.root)
        user = "User nobody\nGroup nogroup" if os.geteuid() == 0 else ""
        for _ in range(5):
            self.port = free_port()
            with open(os.path.join(self.root, "httpd.conf"), "w") as config:
                config.write(CONFIG.format(
                    root=self.root, host=HOST, port=self.port, user=user, modules=MODULES,
                    docroot=docroot,
                    rewrite=load("rewrite", rewrite), access_compat=load("access_compat", access_compat)))
            self.process = subprocess.Popen(
                ["apache2", "-f", os.path.join(self.root, "httpd.conf"), "-DFOREGROUND"],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                start_new_session=True)  # Apache signals its whole process group on stopping
            if self._wait_until_up():
                return
            self.stop()
        raise RuntimeError("apache2 did not start:\n" + self.log())

    def _wait_until_up(self):
        for _ in range(200):
            if self.process.poll() is not None:
                return False
            try:
                request(self.port, "/", timeout=2)
                return True
            except OSError:
                time.sleep(0.05)
        return False

    def log(self):
        try:
            with open(os.path.join(self.root, "error.log"), errors="replace") as source:
                return source.read()
        except FileNotFoundError:
            return ""

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


@unittest.skipUnless(apache_available(), "needs apache2 and libapache2-mod-php")
class ApacheTest(unittest.TestCase):
    rewrite = True
    access_compat = True

    def setUp(self):
        self.web = WebSpace()
        self.addCleanup(self.web.remove)
        # The web space is the folder k/ of the document root.
        self.docroot = os.path.join(self.web.root, "htdocs")
        os.mkdir(self.docroot)
        self.folder = os.path.join(self.docroot, "k")
        os.rename(self.web.path, self.folder)
        self.web.path = self.folder
        self.web.write_table([("Ab3", LINK)])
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
        answer = request(self.apache.port, self.base() + "Zz9")
        self.assertEqual(answer.status, 404)
        self.assertIn(b"Diesen Kurzlink gibt es nicht", answer.body)
        self.assertTrue(os.path.isdir(self.web.cache()), "the cache was not built")

    def test_no_other_file_is_sent(self):
        request(self.apache.port, self.base() + "Ab3")  # builds the cache
        generation = [name for name in os.listdir(self.web.cache()) if name.startswith("g-")][0]
        names = LEFTOVERS + [
            "config.php", "config.php.lock/", "config.php.cache/", "config.php.cache/current",
            "config.php.cache/lock", "config.php.cache/%s/0.php" % generation, ".htaccess", "",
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
