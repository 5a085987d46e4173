// Peak memory of the transfers of a large link table, the classic FTP kind against a local
// pyftpdlib, each step measured on its own:
//   download  Remote::stamp and Remote::download of the table, as a publish makes them
//   refused   the same with maxDownloadBytes at half the table (refused)
//   download?, refused?  the same without the stamp: the size is not known beforehand
//   upload    Remote::replace of the table (the bytes to upload are not counted)
//   load      TextLineList::loadFromBytes of the table (the bytes are not counted)
//   save      TextLineList::saveToBytes of the loaded table (the list is not counted)
//   publish   ChangeRemoteTable with AddEntry, as "Hochladen" runs it: download, load into the
//             text line list, change, save, upload; a table as kurz writes it (CR LF)
//   publishLF the same on a table whose lines end with LF alone (saved by an editor)
//   publishKept the publish with the table kept in the local history first, as the window and
//             kurz-cli run it
//   change    "Ziel ändern" of the link list: RemoteLinkTable::change with ReplaceEntry of an
//             entry in the middle, and the question to the resolver afterwards (answered here)
//   delete    "Löschen" of the link list: the same with RemoveEntry
// Each step runs in a process of its own (freed small blocks stay with the allocator and would
// hide the next step's) with a server of its own, and prints the peak resident memory above the
// one before the step (Linux: VmHWM after resetting it through /proc/self/clear_refs), in MiB, as
// a multiple of the table's size and, when all steps run, of the download's peak (the baseline:
// the downloaded bytes held), and the step's time.
//
// Goals: a download of a known size at most 1.1 times the table, of an unknown size at most 1.5
// times (the refused one: the limit); a refused download of a known size and an upload nothing
// beyond the bytes given; a whole publish and a change of the link list at most 2 times the
// table. The text line list holds one offset per line beside the downloaded bytes (0.14 times a
// table of 55-byte lines) and splices a lone change into them in place, so a publish of a table
// with CR LF stays near 1.2 times; with lone LFs the saved table is a copy (about 2 times).
// Before, the list held one QString per line: 2.8 times the table, 3.8 for a whole publish.
//
// Usage: bench_memory [megabytes [step]]   (default 100 MB, every step; a release build shows
// the program's figures, a sanitizer build adds its own overhead)

#include "CurlFtpClient.h"
#include "HistoryKeeper.h"
#include "PyFtpServer.h"
#include "RemoteLinkTable.h"
#include "RemoteTable.h"
#include "TableEdit.h"
#include "TableEntry.h"
#include "TableHistory.h"
#include "TextLineList.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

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

// The time of the last step measured by peakOf, in seconds.
double stepSeconds = 0;

// The peak resident memory while step runs, above the resident memory before it.
qint64 peakOf(const std::function<void()>& step) {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        std::fprintf(stderr, "cannot reset the peak (/proc/self/clear_refs)\n");
    clear.close();
    const qint64 before = statusBytes("VmRSS");
    QElapsedTimer timer;
    timer.start();
    step();
    stepSeconds = double(timer.nsecsElapsed()) / 1e9;
    return statusBytes("VmHWM") - before;
}

// One line per step; the parent reads the peak back from it ("<name> peak <MiB> MiB").
void report(const char* name, qint64 peak, qint64 held, const char* what = "the table") {
    std::printf("%-9s peak %8.1f MiB = %5.2f x %-9s %6.1f s\n", name, double(peak) / MiB,
                double(peak) / double(held), what, stepSeconds);
}

// The code of the entry in the middle of a bench::makeTable table and the link it has there.
QString middleCode(int entries) {
    return QString::number(entries / 2, 36);
}

QString middleLink(int entries) {
    return QStringLiteral("https://www.example.de/page/%1?x=1").arg(entries / 2);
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
    const int entries = int(qint64(megabytes) * 1000 * 1000 / 60);
    qint64 tableBytes = 0;
    {
        QByteArray table = bench::makeTable(entries);
        if (step == QLatin1String("publishLF"))
            table.replace("\r\n", "\n");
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
    } else if (step == QLatin1String("change") || step == QLatin1String("delete")) {
        kurz::TableChangeOptions options;
        options.useLock = false;
        kurz::RemoteLinkTable links(
            [&](kurz::RemoteHooks hooks) {
                return kurz::MakeRemote(loginOf(server), {}, std::move(hooks));
            },
            options, {},
            [](const QString&, const std::optional<QString>&, const kurz::RemoteHooks&) {});
        const QString code = middleCode(entries);
        const QString shown = middleLink(entries);
        const bool replace = step == QLatin1String("change");
        report(name, peakOf([&] {
                   links.change([&](const QByteArray& bytes, kurz::TextLineList& table) {
                       if (replace)
                           kurz::ReplaceEntry(bytes, table, code, shown,
                                              QStringLiteral("https://example.org/changed"));
                       else
                           kurz::RemoveEntry(bytes, table, code, shown);
                   });
               }),
               tableBytes);
        const QByteArray after = server.fileContent(RemoteName);
        if (after.contains("$conf['" + code.toUtf8() + "'] = \"https://example.org/changed\";") !=
                replace ||
            after.contains(shown.toUtf8())) {
            std::fprintf(stderr, "the change did not reach the table\n");
            return 1;
        }
    } else if (step.startsWith(QLatin1String("publish"))) {
        const auto remote = kurz::MakeRemote(loginOf(server), {}, kurz::RemoteHooks());
        kurz::TableChangeOptions options;
        options.useLock = false;
        // As the window and kurz-cli publish: the table as downloaded kept in the local history.
        QTemporaryDir historyPlace;
        if (step == QLatin1String("publishKept")) {
            options.keep = kurz::KeepInHistory(
                kurz::TableHistory(historyPlace.filePath(QStringLiteral("kurz.ini")),
                                   QStringLiteral("bench@127.0.0.1/config.php")));
        }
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
    double downloadPeak = 0;
    for (const char* step : {"download", "download?", "refused", "refused?", "upload", "load",
                             "save", "publish", "publishLF", "publishKept", "change", "delete"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::number(megabytes), QString::fromLatin1(step)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            return 1;
        const QByteArray line = child.readAllStandardOutput().trimmed();
        double peak = 0;
        std::sscanf(line.constData(), "%*s peak %lf", &peak);
        if (qstrcmp(step, "download") == 0)
            downloadPeak = peak;
        std::printf("%s = %5.2f x download\n", line.constData(),
                    downloadPeak > 0 ? peak / downloadPeak : 0.0);
        std::fflush(stdout);
    }
    return 0;
}
