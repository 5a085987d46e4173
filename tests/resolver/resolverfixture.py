"""Helpers for the tests and the benchmark of the resolver server/index.php: link tables in
kurz's exact line format, a web space folder with the files of server/, PHP's built-in web
server over it, and a plain HTTP/1.0 client that sends the request target exactly as given.
Everything listens on 127.0.0.1 at free ports. Needs Debian's php-cli."""

import os
import resource
import shutil
import signal
import socket
import subprocess
import tempfile
import time

HOST = "127.0.0.1"
SOURCE_DIR = os.environ.get(
    "KURZ_SOURCE_DIR",
    os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")))
SERVER_DIR = os.path.join(SOURCE_DIR, "server")
ROUTER = os.path.join(SOURCE_DIR, "scripts", "demo", "router.php")

# What kurz escapes in a link, in its order.
ESCAPES = [('"', "%22"), ("'", "%27"), (" ", "%20"), ("\\", "%5C"), ("$", "%24")]


def table_line(code, link):
    """One entry exactly as kurz writes it."""
    for character, replacement in ESCAPES:
        link = link.replace(character, replacement)
    return "$conf['%s'] = \"%s\";" % (code, link)


def starter_table():
    with open(os.path.join(SERVER_DIR, "config.php"), "rb") as source:
        return source.read()


def table(entries, base=None):
    """The starter table (or base) with the entries (code, link) inserted before its last line,
    as kurz inserts them: UTF-8, CR LF."""
    lines = (base if base is not None else starter_table()).split(b"\r\n")
    last = lines[-2]  # the closing tag; the text ends with a line break
    body = lines[:-2] + [table_line(code, link).encode("utf-8") for code, link in entries]
    return b"\r\n".join(body + [last, b""])


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind((HOST, 0))
        return probe.getsockname()[1]


class Answer:
    def __init__(self, raw):
        head, _, self.body = raw.partition(b"\r\n\r\n")
        lines = head.split(b"\r\n")
        self.status = int(lines[0].split()[1]) if lines[0] else 0
        self.headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(b":")
            self.headers[name.strip().lower().decode("latin-1")] = value.strip().decode("latin-1")

    def header(self, name):
        return self.headers.get(name.lower())


def request(port, target, method="GET", timeout=60, headers=b"", host=b"127.0.0.1"):
    """Sends '<method> <target> HTTP/1.0' (target as bytes or str, unchanged) and reads the
    answer until the server closes the connection. headers: more header lines as raw bytes,
    each ending in CR LF; host: the Host header's value."""
    if isinstance(target, str):
        target = target.encode("latin-1")
    with socket.create_connection((HOST, port), timeout=timeout) as connection:
        connection.sendall(method.encode() + b" " + target + b" HTTP/1.0\r\nHost: " + host +
                           b"\r\n" + headers + b"Connection: close\r\n\r\n")
        chunks = []
        while True:
            chunk = connection.recv(65536)
            if not chunk:
                break
            chunks.append(chunk)
    return Answer(b"".join(chunks))


class WebSpace:
    """A temporary folder holding the files of server/, as a user uploads them."""

    def __init__(self, index_php=None):
        self.root = tempfile.mkdtemp(prefix="kurz-resolver-")
        self.path = os.path.join(self.root, "webspace")
        shutil.copytree(SERVER_DIR, self.path)
        if index_php is not None:
            self.write("index.php", index_php)

    def move_into_docroot(self):
        """Makes the web space the folder k/ of a document root htdocs/ beside it, as a web
        server serves it; gives the document root."""
        docroot = os.path.join(self.root, "htdocs")
        os.mkdir(docroot)
        folder = os.path.join(docroot, "k")
        os.rename(self.path, folder)
        self.path = folder
        return docroot

    def file(self, name):
        return os.path.join(self.path, name)

    def write(self, name, data):
        """Writes a file whole under a temporary name and renames it into place, as kurz's
        uploads land."""
        temporary = self.file(name + ".kurz-test.tmp")
        with open(temporary, "wb") as target:
            target.write(data)
        os.replace(temporary, self.file(name))

    def write_table(self, entries, base=None):
        self.write("config.php", table(entries, base))

    def cache(self):
        return self.file("config.php.cache")

    def remove(self):
        for folder, subfolders, _ in os.walk(self.root):
            for name in subfolders:
                os.chmod(os.path.join(folder, name), 0o755)
        shutil.rmtree(self.root, ignore_errors=True)


MODULES = "/usr/lib/apache2/modules"
# Debian puts apache2 into /usr/sbin, which a user's PATH often lacks.
APACHE = shutil.which("apache2") or shutil.which("apache2", path="/usr/sbin:/usr/bin")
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
{extra}
"""

def load(module, wanted):
    return "LoadModule %s_module %s/mod_%s.so" % (module, MODULES, module) if wanted else ""


def apache_available():
    return APACHE is not None and os.path.exists(MODULES + "/libphp8.2.so")


def wait_until_listening(process, port):
    """True once a server process takes connections on port, within about 10 s; False when it
    ends or does not come up."""
    for _ in range(200):
        if process.poll() is not None:
            return False
        try:
            socket.create_connection((HOST, port), timeout=1).close()
            return True
        except OSError:
            time.sleep(0.05)
    return False


def read_log(path):
    """A server's log file as text; empty when there is none."""
    try:
        with open(path, encoding="utf-8", errors="replace") as source:
            return source.read()
    except FileNotFoundError:
        return ""


class Apache:
    """A private Apache 2.4 with mod_php (prefork) over docroot, whose folders allow only
    "AllowOverride FileInfo Limit"; as root it serves as nobody. extra: more configuration
    lines (php_admin_value ...)."""

    def __init__(self, docroot, rewrite=True, access_compat=True, extra=""):
        self.root = os.path.join(os.path.dirname(docroot), "apache")
        os.makedirs(self.root, exist_ok=True)
        user = "User nobody\nGroup nogroup" if os.geteuid() == 0 else ""
        for _ in range(5):
            self.port = free_port()
            with open(os.path.join(self.root, "httpd.conf"), "w") as config:
                config.write(CONFIG.format(
                    root=self.root, host=HOST, port=self.port, user=user, modules=MODULES,
                    docroot=docroot,
                    rewrite=load("rewrite", rewrite), access_compat=load("access_compat", access_compat),
                    extra=extra))
            self.process = subprocess.Popen(
                [APACHE, "-f", os.path.join(self.root, "httpd.conf"), "-DFOREGROUND"],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                start_new_session=True)  # Apache signals its whole process group on stopping
            if self._wait_until_up():
                return
            self.stop()
        raise RuntimeError("apache2 did not start:\n" + self.log())

    def _wait_until_up(self):
        return wait_until_listening(self.process, self.port)

    def log(self):
        return read_log(os.path.join(self.root, "error.log"))

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def php_command(opcache):
    """php with OPcache on or off. PHP's built-in web server follows opcache.enable (not
    opcache.enable_cli, which is for scripts run on the command line)."""
    return ["php", "-d", "opcache.enable=%d" % (1 if opcache else 0)]


def opcache_state(opcache):
    """'on' or 'off': what a script served by php -S with this setting sees of OPcache."""
    web = WebSpace()
    try:
        web.write("probe.php", b"<?php $s = function_exists('opcache_get_status') ? "
                               b"opcache_get_status(false) : false; "
                               b"echo $s && $s['opcache_enabled'] ? 'on' : 'off';")
        server = PhpServer(web, opcache=opcache, router=None)
        try:
            return request(server.port, "/probe.php").body.decode()
        finally:
            server.stop()
    finally:
        web.remove()


def _file_size_limit(limit):
    """What runs in the child before php starts: RLIMIT_FSIZE, and SIGXFSZ ignored (an ignored
    signal stays ignored in the program started), so that the write fails instead of killing
    the process. None when there is no limit."""
    if limit is None:
        return None

    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


class PhpServer:
    """php -S over a web space with the demo's router (every request goes to index.php, as
    .htaccess arranges it on Apache). The PHP error log is a file of its own."""

    def __init__(self, web_space, opcache=False, workers=1, router=ROUTER, extra_ini=(),
                 file_size_limit=None):
        """file_size_limit: the largest file (bytes) the server may write (RLIMIT_FSIZE), as a
        full disk: a write beyond it fails, one across it is cut short."""
        self.error_log = os.path.join(web_space.root, "php-errors.log")
        environment = dict(os.environ)
        if workers > 1:
            environment["PHP_CLI_SERVER_WORKERS"] = str(workers)
        for _ in range(5):
            self.port = free_port()
            command = php_command(opcache) + ["-d", "log_errors=1", "-d", "error_log=" + self.error_log]
            for setting in extra_ini:
                command += ["-d", setting]
            command += ["-S", "%s:%d" % (HOST, self.port), "-t", web_space.path]
            if router:
                command.append(router)
            # A group of its own: with PHP_CLI_SERVER_WORKERS the workers are children of the
            # server and must stop with it.
            self.process = subprocess.Popen(command, env=environment, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                            start_new_session=True,
                                            preexec_fn=_file_size_limit(file_size_limit))
            if self._wait_until_up():
                return
            self.stop()
        raise RuntimeError("php -S did not start (php-cli installed?)")

    def _wait_until_up(self):
        return wait_until_listening(self.process, self.port)

    def log(self):
        return read_log(self.error_log)

    def stop(self):
        self._signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self._signal(signal.SIGKILL)
            self.process.wait()

    def _signal(self, number):
        try:
            os.killpg(self.process.pid, number)
        except ProcessLookupError:
            pass  # the whole group has ended already


README = os.path.join(SOURCE_DIR, "README.md")
PHP_FPM = "/usr/sbin/php-fpm8.2"


def readme_nginx_block():
    """The nginx block of the README for the folder k/, as a user copies it."""
    with open(README, encoding="utf-8") as source:
        lines = source.read().splitlines()
    start = next(i for i, line in enumerate(lines) if line.strip().startswith("location ^~ /k/"))
    block = []
    for line in lines[start:]:
        if line and not line.startswith("    "):
            break
        block.append(line[4:])
    return "\n".join(block).strip() + "\n"


# Debian puts nginx into /usr/sbin, which a user's PATH often lacks.
NGINX = shutil.which("nginx") or shutil.which("nginx", path="/usr/sbin:/usr/bin")


def nginx_available():
    return NGINX is not None and os.path.exists(PHP_FPM)


FPM_CONFIG = """\
[global]
pid = {root}/php-fpm.pid
error_log = {root}/php-fpm.log
daemonize = no
[kurz]
{user}
listen = {root}/php-fpm.sock
listen.mode = 0666
pm = static
pm.max_children = 2
catch_workers_output = yes
php_admin_value[error_log] = {root}/php-error.log
"""

NGINX_CONFIG = """\
daemon off;
worker_processes 1;
pid {root}/nginx.pid;
error_log {root}/error.log warn;
{user}
events {{ worker_connections 64; }}
http {{
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    access_log off;
    client_body_temp_path {root}/body;
    fastcgi_temp_path {root}/fastcgi;
    proxy_temp_path {root}/proxy;
    uwsgi_temp_path {root}/uwsgi;
    scgi_temp_path {root}/scgi;
    server {{
        listen {host}:{port};
        root {docroot};
        index index.html index.php;
        location / {{
            try_files $uri $uri/ =404;
        }}
        # The hoster's own rule for PHP files, which the README's block must override for k/.
        location ~ \\.php$ {{
            include snippets/fastcgi-php.conf;
            fastcgi_pass unix:/run/php/php-fpm.sock;
        }}
{block}
    }}
}}
"""


class Nginx:
    """A private nginx over docroot with the README's block for k/ beside a hoster's general PHP
    location, and a private PHP-FPM pool behind both; as root both serve as nobody."""

    def __init__(self, docroot):
        self.root = os.path.join(os.path.dirname(docroot), "nginx")
        os.makedirs(self.root, exist_ok=True)
        os.chmod(self.root, 0o755)
        socket_path = os.path.join(self.root, "php-fpm.sock")
        as_root = os.geteuid() == 0
        with open(os.path.join(self.root, "php-fpm.conf"), "w") as config:
            config.write(FPM_CONFIG.format(
                root=self.root, user="user = nobody\ngroup = nogroup" if as_root else ""))
        self.fpm = subprocess.Popen(
            [PHP_FPM, "--nodaemonize", "--fpm-config", os.path.join(self.root, "php-fpm.conf")],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists(socket_path) or self.fpm.poll() is not None:
                break
            time.sleep(0.05)
        # Relative includes (snippets/fastcgi-php.conf, fastcgi.conf) as in /etc/nginx.
        for name in ("snippets", "fastcgi.conf"):
            if not os.path.lexists(os.path.join(self.root, name)):
                os.symlink(os.path.join("/etc/nginx", name), os.path.join(self.root, name))
        block = readme_nginx_block().replace("unix:/run/php/php-fpm.sock", "unix:" + socket_path)
        block = "\n".join("        " + line for line in block.splitlines())
        for _ in range(5):
            self.port = free_port()
            with open(os.path.join(self.root, "nginx.conf"), "w") as config:
                config.write(NGINX_CONFIG.format(
                    root=self.root, host=HOST, port=self.port, docroot=docroot, block=block,
                    user="user nobody nogroup;" if as_root else ""))
            self.process = subprocess.Popen(
                [NGINX, "-p", self.root, "-e", os.path.join(self.root, "error.log"), "-c",
                 os.path.join(self.root, "nginx.conf")],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if wait_until_listening(self.process, self.port):
                return
            self._stop(self.process)
        self._stop(self.fpm)
        raise RuntimeError("nginx did not start:\n" + self.log())

    def log(self):
        return "".join(read_log(os.path.join(self.root, name))
                       for name in ("error.log", "php-fpm.log", "php-error.log"))

    @staticmethod
    def _stop(process):
        process.terminate()
        try:
            process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()

    def stop(self):
        self._stop(self.process)
        self._stop(self.fpm)
