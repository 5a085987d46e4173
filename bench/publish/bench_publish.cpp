// Times one publish per connection kind against the tests' local servers: pyftpdlib in active
// and passive mode, pyftpdlib with TLS (FTPES), asyncssh with OpenSSH's sftp-server. Each kind
// is published by
//   kurz publish   ChangeRemoteTable as the window runs it: one login, lock, stamp, download,
//                  stamp, safe replace, unlock;
//   kurz steps     the Remote's steps in two logins (connect, download, disconnect, connect,
//                  replace, disconnect), through MakeRemote;
//   plain steps    plain libcurl in-process doing kurz publish's steps on one connection
//                  (TYPE A for the classic kind, MKD, MLST, download, MLST, replace, RMD; over
//                  SFTP mkdir, stat, …);
//   plain libcurl  kurz steps' two logins in-process with the same options (TYPE A, temporary name
//                  and rename over FTP; temporary name, set-aside and renames over SFTP), one
//                  easy handle per connection;
//   curl tool      the curl command-line tool: a download, then an upload under a temporary name
//                  renamed by post-quote commands (two logins, no lock, no check before replace).
//
// Goals: kurz steps take at most 1.1 times plain libcurl on loopback; kurz publish at most 1.1
// times plain steps.
//
// --delay-ms MS puts a slow link between every client and the server: slowlink.py on 127.0.0.2
// delays every chunk by MS milliseconds each way, control and data connections alike (the FTP
// servers' passive ports are forwarded, the classic kind's PORT commands rewritten), and charges
// 1.5 round trips for every new TCP connection (not with --no-handshake). Goal at 15 ms: kurz
// publish at most 1.0 times the curl tool. The round trips of a publish are its extra time over the
// link against loopback, divided by the round-trip time.
//
// Prints per kind and client the median time, the FTP commands the server received per publish
// (from its log) and, over the link, the TCP connections and the round trips per publish; for
// kurz publish also the median time until the new table was in place (tableUp).
//
// Usage: bench_publish [rounds] [entries] [--delay-ms MS [--no-handshake]] [--log-dir DIR]
//                      [--kind NAME]...
//   rounds 20 on loopback and 7 over the link, a table of 2000 entries; --log-dir keeps the
//   servers' command logs and the links' traces there; --kind (classic, passive, ftpes, sftp)
//   runs only those kinds.

#include "CurlTool.h"
#include "PyFtpServer.h"
#include "Remote.h"
#include "RemoteTable.h"
#include "SftpTestServer.h"
#include "SlowLink.h"
#include "TextLineList.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using bench::collect;
using bench::makeTable;
using bench::median;
using bench::provide;
using bench::SlowLink;
using bench::Source;

using Clock = std::chrono::steady_clock;
using kurz::ConnectionKind;
using kurz::test::FtpTestServer;
using kurz::test::PyFtpServer;
using kurz::test::SftpTestServer;

const QString RemoteName = QStringLiteral("config.php");

double timed(const std::function<void()>& f) {
    const Clock::time_point start = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Site {
    const char* name;
    const char* option; // for --kind
    ConnectionKind kind;
    std::unique_ptr<FtpTestServer> server;
    QString caFile;
    QByteArray sshKeySha256; // base64 without "SHA256:"
    std::unique_ptr<SlowLink> link;
    bool viaLink = false;

    // Where clients connect: the link's address while viaLink, else the server's.
    QString address() const { return viaLink ? link->address() : server->host(); }
    QString hostSetting() const {
        static const char* const prefixes[] = {"", "ftp://", "ftpes://", "sftp://"};
        return QString::fromLatin1(prefixes[int(kind)]) + address();
    }
    // libcurl's CURLOPT_CONNECT_TO and the curl tool's --connect-to: the server's address in the
    // URL (so that certificate names match), the connection to the link.
    QString connectTo() const {
        return QStringLiteral("127.0.0.1:%1:%2").arg(server->port()).arg(link->address());
    }
    QString url(const QString& name) const {
        const bool sftp = kind == ConnectionKind::Sftp;
        return (sftp ? QStringLiteral("sftp://") : QStringLiteral("ftp://")) + server->host() +
               (sftp ? QStringLiteral("/~/") : QStringLiteral("/")) + name;
    }
    // An absolute path for SFTP quote commands (the server's home is the web space).
    QString sftpPath(const QString& name) const {
        return QLatin1Char('"') + server->webDir() + QLatin1Char('/') + name + QLatin1Char('"');
    }
};

QString temporaryName() {
    return RemoteName +
           QStringLiteral(".kurz-%1.tmp").arg(QRandomGenerator::global()->generate(), 0, 16);
}

// ---- kurz ---------------------------------------------------------------------------------------

std::unique_ptr<kurz::Remote> makeRemote(const Site& site, const QString& knownHosts) {
    kurz::RemoteOptions options;
    options.caFile = site.caFile;
    options.knownHostsFile = knownHosts;
    kurz::RemoteHooks hooks;
    hooks.askTrust = [](const kurz::TrustQuestion&) { return true; };
    const kurz::Login login{kurz::ParseHostSetting(site.hostSetting()), site.server->user(),
                            site.server->password()};
    return kurz::MakeRemote(login, options, hooks);
}

// The moments kurz publish's new table was in place (TableChangeEvents::tableUp), in ms from the
// start of each publish: what the user waits for before "Fertig".
std::vector<double> tableUpMs;

void publishWithKurz(const Site& site, const QString& knownHosts) {
    static int round = 0;
    const auto start = std::chrono::steady_clock::now();
    const QString line =
        QStringLiteral("$conf['0'] = \"https://www.example.de/page/%1\";").arg(++round % 2);
    auto remote = makeRemote(site, knownHosts);
    kurz::TableChangeEvents events;
    events.tableUp = [&] {
        tableUpMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    };
    kurz::ChangeRemoteTable(
        *remote, [&](const QByteArray&, kurz::TextLineList& table) { table.setLine(1, line); },
        events);
}

void publishWithKurzSteps(const Site& site, const QString& knownHosts) {
    auto remote = makeRemote(site, knownHosts);
    remote->connect();
    const QByteArray table = remote->download(RemoteName);
    remote->disconnect();
    remote->connect();
    remote->replace(table, RemoteName);
    remote->disconnect();
}

// ---- the same with plain libcurl ----------------------------------------------------------------

class PlainCurl {
  public:
    explicit PlainCurl(const Site& site) : m_site(site), m_handle(curl_easy_init()) {
        CURL* h = m_handle;
        const FtpTestServer& s = *site.server;
        curl_easy_setopt(h, CURLOPT_USERNAME, s.user().toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, s.password().toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        // What libcurl writes outside a download (header lines of a stamp) goes nowhere.
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &m_ignored);
        if (site.viaLink) {
            m_connectTo = curl_slist_append(nullptr, site.connectTo().toUtf8().constData());
            curl_easy_setopt(h, CURLOPT_CONNECT_TO, m_connectTo);
        }
        if (site.kind == ConnectionKind::Sftp) {
            curl_easy_setopt(h, CURLOPT_SSH_AUTH_TYPES,
                             long(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
            curl_easy_setopt(h, CURLOPT_SSH_HOST_PUBLIC_KEY_SHA256, site.sshKeySha256.constData());
            return;
        }
        curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
        curl_easy_setopt(h, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
        if (site.kind == ConnectionKind::ClassicFtp) {
            curl_easy_setopt(h, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
            curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
            curl_easy_setopt(h, CURLOPT_FTP_USE_EPRT, 0L);
        }
        if (site.kind == ConnectionKind::Ftpes) {
            curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
            curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
            curl_easy_setopt(h, CURLOPT_CAINFO, site.caFile.toUtf8().constData());
        }
    }
    ~PlainCurl() {
        curl_easy_cleanup(m_handle);
        curl_slist_free_all(m_connectTo);
    }
    PlainCurl(const PlainCurl&) = delete;
    PlainCurl& operator=(const PlainCurl&) = delete;

    QByteArray download() {
        QByteArray out;
        curl_slist* type = ftpType();
        curl_easy_setopt(m_handle, CURLOPT_URL, m_site.url(RemoteName).toUtf8().constData());
        curl_easy_setopt(m_handle, CURLOPT_PREQUOTE, type);
        curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, &out);
        check(curl_easy_perform(m_handle));
        curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, &m_ignored);
        curl_easy_setopt(m_handle, CURLOPT_PREQUOTE, nullptr);
        curl_slist_free_all(type);
        return out;
    }

    void replace(const QByteArray& bytes) {
        const QString temp = temporaryName();
        Source source{&bytes};
        curl_slist* type = ftpType();
        curl_slist* after = nullptr;
        if (m_site.kind != ConnectionKind::Sftp) {
            after = curl_slist_append(after, ("RNFR " + temp).toUtf8().constData());
            after = curl_slist_append(after, ("RNTO " + RemoteName).toUtf8().constData());
        }
        curl_easy_setopt(m_handle, CURLOPT_URL, m_site.url(temp).toUtf8().constData());
        curl_easy_setopt(m_handle, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(m_handle, CURLOPT_PREQUOTE, type);
        curl_easy_setopt(m_handle, CURLOPT_POSTQUOTE, after);
        curl_easy_setopt(m_handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(bytes.size()));
        curl_easy_setopt(m_handle, CURLOPT_READFUNCTION, &provide);
        curl_easy_setopt(m_handle, CURLOPT_READDATA, &source);
        check(curl_easy_perform(m_handle));
        curl_easy_setopt(m_handle, CURLOPT_UPLOAD, 0L);
        curl_easy_setopt(m_handle, CURLOPT_PREQUOTE, nullptr);
        curl_easy_setopt(m_handle, CURLOPT_POSTQUOTE, nullptr);
        curl_slist_free_all(type);
        curl_slist_free_all(after);
        if (m_site.kind == ConnectionKind::Sftp) {
            // The old table aside, the new one in, the old one deleted: one quote per step.
            const QString aside = RemoteName + QStringLiteral(".old");
            quote("rename " + m_site.sftpPath(RemoteName) + " " + m_site.sftpPath(aside));
            quote("rename " + m_site.sftpPath(temp) + " " + m_site.sftpPath(RemoteName));
            quote("rm " + m_site.sftpPath(aside));
        }
    }

    // A command on its own: a quote with no transfer.
    void quote(const QString& command) {
        curl_slist* list = curl_slist_append(nullptr, command.toUtf8().constData());
        curl_easy_setopt(m_handle, CURLOPT_URL, m_site.url(QString()).toUtf8().constData());
        curl_easy_setopt(m_handle, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(m_handle, CURLOPT_QUOTE, list);
        check(curl_easy_perform(m_handle));
        curl_easy_setopt(m_handle, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(m_handle, CURLOPT_QUOTE, nullptr);
        curl_slist_free_all(list);
    }

    // The table's size and time as kurz takes them: MLST over FTP, a stat over SFTP.
    void stamp() {
        if (m_site.kind != ConnectionKind::Sftp) {
            quote("MLST " + RemoteName);
            return;
        }
        curl_easy_setopt(m_handle, CURLOPT_URL, m_site.url(RemoteName).toUtf8().constData());
        curl_easy_setopt(m_handle, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(m_handle, CURLOPT_FILETIME, 1L);
        check(curl_easy_perform(m_handle));
        curl_easy_setopt(m_handle, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(m_handle, CURLOPT_FILETIME, 0L);
    }

  private:
    curl_slist* ftpType() const {
        return m_site.kind == ConnectionKind::Sftp ? nullptr : curl_slist_append(nullptr, "TYPE A");
    }
    static void check(CURLcode code) {
        if (code != CURLE_OK) {
            std::fprintf(stderr, "libcurl: %s\n", curl_easy_strerror(code));
            std::exit(1);
        }
    }

    const Site& m_site;
    CURL* m_handle;
    curl_slist* m_connectTo = nullptr;
    QByteArray m_ignored;
};

void publishWithPlainCurl(const Site& site) {
    QByteArray table;
    {
        PlainCurl connection(site);
        table = connection.download();
    }
    PlainCurl connection(site);
    connection.replace(table);
}

// kurz's steps on one connection: TYPE A after the login (classic kind), lock folder, stamp,
// download, stamp, replace, unlock.
void publishWithPlainCurlSteps(const Site& site) {
    const bool sftp = site.kind == ConnectionKind::Sftp;
    const QString lock = RemoteName + QStringLiteral(".lock");
    PlainCurl connection(site);
    if (site.kind == ConnectionKind::ClassicFtp)
        connection.quote(QStringLiteral("TYPE A"));
    connection.quote(sftp ? "mkdir " + site.sftpPath(lock) : "MKD " + lock);
    connection.stamp();
    const QByteArray table = connection.download();
    connection.stamp();
    connection.replace(table);
    connection.quote(sftp ? "rmdir " + site.sftpPath(lock) : "RMD " + lock);
}

// ---- the same with the curl tool ----------------------------------------------------------------

QStringList curlToolOptions(const Site& site) {
    QStringList options;
    if (site.viaLink)
        options << QStringLiteral("--connect-to") << site.connectTo();
    switch (site.kind) {
    case ConnectionKind::ClassicFtp:
        options << QStringLiteral("-P") << QStringLiteral("-") << QStringLiteral("--disable-eprt");
        break;
    case ConnectionKind::PassiveFtp:
        break;
    case ConnectionKind::Ftpes:
        options << QStringLiteral("--ssl-reqd") << QStringLiteral("--cacert") << site.caFile;
        break;
    case ConnectionKind::Sftp:
        options << QStringLiteral("--hostpubsha256") << QString::fromLatin1(site.sshKeySha256);
        break;
    }
    return options;
}

QByteArray curlToolConfig(const Site& site) {
    QByteArray user = (site.server->user() + u':' + site.server->password()).toUtf8();
    user.replace("\\", "\\\\").replace("\"", "\\\"");
    return "user = \"" + user + "\"\n";
}

void publishWithCurlTool(const Site& site, const QString& file) {
    const QStringList options = curlToolOptions(site);
    const QByteArray config = curlToolConfig(site);
    bool ok = bench::RunCurlTool(
        options + QStringList{site.url(RemoteName), QStringLiteral("-o"), file}, config);
    const QString temp = temporaryName();
    QStringList after;
    if (site.kind == ConnectionKind::Sftp) {
        const QString aside = RemoteName + QStringLiteral(".old");
        after << QStringLiteral("-Q")
              << "-rename " + site.sftpPath(RemoteName) + " " + site.sftpPath(aside)
              << QStringLiteral("-Q")
              << "-rename " + site.sftpPath(temp) + " " + site.sftpPath(RemoteName)
              << QStringLiteral("-Q") << "-rm " + site.sftpPath(aside);
    } else {
        after << QStringLiteral("-Q") << "-RNFR " + temp << QStringLiteral("-Q")
              << "-RNTO " + RemoteName;
    }
    ok = ok &&
         bench::RunCurlTool(
             options + QStringList{QStringLiteral("-T"), file, site.url(temp)} + after, config);
    if (!ok)
        std::exit(1);
}

// ---- measuring ----------------------------------------------------------------------------------

int ftpCommands(const FtpTestServer& server) {
    int count = 0;
    for (const QString& line : server.commands()) {
        if (!line.startsWith(QLatin1Char('(')) && line != QLatin1String("LOGIN"))
            ++count;
    }
    return count;
}

struct Figures {
    double ms = 0;
    double commands = 0;
    double connections = 0;
};

Figures measure(const Site& site, int rounds, const std::function<void()>& publish) {
    publish(); // warms up (and trusts the server's key once)
    site.server->clearCommands();
    if (site.viaLink)
        site.link->clearLog();
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
        times.push_back(timed(publish));
    Figures figures;
    figures.ms = median(times);
    figures.commands = double(ftpCommands(*site.server)) / rounds;
    if (site.viaLink)
        figures.connections = double(site.link->connections()) / rounds;
    return figures;
}

struct Client {
    const char* name;
    std::function<void(const Site&)> publish;
};

struct Options {
    int rounds = 0;
    int entries = 2000;
    int delayMs = 0; // 0: loopback only
    bool handshake = true;
    QString logDir;
    QStringList kinds;
};

Options parse(const QStringList& arguments) {
    Options options;
    int positional = 0;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        const QString next = arguments.value(i + 1);
        if (a == QLatin1String("--delay-ms")) {
            options.delayMs = std::max(1, next.toInt());
            ++i;
        } else if (a == QLatin1String("--no-handshake")) {
            options.handshake = false;
        } else if (a == QLatin1String("--log-dir")) {
            options.logDir = next;
            ++i;
        } else if (a == QLatin1String("--kind")) {
            options.kinds << next;
            ++i;
        } else if (positional++ == 0) {
            options.rounds = std::max(1, a.toInt());
        } else {
            options.entries = std::max(1, a.toInt());
        }
    }
    if (options.rounds == 0)
        options.rounds = options.delayMs ? 7 : 20;
    return options;
}

// pyftpdlib's passive ports in a range the link can forward: the servers start through
// passiveports.py. Below the system's ephemeral ports, a random place per run.
std::unique_ptr<FtpTestServer> makeFtpServer(PyFtpServer::Tls tls, const QString& passivePorts) {
    if (passivePorts.isEmpty())
        return std::make_unique<PyFtpServer>(tls);
    qputenv("KURZ_PYTHON", KURZ_BENCH_DIR "/passiveports.py");
    qputenv("KURZ_BENCH_PASSIVE_PORTS", passivePorts.toLatin1());
    auto server = std::make_unique<PyFtpServer>(tls);
    qunsetenv("KURZ_PYTHON");
    qunsetenv("KURZ_BENCH_PASSIVE_PORTS");
    return server;
}

std::vector<Site> makeSites(const Options& options, const QString& scratch) {
    QString passive, ftpes;
    if (options.delayMs) {
        const int base = 20000 + 100 * int(QRandomGenerator::global()->bounded(100));
        passive = QStringLiteral("%1-%2").arg(base).arg(base + 19);
        ftpes = QStringLiteral("%1-%2").arg(base + 20).arg(base + 39);
    }
    std::vector<Site> sites;
    sites.push_back({"classic (active)",
                     "classic",
                     ConnectionKind::ClassicFtp,
                     std::make_unique<PyFtpServer>(),
                     {},
                     {},
                     {},
                     false});
    sites.push_back({"passive FTP",
                     "passive",
                     ConnectionKind::PassiveFtp,
                     makeFtpServer(PyFtpServer::Tls::None, passive),
                     {},
                     {},
                     {},
                     false});
    sites.push_back({"FTPES",
                     "ftpes",
                     ConnectionKind::Ftpes,
                     makeFtpServer(PyFtpServer::Tls::Ca, ftpes),
                     {},
                     {},
                     {},
                     false});
    sites.push_back({"SFTP",
                     "sftp",
                     ConnectionKind::Sftp,
                     std::make_unique<SftpTestServer>(),
                     {},
                     {},
                     {},
                     false});
    sites[2].caFile = sites[2].server->filePath(QStringLiteral("ca.pem"));
    sites[3].sshKeySha256 =
        static_cast<SftpTestServer*>(sites[3].server.get())->fingerprint().mid(7).toLatin1();
    if (!options.delayMs)
        return sites;
    const QString passiveRanges[] = {{}, passive, ftpes, {}};
    for (std::size_t i = 0; i < sites.size(); ++i) {
        SlowLink::Setup setup;
        setup.delayMs = options.delayMs;
        setup.targetPort = sites[i].server->port();
        setup.passivePorts = passiveRanges[i];
        setup.active = sites[i].kind == ConnectionKind::ClassicFtp;
        setup.handshake = options.handshake;
        setup.logPath = QDir(scratch).filePath(
            QStringLiteral("slowlink-%1.log").arg(QLatin1String(sites[i].option)));
        sites[i].link = std::make_unique<SlowLink>(setup);
    }
    return sites;
}

bool running(const Site& site) {
    if (!site.server->isRunning()) {
        std::fprintf(stderr, "%s: %s\n", site.name, qPrintable(site.server->errorString()));
        return false;
    }
    if (site.link && !site.link->isRunning()) {
        std::fprintf(stderr, "%s: %s\n", site.name, qPrintable(site.link->errorString()));
        return false;
    }
    return true;
}

// Copies the server's command log and the link's trace of the last rounds of a client into the
// log folder, as commands-<kind>-<client>.log and slowlink-<kind>-<client>.log.
void keepLogs(const Site& site, const QString& logDir, const char* client) {
    const QString suffix = QStringLiteral("%1-%2.log")
                               .arg(QLatin1String(site.option), QLatin1String(client))
                               .replace(u' ', u'-');
    const QDir dir(logDir);
    if (site.kind != ConnectionKind::Sftp) {
        QFile out(dir.filePath(QStringLiteral("commands-") + suffix));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write((site.server->commands().join(u'\n') + u'\n').toUtf8());
    }
    if (site.link) {
        const QString trace = dir.filePath(QStringLiteral("slowlink-") + suffix);
        QFile::remove(trace);
        QFile::copy(site.link->logPath(), trace);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    Options options = parse(app.arguments());
    QTemporaryDir scratch;
    if (!options.logDir.isEmpty())
        QDir().mkpath(options.logDir);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const QByteArray table = makeTable(options.entries);
    std::vector<Site> sites = makeSites(options, scratch.path());
    const QString knownHosts = scratch.filePath(QStringLiteral("known"));
    const QString toolFile = scratch.filePath(QStringLiteral("config.php"));
    const std::vector<Client> clients = {
        {"kurz publish", [&](const Site& s) { publishWithKurz(s, knownHosts); }},
        {"kurz steps", [&](const Site& s) { publishWithKurzSteps(s, knownHosts); }},
        {"plain steps", [](const Site& s) { publishWithPlainCurlSteps(s); }},
        {"plain libcurl", [](const Site& s) { publishWithPlainCurl(s); }},
        {"curl tool", [&](const Site& s) { publishWithCurlTool(s, toolFile); }},
    };

    std::printf("One publish (download and upload of a table of %d entries, %lld bytes), median "
                "of %d rounds",
                options.entries, qint64(table.size()), options.rounds);
    if (options.delayMs)
        std::printf(", over a link of %d ms each way (round trip %d ms)", options.delayMs,
                    2 * options.delayMs);
    std::printf("\n%-17s %-14s %9s %9s", "kind", "client", "ms", "commands");
    if (options.delayMs)
        std::printf(" %9s %11s %12s", "loop ms", "connections", "round trips");
    std::printf("\n");
    for (Site& site : sites) {
        if (!options.kinds.isEmpty() && !options.kinds.contains(QLatin1String(site.option)))
            continue;
        if (!running(site))
            return 1;
        site.server->setFileContent(RemoteName, table);
        std::vector<Figures> results;
        for (const Client& client : clients) {
            site.viaLink = false;
            const Figures loop = measure(site, options.rounds, [&] { client.publish(site); });
            std::optional<Figures> slow;
            tableUpMs.clear();
            if (site.link) {
                site.viaLink = true;
                slow = measure(site, options.rounds, [&] { client.publish(site); });
            }
            const std::vector<double> upMs = tableUpMs;
            if (!options.logDir.isEmpty())
                keepLogs(site, options.logDir, client.name);
            const Figures& shown = slow ? *slow : loop;
            results.push_back(shown);
            std::printf("%-17s %-14s %9.1f ", site.name, client.name, shown.ms);
            if (site.kind == ConnectionKind::Sftp)
                std::printf("%9s", "n/a");
            else
                std::printf("%9.1f", shown.commands);
            if (slow)
                std::printf(" %9.1f %11.1f %12.1f", loop.ms, slow->connections,
                            (slow->ms - loop.ms) / (2.0 * options.delayMs));
            std::printf("\n");
            if (!upMs.empty())
                std::printf("%-17s %-14s %9.1f   (the new table in place)\n", site.name,
                            "  table up", median(upMs));
            std::fflush(stdout);
        }
        std::printf("%-17s ratios: kurz publish / curl tool %.2f, / plain steps %.2f, / plain "
                    "libcurl %.2f; kurz steps / plain libcurl %.2f\n",
                    site.name, results[0].ms / results[4].ms, results[0].ms / results[2].ms,
                    results[0].ms / results[3].ms, results[1].ms / results[3].ms);
    }
    curl_global_cleanup();
    return 0;
}
