// Times one publish as the window makes it: Connect, Get, Disconnect, Connect, Put, Disconnect,
// each transfer on a connection of its own, against a local pyftpdlib. The same run downloads
// and uploads the same table with the curl command-line tool in active mode
// (curl -P - --disable-eprt), a process per transfer as a script would do it.
//
// Goal: a publish takes at most 1.1 times the curl tool's download plus upload.
// Prints the median times of both, their ratio and the commands each sent per publish. Since the
// tool's time is mostly its own process start-up, the run also times the tool's two transfers
// made in-process with plain libcurl (binary, no rename), for a view of what the client's own
// steps (TYPE A, temporary name and rename, QUIT) cost on the wire.
//
// Usage: bench_ftp [rounds] [entries]   (default 30 rounds, a table of 2000 entries)

#include "CurlFtpClient.h"
#include "PyFtpServer.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <vector>

namespace {

using bench::collect;
using bench::makeTable;
using bench::median;
using bench::provide;
using bench::Source;

using Clock = std::chrono::steady_clock;

const QString RemoteName = QStringLiteral("config.php");

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void publishWithClient(const kurz::test::PyFtpServer& server) {
    kurz::test::CurlFtpClient client;
    server.configure(client);
    client.Connect();
    const QByteArray table = client.Get(RemoteName);
    client.Disconnect();
    client.Connect();
    client.Put(table, RemoteName);
    client.Disconnect();
}

// The curl tool's download and upload made in-process: a handle per transfer, active mode.
bool plainTransfer(const kurz::test::PyFtpServer& server, QByteArray& table, bool upload) {
    CURL* h = curl_easy_init();
    const QByteArray url =
        QStringLiteral("ftp://127.0.0.1:%1/%2").arg(server.port()).arg(RemoteName).toUtf8();
    const QByteArray user = server.user().toUtf8();
    const QByteArray password = server.password().toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(h, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(h, CURLOPT_FTP_USE_EPRT, 0L);
    Source source{&table};
    if (upload) {
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(table.size()));
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &provide);
        curl_easy_setopt(h, CURLOPT_READDATA, &source);
    } else {
        table.clear();
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &table);
    }
    const CURLcode code = curl_easy_perform(h);
    curl_easy_cleanup(h);
    return code == CURLE_OK;
}

bool publishWithPlainLibcurl(const kurz::test::PyFtpServer& server) {
    QByteArray table;
    return plainTransfer(server, table, false) && plainTransfer(server, table, true);
}

// The curl tool, once to download and once to upload; credentials from a netrc file so that
// they stay off the command line.
class CurlTool {
  public:
    CurlTool(const kurz::test::PyFtpServer& server, const QString& folder)
        : m_url(QStringLiteral("ftp://127.0.0.1:%1/%2").arg(server.port()).arg(RemoteName)),
          m_netrc(folder + QStringLiteral("/netrc")), m_file(folder + QStringLiteral("/table")) {
        QFile netrc(m_netrc);
        if (netrc.open(QIODevice::WriteOnly))
            netrc.write(QStringLiteral("machine 127.0.0.1 login %1 password %2\n")
                            .arg(server.user(), server.password())
                            .toUtf8());
    }
    bool publish() const {
        return run({QStringLiteral("-o"), m_file, m_url}) &&
               run({QStringLiteral("-T"), m_file, m_url});
    }

  private:
    bool run(const QStringList& arguments) const {
        QProcess curl;
        curl.start(QStringLiteral("curl"),
                   QStringList{QStringLiteral("-sS"), QStringLiteral("--ipv4"),
                               QStringLiteral("-P"), QStringLiteral("-"),
                               QStringLiteral("--disable-eprt"), QStringLiteral("--netrc-file"),
                               m_netrc} +
                       arguments);
        return curl.waitForFinished(60000) && curl.exitStatus() == QProcess::NormalExit &&
               curl.exitCode() == 0;
    }

    QString m_url;
    QString m_netrc;
    QString m_file;
};

void printCommands(const char* who, const QStringList& commands) {
    std::printf("%s: %lld commands per publish\n", who, static_cast<long long>(commands.size()));
    for (const QString& command : commands)
        std::printf("    %s\n", qPrintable(command));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const int entries = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;

    kurz::test::PyFtpServer server;
    QTemporaryDir folder;
    if (!server.isRunning() || !folder.isValid()) {
        std::fprintf(stderr, "cannot start the FTP server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    const QByteArray table = makeTable(entries);
    CurlTool curl(server, folder.path());

    // One publish of each, untimed, for the command lists (and to warm up).
    server.setFileContent(RemoteName, table);
    server.clearCommands();
    publishWithClient(server);
    server.waitForCommand(QStringLiteral("RNTO"));
    const int clientQuits = 2;
    while (server.commands().count(QStringLiteral("QUIT")) < clientQuits &&
           server.waitForCommand(QStringLiteral("QUIT"), 100)) {
    }
    const QStringList clientCommands = server.commands();
    server.clearCommands();
    if (!curl.publish()) {
        std::fprintf(stderr, "the curl tool failed\n");
        return 1;
    }
    const QStringList curlCommands = server.commands();

    std::vector<double> clientTimes;
    std::vector<double> curlTimes;
    std::vector<double> plainTimes;
    for (int i = 0; i < rounds; ++i) {
        server.setFileContent(RemoteName, table);
        Clock::time_point start = Clock::now();
        publishWithClient(server);
        clientTimes.push_back(millisecondsSince(start));

        server.setFileContent(RemoteName, table);
        start = Clock::now();
        if (!curl.publish()) {
            std::fprintf(stderr, "the curl tool failed\n");
            return 1;
        }
        curlTimes.push_back(millisecondsSince(start));

        server.setFileContent(RemoteName, table);
        start = Clock::now();
        if (!publishWithPlainLibcurl(server)) {
            std::fprintf(stderr, "plain libcurl failed\n");
            return 1;
        }
        plainTimes.push_back(millisecondsSince(start));
    }
    server.clearCommands();

    const double client = median(clientTimes);
    const double tool = median(curlTimes);
    std::printf("table: %d entries, %lld bytes; %d rounds, medians\n", entries,
                static_cast<long long>(table.size()), rounds);
    std::printf("FTP client publish:          %8.2f ms\n", client);
    std::printf("curl tool download + upload: %8.2f ms\n", tool);
    std::printf("ratio client / curl tool:    %8.3f (goal: at most 1.1) %s\n", client / tool,
                client / tool <= 1.1 ? "ok" : "MISSED");
    const double plain = median(plainTimes);
    std::printf("plain libcurl, tool's way:   %8.2f ms, ratio client / that: %.3f\n", plain,
                client / plain);
    printCommands("FTP client", clientCommands);
    printCommands("curl tool", curlCommands);
    return 0;
}
