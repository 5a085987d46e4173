// Times one publish per connection kind as the window makes it (connect, download, disconnect,
// connect, replace, disconnect) through MakeRemote, against the tests' local servers: pyftpdlib
// in active and passive mode, pyftpdlib with TLS (FTPES), asyncssh with OpenSSH's sftp-server.
// The same run makes the same transfers with plain libcurl in-process and the same options
// (TYPE A, temporary name and rename over FTP; temporary name, set-aside and renames over
// SFTP), one easy handle per connection.
//
// Goal: a publish takes at most 1.1 times the plain libcurl one. Prints the median times, their
// ratio and the FTP commands each sent per publish (from the server's log).
//
// Usage: bench_publish [rounds] [entries]   (default 20 rounds, a table of 2000 entries)

#include "PyFtpServer.h"
#include "Remote.h"
#include "SftpTestServer.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <functional>
#include <memory>
#include <vector>

namespace {

using bench::collect;
using bench::makeTable;
using bench::median;
using bench::provide;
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
    ConnectionKind kind;
    std::unique_ptr<FtpTestServer> server;
    QString caFile;
    QByteArray sshKeySha256; // base64 without "SHA256:"

    QString hostSetting() const {
        static const char* const prefixes[] = {"", "ftp://", "ftpes://", "sftp://"};
        return QString::fromLatin1(prefixes[int(kind)]) + server->host();
    }
};

// ---- the publish through kurz -------------------------------------------------------------------

void publishWithKurz(const Site& site, const QString& knownHosts) {
    kurz::RemoteOptions options;
    options.caFile = site.caFile;
    options.knownHostsFile = knownHosts;
    kurz::RemoteHooks hooks;
    hooks.askTrust = [](const kurz::TrustQuestion&) { return true; };
    const kurz::Login login{kurz::ParseHostSetting(site.hostSetting()), site.server->user(),
                            site.server->password()};
    auto remote = kurz::MakeRemote(login, options, hooks);
    remote->connect();
    const QByteArray table = remote->download(RemoteName);
    remote->disconnect();
    remote->connect();
    remote->replace(table, RemoteName);
    remote->disconnect();
}

// ---- the same with plain libcurl
// -----------------------------------------------------------------

class PlainCurl {
  public:
    explicit PlainCurl(const Site& site) : m_site(site), m_handle(curl_easy_init()) {
        CURL* h = m_handle;
        const FtpTestServer& s = *site.server;
        curl_easy_setopt(h, CURLOPT_USERNAME, s.user().toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, s.password().toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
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
    ~PlainCurl() { curl_easy_cleanup(m_handle); }

    QByteArray url(const QString& name) const {
        const char* scheme = m_site.kind == ConnectionKind::Sftp ? "sftp://" : "ftp://";
        return scheme + m_site.server->host().toUtf8() +
               (m_site.kind == ConnectionKind::Sftp ? "/~/" : "/") + name.toUtf8();
    }

    QByteArray download() {
        QByteArray out;
        curl_slist* type = ftpType();
        curl_easy_setopt(m_handle, CURLOPT_URL, url(RemoteName).constData());
        curl_easy_setopt(m_handle, CURLOPT_PREQUOTE, type);
        curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, &out);
        check(curl_easy_perform(m_handle));
        curl_slist_free_all(type);
        return out;
    }

    void replace(const QByteArray& bytes) {
        const QString temp =
            RemoteName +
            QStringLiteral(".kurz-%1.tmp").arg(QRandomGenerator::global()->generate(), 0, 16);
        Source source{&bytes};
        curl_slist* type = ftpType();
        curl_slist* after = nullptr;
        if (m_site.kind != ConnectionKind::Sftp) {
            after = curl_slist_append(after, ("RNFR " + temp).toUtf8().constData());
            after = curl_slist_append(after, ("RNTO " + RemoteName).toUtf8().constData());
        }
        curl_easy_setopt(m_handle, CURLOPT_URL, url(temp).constData());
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
            const QString home = m_site.server->webDir() + QLatin1Char('/');
            const QString aside = RemoteName + QStringLiteral(".old");
            quote("rename \"" + home + RemoteName + "\" \"" + home + aside + "\"");
            quote("rename \"" + home + temp + "\" \"" + home + RemoteName + "\"");
            quote("rm \"" + home + aside + "\"");
        }
    }

  private:
    curl_slist* ftpType() const {
        return m_site.kind == ConnectionKind::Sftp ? nullptr : curl_slist_append(nullptr, "TYPE A");
    }
    void quote(const QString& command) {
        curl_slist* list = curl_slist_append(nullptr, command.toUtf8().constData());
        curl_easy_setopt(m_handle, CURLOPT_URL, url(QString()).constData());
        curl_easy_setopt(m_handle, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(m_handle, CURLOPT_QUOTE, list);
        check(curl_easy_perform(m_handle));
        curl_easy_setopt(m_handle, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(m_handle, CURLOPT_QUOTE, nullptr);
        curl_slist_free_all(list);
    }
    static void check(CURLcode code) {
        if (code != CURLE_OK) {
            std::fprintf(stderr, "libcurl: %s\n", curl_easy_strerror(code));
            std::exit(1);
        }
    }

    const Site& m_site;
    CURL* m_handle;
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

int ftpCommands(const FtpTestServer& server) {
    int count = 0;
    for (const QString& line : server.commands()) {
        if (!line.startsWith(QLatin1Char('(')) && line != QLatin1String("LOGIN"))
            ++count;
    }
    return count;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const int entries = argc > 2 ? std::max(1, atoi(argv[2])) : 2000;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const QByteArray table = makeTable(entries);

    std::vector<Site> sites;
    sites.push_back(
        {"classic (active)", ConnectionKind::ClassicFtp, std::make_unique<PyFtpServer>(), {}, {}});
    sites.push_back(
        {"passive FTP", ConnectionKind::PassiveFtp, std::make_unique<PyFtpServer>(), {}, {}});
    sites.push_back({"FTPES",
                     ConnectionKind::Ftpes,
                     std::make_unique<PyFtpServer>(PyFtpServer::Tls::Ca),
                     {},
                     {}});
    sites.push_back({"SFTP", ConnectionKind::Sftp, std::make_unique<SftpTestServer>(), {}, {}});
    sites[2].caFile = sites[2].server->filePath(QStringLiteral("ca.pem"));
    sites[3].sshKeySha256 =
        static_cast<SftpTestServer*>(sites[3].server.get())->fingerprint().mid(7).toLatin1();

    std::printf("One publish (download and upload of a table of %d entries, %lld bytes), median "
                "of %d rounds\n",
                entries, qint64(table.size()), rounds);
    std::printf("%-18s %12s %14s %7s %16s %16s\n", "kind", "kurz ms", "libcurl ms", "ratio",
                "kurz commands", "libcurl commands");
    for (Site& site : sites) {
        if (!site.server->isRunning()) {
            std::fprintf(stderr, "%s: %s\n", site.name, qPrintable(site.server->errorString()));
            return 1;
        }
        QTemporaryDir folder;
        const QString knownHosts = folder.filePath(QStringLiteral("known"));
        site.server->setFileContent(RemoteName, table);
        publishWithKurz(site, knownHosts); // trusts the SFTP key once, warms up
        publishWithPlainCurl(site);
        std::vector<double> kurz, plain;
        site.server->clearCommands();
        for (int i = 0; i < rounds; ++i)
            kurz.push_back(timed([&] { publishWithKurz(site, knownHosts); }));
        const double kurzCommands = double(ftpCommands(*site.server)) / rounds;
        site.server->clearCommands();
        for (int i = 0; i < rounds; ++i)
            plain.push_back(timed([&] { publishWithPlainCurl(site); }));
        const double plainCommands = double(ftpCommands(*site.server)) / rounds;
        const double k = median(kurz);
        const double p = median(plain);
        if (site.kind == ConnectionKind::Sftp)
            std::printf("%-18s %12.1f %14.1f %7.2f %16s %16s\n", site.name, k, p, k / p, "n/a",
                        "n/a");
        else
            std::printf("%-18s %12.1f %14.1f %7.2f %16.1f %16.1f\n", site.name, k, p, k / p,
                        kurzCommands, plainCommands);
    }
    curl_global_cleanup();
    return 0;
}
