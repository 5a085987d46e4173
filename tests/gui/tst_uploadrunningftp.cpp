// The window while "Hochladen" runs against the scripted FTP server over the program's own
// Remote (the classic kind): on a slow line the window stays alive and shows the steps; a cancel
// during the download, the upload or the rename leaves the table old or new and whole, no
// temporary file and the clipboard untouched; closing the window during a hung upload ends the
// click at once.
#include "PublishProbe.h"
#include "ScriptedFtpServer.h"
#include "ShortWaits.h"
#include "TestWindow.h"
#include "WindowTexts.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>
#include <algorithm>

using namespace kurz::test;

namespace {

const QString RemoteName = QStringLiteral("config.php");
const QByteArray OldTable = "<?php\r\n$conf['alt'] = \"https://example.org/alt\";\r\n?>\r\n";
const QString Code = QStringLiteral("neu1");
const QByteArray NewTable = "<?php\r\n$conf['alt'] = \"https://example.org/alt\";\r\n"
                            "$conf['neu1'] = \"https://example.org/neu\";\r\n?>\r\n";
const QString Base = QStringLiteral("https://kurz.example/");
const QString CancelQuestion =
    QStringLiteral("Hochladen abbrechen: Hochladen abbrechen? [&Ja|&Nein]");
const QString DownloadText = QStringLiteral("Lade Link-Tabelle …");
const QString UploadText = QStringLiteral("Lade hoch …");

// A server that keeps its reply back costs 3 s (the program waits 60 s): the lock's release after
// a cancel still waits for it.
const kurz::RemoteOptions TestOptions = kurz::test::ShortWaits(5000, 3000);

// The window over the real Remote, pointed at the server, after "Verkürzen" with the code Code;
// a probe looks at the window every 20 ms while the click runs, and the window's timer ticks
// every 100 ms.
class SlowClick : public TestWindow {
  public:
    explicit SlowClick(const ScriptedFtpServer& server)
        : TestWindow(WithRemoteOptions(TestOptions)) {
        saveSettings(server.user(), server.password(), server.host(), Base);
        edit("edmachkurz")->setText(QStringLiteral("https://example.org/neu"));
        click("btKuerzen");
        edit("edkurz")->setText(Code);
        child<QTimer>("Timer")->setInterval(100);
    }

    PublishProbe probe{*this};
};

// Whether the server has received a command starting with prefix.
bool received(const ScriptedFtpServer& server, const QString& prefix) {
    const QStringList commands = server.commands();
    return std::any_of(commands.begin(), commands.end(),
                       [&](const QString& command) { return command.startsWith(prefix); });
}

} // namespace

class TestUploadRunningFtp : public QObject {
    Q_OBJECT

  private slots:
    void windowAliveOnSlowLine();
    void cancelLeavesTheTableWhole_data();
    void cancelLeavesTheTableWhole();
    void closeDuringHungUpload();
};

void TestUploadRunningFtp::windowAliveOnSlowLine() {
    ScriptedFtpServer server(QStringLiteral("slow-line"));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    server.setFileContent(RemoteName, OldTable);
    SlowClick click(server);
    click.click("btupload");

    QCOMPARE(click.dialogs.texts(), QStringList());
    QCOMPARE(click.status(), UploadedStatus);
    QCOMPARE(server.fileContent(RemoteName), NewTable);
    QCOMPARE(click.clipboard.text, Base + Code);
    QVERIFY2(click.probe.sawInOrder(
                 {QStringLiteral("Verbinde mit 127.0.0.1 …"), DownloadText, UploadText}),
             qPrintable(click.probe.statuses().join(u'|')));
    QVERIFY(!click.probe.othersEverEnabled());
    QVERIFY(click.probe.seen.first().meter > click.probe.seen.last().meter);
    qInfo("slow line: %lld probe ticks during the publish, the longest gap %lld ms (timer 20 ms)",
          qint64(click.probe.seen.size()), click.probe.maxGapMs);
}

void TestUploadRunningFtp::cancelLeavesTheTableWhole_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("during the download") << "RETR";
    QTest::newRow("during the upload") << "STOR";
    QTest::newRow("during the rename") << "RNFR";
}

void TestUploadRunningFtp::cancelLeavesTheTableWhole() {
    QFETCH(QString, command);
    ScriptedFtpServer server(QStringLiteral("slow-line"));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    server.setFileContent(RemoteName, OldTable);
    SlowClick click(server);
    click.dialogs.questionAnswer = true;
    bool cancelled = false;
    click.probe.onTick = [&] {
        if (cancelled) {
            return;
        }
        if (received(server, command)) {
            cancelled = true;
            QTest::keyClick(click.window.get(), Qt::Key_Escape);
        }
    };
    click.click("btupload");

    QVERIFY(cancelled);
    QCOMPARE(click.dialogs.asked, QStringList{CancelQuestion});
    QCOMPARE(click.dialogs.texts(), QStringList());
    QCOMPARE(click.status(), QStringLiteral("Hochladen abgebrochen."));
    QCOMPARE(click.clipboard.writes, 0);
    const QByteArray table = server.fileContent(RemoteName);
    QVERIFY2(table == OldTable || table == NewTable, table.constData());
    QCOMPARE(server.files(), QStringList{RemoteName});
}

void TestUploadRunningFtp::closeDuringHungUpload() {
    ScriptedFtpServer server(QStringLiteral("hang-upload"));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    server.setFileContent(RemoteName, OldTable);
    SlowClick click(server);
    click.window->show();
    click.dialogs.questionAnswer = true;
    QElapsedTimer sinceClose;
    QElapsedTimer sinceStor;
    click.probe.onTick = [&] {
        if (sinceClose.isValid()) {
            return;
        }
        if (!sinceStor.isValid()) {
            if (received(server, QStringLiteral("STOR"))) {
                sinceStor.start();
            }
            return;
        }
        // The upload has gone; the server keeps its answer back from here on.
        if (sinceStor.elapsed() > 300) {
            sinceClose.start();
            click.window->close();
        }
    };
    click.click("btupload");
    click.window.reset();
    const qint64 ms = sinceClose.elapsed();
    QVERIFY(sinceClose.isValid());
    QVERIFY2(ms < 10000, qPrintable(QString::number(ms)));
    qInfo("closed during a hung upload: the window was gone %lld ms after the close", ms);
    QCOMPARE(server.fileContent(RemoteName), OldTable);
    QCOMPARE(click.clipboard.writes, 0);
}

QTEST_MAIN(TestUploadRunningFtp)
#include "tst_uploadrunningftp.moc"
