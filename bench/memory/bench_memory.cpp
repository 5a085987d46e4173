// Peak memory of the transfers of a large link table, the classic FTP kind against a local
// pyftpdlib, each step measured on its own:
//   download  Remote::stamp and Remote::download of the table, as a publish makes them
//   refused   the same with maxDownloadBytes at half the table (refused)
//   download?, refused?  the same without the stamp: the size is not known beforehand
//   upload    Remote::replace of the table (the bytes to upload are not counted)
//   load      TextLineList::loadFromBytes of the table (the bytes are not counted)
//   save      TextLineList::saveToBytes of the loaded table (the list is not counted)
//   publish   ChangeRemoteTable with AddEntry, as "Hochladen" runs it: download, load into the
//             text line list, change, save, upload
// Each step runs in a process of its own (freed small blocks stay with the allocator and would
// hide the next step's) with a server of its own, and prints the peak resident memory above the
// one before the step (Linux: VmHWM after resetting it through /proc/self/clear_refs), in MiB and
// as a multiple of the table's size.
//
// Goals: a download of a known size at most 1.1 times the table, of an unknown size at most 1.5
// times (the refused one: the limit); a refused download of a known size and an upload nothing
// beyond the bytes given; a whole publish at most 2 times the table. The publish is not there
// yet: the text line list alone holds 2.8 times the table (one QString per line), and the
// downloaded bytes beside it while the change checks them (3.8 times in all, 4.8 before the
// download got its one buffer and the bytes and the list were dropped before the upload).
//
// Usage: bench_memory [megabytes [step]]   (default 100 MB, every step; a release build shows
// the program's figures, a sanitizer build adds its own overhead)

#include "CurlFtpClient.h"
#include "PyFtpServer.h"
#include "RemoteTable.h"
#include "TableEntry.h"
#include "TextLineList.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

const QString RemoteName = QStringLiteral("config.php");
constexpr double MiB = 1024.0 * 1024.0;

// A field of /proc/self/status in bytes ("VmHWM", "VmRSS").
qint64 statusBytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

// The peak resident memory while step runs, above the resident memory before it.
qint64 peakOf(const std::function<void()>& step) {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        std::fprintf(stderr, "cannot reset the peak (/proc/self/clear_refs)\n");
    clear.close();
    const qint64 before = statusBytes("VmRSS");
    step();
    return statusBytes("VmHWM") - before;
}

void report(const char* name, qint64 peak, qint64 held, const char* what = "the table") {
    std::printf("%-9s peak %8.1f MiB = %5.2f x %s\n", name, double(peak) / MiB,
                double(peak) / double(held), what);
}

kurz::Login loginOf(const kurz::test::PyFtpServer& server) {
    return kurz::Login{kurz::ParseHostSetting(server.host()), server.user(), server.password()};
}

std::unique_ptr<kurz::Remote> connected(const kurz::test::PyFtpServer& server,
                                        kurz::RemoteOptions options = {}) {
    std::unique_ptr<kurz::Remote> remote =
        kurz::MakeRemote(loginOf(server), options, kurz::RemoteHooks());
    remote->connect();
    return remote;
}

// Runs one step against a fresh server holding a table of about megabytes MB.
int runStep(int megabytes, const QString& step) {
    kurz::test::PyFtpServer server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "no FTP server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    qint64 tableBytes = 0;
    {
        const QByteArray table = bench::makeTable(int(qint64(megabytes) * 1000 * 1000 / 60));
        tableBytes = table.size();
        server.setFileContent(RemoteName, table);
    }
    const bool stamped = !step.endsWith(QLatin1Char('?'));
    const QByteArray name = step.toUtf8();
    if (step.startsWith(QLatin1String("download"))) {
        // As a publish does: the stamp first, then the download; "download?" without the
        // stamp, where the size is not known.
        const auto remote = connected(server);
        report(name, peakOf([&] {
                   if (stamped)
                       remote->stamp(RemoteName);
                   remote->download(RemoteName);
               }),
               tableBytes);
    } else if (step.startsWith(QLatin1String("refused"))) {
        kurz::RemoteOptions options;
        options.maxDownloadBytes = tableBytes / 2;
        const auto remote = connected(server, options);
        report(name, peakOf([&] {
                   try {
                       if (stamped)
                           remote->stamp(RemoteName);
                       remote->download(RemoteName);
                   } catch (const kurz::KurzError&) {
                   }
               }),
               options.maxDownloadBytes, "the limit");
    } else if (step == QLatin1String("upload")) {
        const auto remote = connected(server);
        const QByteArray table = server.fileContent(RemoteName);
        report(name, peakOf([&] { remote->replace(table, RemoteName); }), tableBytes);
    } else if (step == QLatin1String("load") || step == QLatin1String("save")) {
        const QByteArray bytes = server.fileContent(RemoteName);
        kurz::TextLineList table;
        const qint64 load = peakOf([&] { table.loadFromBytes(bytes); });
        if (step == QLatin1String("load"))
            report(name, load, tableBytes);
        else
            report(name, peakOf([&] { table.saveToBytes(); }), tableBytes);
    } else if (step == QLatin1String("publish")) {
        const auto remote = kurz::MakeRemote(loginOf(server), {}, kurz::RemoteHooks());
        kurz::TableChangeOptions options;
        options.useLock = false;
        report(name, peakOf([&] {
                   kurz::ChangeRemoteTable(
                       *remote,
                       [](const QByteArray& bytes, kurz::TextLineList& table) {
                           kurz::AddEntry(bytes, table, QStringLiteral("Bench1"),
                                          QStringLiteral("https://example.org/bench"));
                       },
                       kurz::TableChangeEvents{}, options);
               }),
               tableBytes);
        if (!server.fileContent(RemoteName).contains("$conf['Bench1']")) {
            std::fprintf(stderr, "the publish did not add its entry\n");
            return 1;
        }
    } else {
        std::fprintf(stderr, "unknown step %s\n", name.constData());
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 100;
    if (argc > 2)
        return runStep(megabytes, QString::fromUtf8(argv[2]));
    std::printf("table: about %d MB\n", megabytes);
    std::fflush(stdout);
    for (const char* step :
         {"download", "download?", "refused", "refused?", "upload", "load", "save", "publish"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::number(megabytes), QString::fromLatin1(step)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            return 1;
    }
    return 0;
}
