// The whole "Hochladen" click, through the window and the real FTP client, against servers that
// misbehave on purpose: oversized and endless replies, replies in tiny packets or over many
// lines, a greeting that never ends, data without end, a dropped transfer. Every click must end
// with a message box or the default error report, with the client disconnected and no file
// descriptor left open, without the memory growing with what the server sends, and with the
// remote table whole: unchanged, or holding exactly the one new entry.

#include "CurlFtpClient.h"
#include "ProcessStats.h"
#include "ScriptedFtpServer.h"
#include "ShortWaits.h"
#include "TestWindow.h"
#include "WindowTexts.h"

#include <QElapsedTimer>
#include <QTest>

using kurz::test::CurlFtpClient;
using namespace kurz::test;
using Kind = RecordingDialogs::Kind;

namespace {

const QString RemoteName = QStringLiteral("config.php");
const QByteArray OldTable = "<?php\r\n$conf['alt'] = \"https://example.org/alt\";\r\n?>\r\n";
const QString Code = QStringLiteral("hostil");
const QString Link = QStringLiteral("https://example.org/neu");
const QByteArray NewTable = "<?php\r\n$conf['alt'] = \"https://example.org/alt\";\r\n"
                            "$conf['hostil'] = \"https://example.org/neu\";\r\n?>\r\n";

// Short time-outs, so that a server that never answers costs a second; the program keeps 10 s
// and 60 s, and 2 minutes for the base of a transfer's deadline (3 s here, so that a busy machine
// still moves the small tables in time). The endless scenarios give up by themselves after 30 s,
// far later.
kurz::RemoteOptions testOptions(qint64 maxDownloadBytes) {
    kurz::RemoteOptions options = kurz::test::ShortWaits(1000, 1000);
    options.transferBaseMs = 3000;
    options.maxDownloadBytes = maxDownloadBytes;
    return options;
}

// What a click ends with. UploadedOrErrorReport: either, for a reply that libcurl takes or refuses
// depending on how the bytes arrive.
enum class Outcome { Uploaded, DownloadBox, UploadBox, ErrorReport, UploadedOrErrorReport };

// The window with the real FTP client in a temporary program folder whose kurz.ini points at the
// server, after an accepted "Verkürzen" with the code field set to Code.
class HostileClick : public TestWindow {
  public:
    HostileClick(const ScriptedFtpServer& server, qint64 maxDownloadBytes)
        : TestWindow(WithRemoteOptions(testOptions(maxDownloadBytes))) {
        saveSettings(server.user(), server.password(), server.host(),
                     QStringLiteral("https://k.example/"));
        edit("edmachkurz")->setText(Link);
        window->runHandler(&kurz::Tkurz::btKuerzenClick);
        edit("edkurz")->setText(Code);
        dialogs.shown.clear();
    }

    void upload() { window->runHandler(&kurz::Tkurz::btuploadClick); }
};

// Whether the one thing shown is the outcome's, with the text it must hold.
bool showsOutcome(const QList<RecordingDialogs::Shown>& shown, Outcome outcome,
                  const QString& text) {
    if (outcome == Outcome::Uploaded ||
        (outcome == Outcome::UploadedOrErrorReport && shown.isEmpty())) {
        return shown.isEmpty();
    }
    if (shown.size() != 1) {
        return false;
    }
    const RecordingDialogs::Shown& one = shown.first();
    switch (outcome) {
    case Outcome::DownloadBox:
        return one.kind == Kind::Message && one.text.startsWith(DownloadBoxStart) &&
               one.text.contains(text);
    case Outcome::UploadBox:
        return one.kind == Kind::Message && one.text == UploadFailedText;
    case Outcome::ErrorReport:
    case Outcome::UploadedOrErrorReport:
        return one.kind == Kind::ErrorReport && one.text.contains(text);
    case Outcome::Uploaded:
        break;
    }
    return false;
}

QString describe(const QList<RecordingDialogs::Shown>& shown) {
    QStringList texts;
    for (const RecordingDialogs::Shown& one : shown) {
        texts.append(one.text.left(300));
    }
    return QStringLiteral("%1 shown: %2").arg(shown.size()).arg(texts.join(QStringLiteral(" | ")));
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

class TestFtpHostile : public QObject {
    Q_OBJECT

  private slots:
    // One full publish first, so that whatever libcurl and Qt open once per process is open
    // before the descriptors are counted.
    void initTestCase() {
        ScriptedFtpServer server(QStringLiteral("normal"));
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        server.setFileContent(RemoteName, OldTable);
        HostileClick click(server, CurlFtpClient::DefaultMaxDownloadBytes);
        click.upload();
        QCOMPARE(server.fileContent(RemoteName), NewTable);
    }

    void everyClickEnds_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<qint64>("maxDownloadBytes");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("clientCutsOff");

        const qint64 mib = 1024 * 1024;
        const qint64 standard = CurlFtpClient::DefaultMaxDownloadBytes;
        const QString noAnswer = QStringLiteral("Der Server antwortet nicht.");
        const QString tooBig = QStringLiteral("Die Datei „config.php“ ist zu groß.");

        // libcurl cuts a reply line far beyond its buffer short or gives up on it, depending on
        // how the bytes arrive; either way the click ends.
        QTest::newRow("1 MB reply line")
            << "huge-reply" << standard << Outcome::DownloadBox << "" << false;
        QTest::newRow("1 MB greeting line")
            << "huge-greeting" << standard << Outcome::UploadedOrErrorReport << "" << false;
        QTest::newRow("replies byte by byte")
            << "tiny-packets" << standard << Outcome::Uploaded << "" << false;
        QTest::newRow("multi-line greeting and refusal")
            << "multiline" << standard << Outcome::DownloadBox << "No such file or directory"
            << false;
        QTest::newRow("every reply over several lines")
            << "multiline-everything" << standard << Outcome::Uploaded << "" << false;
        QTest::newRow("greeting that never ends")
            << "slow-endless-greeting" << standard << Outcome::ErrorReport << noAnswer << true;
        QTest::newRow("greeting flood")
            << "flood-greeting" << standard << Outcome::ErrorReport << "" << true;
        QTest::newRow("reply line that never ends")
            << "endless-reply-line" << standard << Outcome::DownloadBox << "" << true;
        QTest::newRow("reply trickling in")
            << "trickling-reply" << standard << Outcome::DownloadBox << noAnswer << true;
        QTest::newRow("endless data, short limit")
            << "endless-data-until-left" << mib << Outcome::DownloadBox << tooBig << true;
        QTest::newRow("endless data, the program's limit")
            << "endless-data-until-left" << standard << Outcome::DownloadBox << tooBig << true;
        QTest::newRow("data trickling in")
            << "trickling-data" << standard << Outcome::DownloadBox << "dauert zu lange" << true;
        QTest::newRow("data connection from a rival")
            << "rival-data-connection" << standard << Outcome::DownloadBox
            << "fremde Datenverbindung von 127.0.0.2" << false;
        QTest::newRow("download dropped half-way")
            << "drop-download" << standard << Outcome::DownloadBox << "" << false;
        QTest::newRow("upload dropped half-way")
            << "drop-upload" << standard << Outcome::UploadBox << "" << false;
    }

    void everyClickEnds() {
        QFETCH(QString, scenario);
        QFETCH(qint64, maxDownloadBytes);
        QFETCH(Outcome, outcome);
        QFETCH(QString, text);
        QFETCH(bool, clientCutsOff);

        ScriptedFtpServer server(scenario);
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        server.setFileContent(RemoteName, OldTable);
        HostileClick click(server, maxDownloadBytes);
        const int descriptors = openDescriptors();
        const qint64 resident = residentBytes();

        QElapsedTimer clock;
        clock.start();
        click.upload();
        qInfo("%s: the click ended after %lld ms", qPrintable(scenario), clock.elapsed());

        QVERIFY2(showsOutcome(click.dialogs.shown, outcome, text),
                 qPrintable(describe(click.dialogs.shown)));
        for (const RecordingDialogs::Shown& one : click.dialogs.shown) {
            QVERIFY2(one.text.size() < 2000, "a message box never carries a flood");
        }
        QVERIFY(!click.edit("edkurz")->isEnabled());
        // The table is new exactly when the click succeeded, and whole either way.
        QCOMPARE(server.fileContent(RemoteName),
                 click.dialogs.shown.isEmpty() ? NewTable : OldTable);
        if (clientCutsOff) {
            QVERIFY2(server.waitForCommand(QStringLiteral("(client left)"), 35000),
                     qPrintable(server.commands().join(u',').right(300)));
        }
        QCOMPARE(openDescriptors(), descriptors);
        // Far below what the server sends (gigabytes within its 30 s): the client keeps at most
        // its download limit, and the freed buffers stay with the allocator for a while.
        QVERIFY2(residentBytes() - resident < 4 * maxDownloadBytes + 64 * 1024 * 1024,
                 qPrintable(QString::number((residentBytes() - resident) >> 20) + " MiB more"));
    }
};

QTEST_MAIN(TestFtpHostile)
#include "tst_ftphostile.moc"
