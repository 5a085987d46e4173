#!/usr/bin/python3
"""The FTP and SFTP servers hosters run, for the tests: vsftpd, ProFTPD (plain, mod_tls,
mod_sftp), Pure-FTPd (plain, TLS) and OpenSSH's sshd (internal-sftp), each on 127.0.0.1 at a
free port with a configuration of its own, generated close to Debian's defaults and to what
shared hosters do: the login chrooted into the web space, umask 022, a passive port range, TLS
required for FTPES with a certificate of a test CA (ca.pem beside the web space).

Usage: realserver.py --software vsftpd|proftpd|pureftpd|openssh --kind ftp|ftpes|sftp
                     --root DIR --servers DIR --log FILE [--user NAME]

--root is the web space (DIR/web under a root-owned folder, as sshd's chroot needs), --servers
the folder scripts/test-servers.sh unpacked the FTP server packages into. Runs as root only.

Logging in needs a local account: "kurztest" (no shell, home "/" so that vsftpd can enter it before its local_root), created when missing. Its
password is random, set when the first fixture starts and locked again (usermod -L) when the
last one ends; fixtures running side by side share it (a shared flock on /run/kurz-test/users).
ProFTPD and Pure-FTPd log in virtual users mapped onto that account, with the same password.

Prints "PORT <n> <user> <password> [<host key fingerprint> <host key>]" once the server
accepts connections. Standard input: "kill" stops the server and every process it started at
once (SIGKILL, as a crash would); end of input stops it in order and releases the account.
The server clock runs in German local time (TZ), so a server that answers in local time instead
of UTC shows it.
"""
import argparse
import base64
import fcntl
import hashlib
import os
import pwd
import random
import secrets
import signal
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ftpserver import make_certificate  # noqa: E402

ACCOUNT = "kurztest"
STATE = "/run/kurz-test"
SERVER_TZ = "CET-1CEST,M3.5.0,M10.5.0/3"
START_SECONDS = 15


def run(*command, stdin=None):
    subprocess.run(list(command), check=True, input=stdin, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE)


# --- the account -------------------------------------------------------------------------------

class Account:
    """kurztest with a password while any fixture runs, locked when the last one ends."""

    def __init__(self):
        os.makedirs(STATE, 0o755, exist_ok=True)
        self.users = open(os.path.join(STATE, "users"), "a")
        with self._admin():
            try:
                pwd.getpwnam(ACCOUNT)
            except KeyError:
                run("useradd", "--system", "--no-create-home", "--home-dir", "/",
                    "--shell", "/usr/sbin/nologin", "--comment", "kurz test servers", ACCOUNT)
            first = self._alone()
            fcntl.flock(self.users, fcntl.LOCK_SH)
            path = os.path.join(STATE, "password")
            if first or not os.path.exists(path):
                self.password = "K" + secrets.token_urlsafe(18)
                fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
                with os.fdopen(fd, "w") as out:
                    out.write(self.password)
                run("chpasswd", stdin=("%s:%s\n" % (ACCOUNT, self.password)).encode())
            else:
                with open(path) as file:
                    self.password = file.read().strip()
        entry = pwd.getpwnam(ACCOUNT)
        self.uid, self.gid = entry.pw_uid, entry.pw_gid

    def release(self):
        with self._admin():
            fcntl.flock(self.users, fcntl.LOCK_UN)
            if self._alone():
                subprocess.run(["usermod", "-L", ACCOUNT], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
                try:
                    os.remove(os.path.join(STATE, "password"))
                except OSError:
                    pass
                fcntl.flock(self.users, fcntl.LOCK_UN)

    def _alone(self):
        try:
            fcntl.flock(self.users, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return True
        except OSError:
            return False

    class _Admin:
        def __enter__(self):
            self.file = open(os.path.join(STATE, "admin"), "a")
            fcntl.flock(self.file, fcntl.LOCK_EX)

        def __exit__(self, *_):
            self.file.close()

    def _admin(self):
        return Account._Admin()


# --- ports -------------------------------------------------------------------------------------

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def passive_range(count=16):
    """count consecutive free ports for passive data connections."""
    for _ in range(200):
        base = random.randrange(30000, 60000 - count)
        try:
            for port in range(base, base + count):
                with socket.socket() as s:
                    s.bind(("127.0.0.1", port))
            return base, base + count - 1
        except OSError:
            continue
    raise RuntimeError("no free passive port range")


def wait_for_port(port, process):
    deadline = time.monotonic() + START_SECONDS
    while time.monotonic() < deadline:
        if process.poll() is not None:
            return False
        with socket.socket() as s:
            s.settimeout(1)
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return True
        time.sleep(0.05)
    return False


# --- the servers -------------------------------------------------------------------------------

def write(path, text, mode=0o600):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode)
    with os.fdopen(fd, "w") as out:
        out.write(text)


def crypt_sha512(password):
    return subprocess.run(["openssl", "passwd", "-6", "-stdin"], input=password.encode(),
                          check=True, capture_output=True).stdout.decode().strip()


def vsftpd(a):
    lo, hi = a.pasv
    conf = """# Debian's vsftpd.conf, with what a shared hoster changes
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port={port}
background=NO
anonymous_enable=NO
local_enable=YES
write_enable=YES
local_umask=022
dirmessage_enable=YES
use_localtime=YES
xferlog_enable=YES
connect_from_port_20=NO
ftpd_banner=kurz test vsftpd
chroot_local_user=YES
allow_writeable_chroot=YES
local_root={web}
secure_chroot_dir={folder}/empty
pam_service_name=kurz-test-vsftpd
pasv_enable=YES
pasv_address=127.0.0.1
pasv_min_port={lo}
pasv_max_port={hi}
seccomp_sandbox=NO
vsftpd_log_file={folder}/vsftpd.log
log_ftp_protocol=YES
xferlog_std_format=NO
""".format(port=a.port, web=a.web, folder=a.folder, lo=lo, hi=hi)
    if a.kind == "ftpes":
        conf += """ssl_enable=YES
rsa_cert_file={f}/server.pem
rsa_private_key_file={f}/server.key
force_local_logins_ssl=YES
force_local_data_ssl=YES
ssl_ciphers=HIGH
""".format(f=a.folder)
    os.makedirs(os.path.join(a.folder, "empty"), 0o755, exist_ok=True)
    write(os.path.join(a.folder, "vsftpd.conf"), conf)
    return [os.path.join(a.servers, "usr/sbin/vsftpd"), os.path.join(a.folder, "vsftpd.conf")]


def proftpd(a):
    lo, hi = a.pasv
    f = a.folder
    write(os.path.join(f, "ftpd.passwd"), "%s:%s:%d:%d::%s:/usr/sbin/nologin\n" % (
        a.user, crypt_sha512(a.password), a.account.uid, a.account.gid, a.web))
    write(os.path.join(f, "ftpd.group"), "%s:x:%d:\n" % (a.user, a.account.gid))
    conf = """# Debian's proftpd.conf, with what a shared hoster changes
ModulePath {servers}/usr/lib/proftpd
ServerType standalone
DefaultServer on
ServerName "kurz test ProFTPD"
ServerIdent on "kurz test ProFTPD"
UseIPv6 off
DefaultAddress 127.0.0.1
SocketBindTight on
Port {port}
User nobody
Group nogroup
Umask 022 022
MaxInstances 30
PassivePorts {lo} {hi}
MasqueradeAddress 127.0.0.1
DefaultRoot ~
RequireValidShell off
AuthOrder mod_auth_file.c
AuthUserFile {f}/ftpd.passwd
AuthGroupFile {f}/ftpd.group
AllowOverwrite on
UseReverseDNS off
WtmpLog off
TimesGMT on
ListOptions "-l"
DenyFilter \\*.*/
PidFile {f}/proftpd.pid
ScoreboardFile {f}/proftpd.scoreboard
DelayTable {f}/proftpd.delay
SystemLog {f}/proftpd.log
TransferLog {f}/xferlog
LogFormat commands "%m %J -> %s"
ExtendedLog {f}/commands.log ALL commands
""".format(servers=a.servers, port=a.port, lo=lo, hi=hi, f=f)
    if a.kind == "ftpes":
        conf += """LoadModule mod_tls.c
TLSEngine on
TLSLog {f}/tls.log
TLSProtocol TLSv1.2 TLSv1.3
TLSECCertificateFile {f}/server.pem
TLSECCertificateKeyFile {f}/server.key
TLSRequired on
TLSVerifyClient off
""".format(f=f)
    elif a.kind == "sftp":
        conf += """LoadModule mod_sftp.c
SFTPEngine on
SFTPLog {f}/sftp.log
SFTPHostKey {f}/ssh_host_ed25519_key
SFTPAuthMethods password
SFTPCompression delayed
""".format(f=f)
    write(os.path.join(f, "proftpd.conf"), conf)
    return [os.path.join(a.servers, "usr/sbin/proftpd"), "--nodaemon", "--config",
            os.path.join(f, "proftpd.conf")]


def pureftpd(a):
    lo, hi = a.pasv
    f = a.folder
    passwd, pdb = os.path.join(f, "pureftpd.passwd"), os.path.join(f, "pureftpd.pdb")
    pure_pw = os.path.join(a.servers, "usr/bin/pure-pw")
    # pure-pw's own line, with a SHA-512 crypt hash instead of its Argon2, which takes seconds
    # per login on a busy test machine; "/./" ends the chroot part of the home folder.
    write(passwd, "%s:%s:%d:%d::%s/./::::::::::::\n" % (
        a.user, crypt_sha512(a.password), a.account.uid, a.account.gid, a.web))
    subprocess.run([pure_pw, "mkdb", pdb, "-f", passwd], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    command = [os.path.join(a.servers, "usr/sbin/pure-ftpd"), "-S", "127.0.0.1,%d" % a.port,
               "-l", "puredb:" + pdb, "-E", "-A", "-H", "-U", "133:022", "-u", "1",
               "-p", "%d:%d" % (lo, hi), "-P", "127.0.0.1", "-c", "30", "-C", "30",
               "-O", "clf:" + os.path.join(f, "transfer.log")]
    if a.kind == "ftpes":
        with open(os.path.join(f, "pure-ftpd.pem"), "w") as out:
            for name in ("server.key", "server.pem"):
                with open(os.path.join(f, name)) as part:
                    out.write(part.read())
        command += ["-Y", "3", "-2", os.path.join(f, "pure-ftpd.pem")]
    return command


def openssh(a):
    f = a.folder
    conf = """# sshd_config for SFTP only, as hosters offer it
Port {port}
ListenAddress 127.0.0.1
HostKey {f}/ssh_host_ed25519_key
PidFile {f}/sshd.pid
UsePAM no
PasswordAuthentication yes
KbdInteractiveAuthentication no
PermitRootLogin no
PermitEmptyPasswords no
AuthorizedKeysFile none
AllowUsers {user}
AllowTcpForwarding no
X11Forwarding no
PermitTunnel no
LogLevel VERBOSE
Subsystem sftp internal-sftp -u 022 -l INFO
ChrootDirectory {chroot}
ForceCommand internal-sftp -u 022 -d /web -l INFO
""".format(port=a.port, f=f, user=ACCOUNT, chroot=os.path.dirname(a.web))
    write(os.path.join(f, "sshd_config"), conf)
    syslog_in_chroot(f, os.path.join(f, "sftp-server.log"))
    # sshd needs its privilege separation folder, which the package makes only when it starts
    # the system's sshd.
    os.makedirs("/run/sshd", 0o755, exist_ok=True)
    return ["/usr/sbin/sshd", "-D", "-e", "-f", os.path.join(f, "sshd_config")]


def syslog_in_chroot(chroot, path):
    """The session's sftp-server logs through syslog: /dev/log inside the chroot is a socket
    of this script, which appends every message to path (a line each, the priority left out),
    so that a test can read what the server transferred ("close ... bytes read N")."""
    os.makedirs(os.path.join(chroot, "dev"), 0o755, exist_ok=True)
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    sock.bind(os.path.join(chroot, "dev", "log"))
    os.chmod(os.path.join(chroot, "dev", "log"), 0o666)

    def copy():
        with open(path, "ab", buffering=0) as out:
            while True:
                message = sock.recv(65536).rstrip(b"\0\n")
                out.write(message.split(b">", 1)[-1] + b"\n")

    threading.Thread(target=copy, daemon=True).start()


SERVERS = {"vsftpd": vsftpd, "proftpd": proftpd, "pureftpd": pureftpd, "openssh": openssh}


def host_key(folder):
    """An ed25519 host key; returns "SHA256:… ssh-ed25519 AAAA…"."""
    key = os.path.join(folder, "ssh_host_ed25519_key")
    run("ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "kurz test", "-f", key)
    with open(key + ".pub") as pub:
        kind, blob = pub.read().split()[:2]
    digest = base64.b64encode(hashlib.sha256(base64.b64decode(blob)).digest()).decode()
    return "SHA256:%s %s %s" % (digest.rstrip("="), kind, blob)


# --- stopping ----------------------------------------------------------------------------------

def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                ppid = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def kill_tree(process):
    """The server and every process it started, stopped first so that none starts another."""
    stopped = set()
    for _ in range(20):
        pids = [process.pid] + descendants(process.pid)
        new = [p for p in pids if p not in stopped]
        if not new:
            break
        for pid in new:
            try:
                os.kill(pid, signal.SIGSTOP)
            except OSError:
                pass
            stopped.add(pid)
    for pid in stopped:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    process.wait()


def start_time(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[19]
    except (OSError, IndexError):
        return None


def stop(process):
    """SIGTERM to the server and its sessions; SIGKILL to what is left after a second."""
    sessions = [(pid, start_time(pid)) for pid in descendants(process.pid)]
    for pid in [process.pid] + [pid for pid, _ in sessions]:
        try:
            os.kill(pid, signal.SIGTERM)
        except OSError:
            pass
    try:
        process.wait(1)
    except subprocess.TimeoutExpired:
        kill_tree(process)
    for pid, started in sessions:
        if started is not None and start_time(pid) == started:  # the same process, still there
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass


# --- main --------------------------------------------------------------------------------------

def prepare_web_space(a):
    """The folders for the account: the web space its own, and whatever root puts there later
    (the tests' files) writable for it too, through a default ACL."""
    os.chmod(os.path.dirname(a.web), 0o755)
    os.chown(a.web, a.account.uid, a.account.gid)
    os.chmod(a.web, 0o755)
    run("setfacl", "-m", "u:%s:rwx" % ACCOUNT, "-d", "-m", "u:%s:rwx" % ACCOUNT, a.web)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--software", required=True, choices=sorted(SERVERS))
    parser.add_argument("--kind", required=True, choices=["ftp", "ftpes", "sftp"])
    parser.add_argument("--root", required=True)
    parser.add_argument("--servers", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--user", default=ACCOUNT)
    a = parser.parse_args()
    if os.geteuid() != 0:
        print("ERROR the real servers need root (chroot, a local account)", flush=True)
        return 1
    a.web = os.path.abspath(a.root)
    a.folder = os.path.dirname(a.web)
    a.servers = os.path.abspath(a.servers)
    a.account = Account()
    a.password = a.account.password
    a.user = ACCOUNT if a.software in ("vsftpd", "openssh") else a.user
    process = None
    try:
        prepare_web_space(a)
        info = ""
        if a.kind == "ftpes":
            make_certificate(a.folder, "ca")
        if a.kind == "sftp":
            info = " " + host_key(a.folder)
        env = dict(os.environ, TZ=SERVER_TZ)
        for _ in range(5):
            a.port, a.pasv = free_port(), passive_range()
            command = SERVERS[a.software](a)
            with open(os.path.join(a.folder, "server.err"), "ab") as err:
                process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                           stdout=err, stderr=err, env=env)
            if wait_for_port(a.port, process):
                break
            stop(process)
            process = None
        if process is None:
            with open(os.path.join(a.folder, "server.err"), errors="replace") as err:
                print("ERROR %s did not start: %s" % (a.software, err.read()[-2000:]),
                      flush=True)
            return 1
        print("PORT %d %s %s%s" % (a.port, a.user, a.password, info), flush=True)
        for line in sys.stdin:
            if line.strip() == "kill":
                kill_tree(process)
                process = None
                print("KILLED", flush=True)
        return 0
    finally:
        if process is not None:
            stop(process)
        a.account.release()


if __name__ == "__main__":
    sys.exit(main())
