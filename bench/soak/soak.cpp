// A soak run: many publishes in a row through the window's handlers ("Verkürzen", then
// "Hochladen") with the real FTP client against a local pyftpdlib. The cool-down is run down by
// calling TimerTimer ten times after each publish (the timer's own tick is set to an hour).
//
// Checks afterwards:
//   - the remote table holds every entry, in the order published, between its first and last line;
//   - no file descriptor or socket is left open (/proc/self/fd before and after the run);
//   - the resident memory after the run is within 10 % of that after the first 10 publishes.
// Prints the publishes per second and these three figures; exits 1 when a check fails.
//
// Usage: soak [publishes]   (default 1000)
// Under AddressSanitizer, run with ASAN_OPTIONS=quarantine_size_mb=0 so that freed memory is not
// held back for checking and the memory figure means the program's own.

#include "ProcessStats.h"
#include "PyFtpServer.h"
#include "TableEntry.h"
#include "TestWindow.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;
using kurz::test::openDescriptors;
using kurz::test::residentBytes;

const QString RemoteName = QStringLiteral("config.php");
const QByteArray StarterTable = "<?php\r\n$conf = array();\r\n?>\r\n";

// A code of its own for every publish: "s" and the number in base 36, five digits.
QString codeOf(int i) {
    return QStringLiteral("s") + QString::number(i, 36).rightJustified(5, u'0');
}

QString linkOf(int i) {
    return QStringLiteral("https://www.example.de/soak/page-%1?x=1&y=ä").arg(i);
}

// The window with the real FTP client, in a temporary program folder whose kurz.ini points at
// server.
class SoakWindow : public kurz::test::TestWindow {
  public:
    explicit SoakWindow(const kurz::test::PyFtpServer& server) : TestWindow({}) {
        saveSettings(server.user(), server.password(), server.host(),
                     QStringLiteral("https://k.example/"));
    }

    // One publish; false with a note on stderr when it did not end as a success.
    bool publish(int i) {
        dialogs.shown.clear();
        edit("edmachkurz")->setText(linkOf(i));
        window->runHandler(&kurz::Tkurz::btKuerzenClick);
        edit("edkurz")->setText(codeOf(i));
        window->runHandler(&kurz::Tkurz::btuploadClick);
        for (int tick = 0; tick < 10; ++tick) {
            window->runHandler(&kurz::Tkurz::TimerTimer);
        }
        if (!dialogs.shown.isEmpty() || status() != kurz::Tkurz::UploadedStatus ||
            clipboard.text != QStringLiteral("https://k.example/") + codeOf(i)) {
            std::fprintf(
                stderr, "publish %d failed: %s\n", i,
                qPrintable(dialogs.shown.isEmpty() ? status() : dialogs.shown.first().text));
            return false;
        }
        return true;
    }
};

// Whether the remote table is the starter table with every entry inserted before its last line,
// in order. pyftpdlib stores the lines with its own line ends.
bool tableHoldsAll(const QByteArray& remote, int publishes) {
    QList<QByteArray> lines = remote.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    for (QByteArray& line : lines) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
    }
    if (lines.size() != publishes + 3 || lines[0] != "<?php" || lines[1] != "$conf = array();" ||
        lines.last() != "?>") {
        std::fprintf(stderr, "the table has %lld lines\n", qlonglong(lines.size()));
        return false;
    }
    for (int i = 0; i < publishes; ++i) {
        const QByteArray expected = kurz::BuildTableLine(codeOf(i), linkOf(i)).toLatin1();
        if (lines[2 + i] != expected) {
            std::fprintf(stderr, "line %d is %s, not %s\n", 2 + i, lines[2 + i].constData(),
                         expected.constData());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int publishes = argc > 1 ? std::max(20, std::atoi(argv[1])) : 1000;

    kurz::test::PyFtpServer server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "no FTP server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    server.setFileContent(RemoteName, StarterTable);

    int failures = 0;
    int descriptorsBefore = 0;
    int descriptorsAfter = 0;
    qint64 residentAfterTen = 0;
    qint64 residentAfterAll = 0;
    double seconds = 0;
    {
        SoakWindow window(server);
        descriptorsBefore = openDescriptors();
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < publishes; ++i) {
            failures += window.publish(i) ? 0 : 1;
            if (i == 9) {
                residentAfterTen = residentBytes();
            }
        }
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        residentAfterAll = residentBytes();
        descriptorsAfter = openDescriptors();
    }

    const bool tableOk = failures == 0 && tableHoldsAll(server.fileContent(RemoteName), publishes);
    const double growth = 100.0 * double(residentAfterAll - residentAfterTen) / residentAfterTen;
    const bool descriptorsOk = descriptorsAfter == descriptorsBefore;
    const bool memoryOk = growth <= 10.0;

    std::printf("publishes:            %d in %.1f s, %.1f per second, %d failed\n", publishes,
                seconds, publishes / seconds, failures);
    std::printf("remote table:         %s\n",
                tableOk ? "every entry present, in order" : "WRONG (see above)");
    std::printf("file descriptors:     %d before, %d after%s\n", descriptorsBefore,
                descriptorsAfter, descriptorsOk ? "" : "  LEFT OPEN");
    std::printf("resident memory:      %.1f MiB after 10, %.1f MiB after %d (%+.1f %%)%s\n",
                residentAfterTen / 1048576.0, residentAfterAll / 1048576.0, publishes, growth,
                memoryOk ? "" : "  ABOVE 10 %");
    return tableOk && descriptorsOk && memoryOk ? 0 : 1;
}
