// "Hochladen": the remote link table over the fake FTP client, the clipboard, and every refusal
// and failure on the way.
#include "ShortCode.h"
#include "TableEntry.h"
#include "WindowFixture.h"
#include "WindowTexts.h"

#include <QtTest>

using kurz::MessageButton;
using kurz::MessageType;
using namespace kurz::test;

namespace {

// The table on the fake server holds a single entry with the code x1, which `takenCode` reuses to
// hit a taken code.
const QByteArray Table("<?php\r\n$conf['x1'] = \"/a\";\r\n?>\r\n");
const QString Base = QStringLiteral("https://k.example.de/");
// The link has spaces in it, so the table line is built from a link that is not a plain URL.
const QString Link = QStringLiteral("https://www.example.de/Plan A neu.pdf");

// The window after an accepted "Verkürzen", with the table on the fake server.
class UploadFixture : public WindowFixture {
  public:
    // The settings are saved before "Verkürzen" so that the run uses them. `code` keeps the code
    // that "Verkürzen" put into the code field.
    UploadFixture() {
        saveSettings(QStringLiteral("webuser"), QStringLiteral("geheim"),
                     QStringLiteral("ftp.example.de"), Base);
        ftp.remote = Table;
        edit("edmachkurz")->setText(Link);
        click("btKuerzen");
        code = edit("edkurz")->text();
    }
    // Types link into the link field and code into the code field, unless code is empty: then
    // the field keeps what it holds. Returns the code field's text.
    QString enter(const QString& code, const QString& link) const {
        if (!code.isEmpty()) {
            // An empty code leaves the field as it is. Returning the field's text lets callers see
            // what will actually be uploaded.
            edit("edkurz")->setText(code);
        }
        edit("edmachkurz")->setText(link);
        return edit("edkurz")->text();
    }
    QString code;
};

// This turns Latin-1 literals into the `QStringList` form of `FakeFtpClient::log` for direct
// comparison.
QStringList log(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items) {
        list.append(QString::fromLatin1(item));
    }
    return list;
}

// A full run uses two separate connections: one to fetch the table and one to store the new one,
// each closed again.
const QStringList FullRun =
    log({"Connect", "Get config.php", "Disconnect", "Connect", "Put config.php", "Disconnect"});
// This is the log of a run that stops after the download. The clipboard failure and the taken-code
// refusal both end here, before the second connection.
const QStringList DownloadOnly = log({"Connect", "Get config.php", "Disconnect"});

} // namespace

class TestKurzUpload : public QObject {
    Q_OBJECT

  private slots:
    void success_data();
    void success();
    void secondClickIsRefused();
    void uploadBeforeShortening();
    void downloadFailure_data();
    void downloadFailure();
    void emptyTable();
    void uploadFailure();
    void connectFailure_data();
    void connectFailure();
    void clipboardFailure();
    void refusedEntry_data();
    void refusedEntry();
    void takenCode();
    void settingsSavedAfterShorteningWaitForTheNextShortening();
};

void TestKurzUpload::success_data() {
    QTest::addColumn<QString>("code"); // empty: the code as made
    QTest::addColumn<QString>("link");
    QTest::newRow("as made") << QString() << Link;
    QTest::newRow("edited code") << QStringLiteral("plan") << Link;
    // The quote, dollar sign and backslash test that the uploaded line equals what
    // `BuildTableLine` makes from them.
    QTest::newRow("link changed after shortening")
        << QString() << QStringLiteral("https://x.example/b\"$x\\");
}

void TestKurzUpload::success() {
    QFETCH(QString, code);
    QFETCH(QString, link);
    UploadFixture f;
    QVERIFY(f.dialogs.shown.isEmpty());
    if (code.isEmpty()) {
        code = f.code;
    }
    QCOMPARE(f.enter(code, link), code);
    f.click("btupload");

    QVERIFY(f.dialogs.shown.isEmpty());
    QCOMPARE(f.ftp.log, FullRun);
    QVERIFY(!f.ftp.connected);
    // The new line goes in front of the closing tag. `<?php\r\n$conf['x1'] = "/a";\r\n?>\r\n`
    // becomes the old entry, the built line, `\r\n` and then `?>\r\n`.
    QCOMPARE(f.ftp.remote, QByteArray("<?php\r\n$conf['x1'] = \"/a\";\r\n") +
                               kurz::BuildTableLine(code, link).toLatin1() + "\r\n?>\r\n");
    QCOMPARE(f.clipboard.text, Base + code);
    QCOMPARE(f.status(), UploadedStatus);
    QVERIFY(!f.edit("edkurz")->isEnabled());
}

void TestKurzUpload::secondClickIsRefused() {
    UploadFixture f;
    f.click("btupload");
    const QByteArray uploaded = f.ftp.remote;
    // A second click after a successful upload is refused as if nothing were shortened. The log,
    // the remote table and the single clipboard write stay as after the first upload.
    f.click("btupload");
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(MessageType::Error, MessageButton::Ok, NotShortenedText));
    QCOMPARE(f.ftp.log, FullRun);
    QCOMPARE(f.ftp.remote, uploaded);
    QCOMPARE(f.clipboard.writes, 1);
}

void TestKurzUpload::uploadBeforeShortening() {
    WindowFixture f;
    f.click("btupload");
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(MessageType::Error, MessageButton::Ok, NotShortenedText));
    QVERIFY(f.ftp.log.isEmpty());
    QCOMPARE(f.clipboard.writes, 0);
}

void TestKurzUpload::downloadFailure_data() {
    QTest::addColumn<QString>("getFailure");
    QTest::addColumn<QByteArray>("remote");
    QTest::addColumn<QString>("message");
    const QString timeout = QStringLiteral("Zeitüberschreitung bei der Annahme.");
    QTest::newRow("listen time-out") << timeout << Table << timeout;
    const QString missing = QStringLiteral("550 config.php: No such file or directory.");
    QTest::newRow("file missing") << missing << Table << missing;
    // `getFailure` is empty here, so `Get` succeeds. The failure comes from reading the returned
    // bytes, which the row name calls invalid UTF-8 after the byte order mark.
    QTest::newRow("invalid UTF-8 after mark")
        << QString() << QByteArray("\xEF\xBB\xBF<?php\r\n\xC3\x28\r\n?>\r\n")
        << QStringLiteral("Keine Zuordnung für Unicode-Zeichen in der Multibyte-Zielcodeseite "
                          "vorhanden");
}

void TestKurzUpload::downloadFailure() {
    QFETCH(QString, getFailure);
    QFETCH(QByteArray, remote);
    QFETCH(QString, message);
    UploadFixture f;
    f.ftp.getFailure = getFailure;
    f.ftp.remote = remote;
    f.click("btupload");
    // The download message sits between the fixed start and end of the box, which has an Abort
    // button.
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(MessageType::Error, MessageButton::Abort,
                                   DownloadBoxStart + message + DownloadBoxEnd));
    QCOMPARE(f.ftp.log, DownloadOnly);
    QVERIFY(!f.ftp.connected);
    QCOMPARE(f.ftp.remote, remote);
    QCOMPARE(f.clipboard.writes, 0);
    QCOMPARE(f.status(), ShortenedStatus);
    QVERIFY(!f.edit("edkurz")->isEnabled());
}

void TestKurzUpload::emptyTable() {
    UploadFixture f;
    // The table holds only a byte order mark, so it does not start with `<?php`. The run stops
    // after the download and nothing is stored.
    f.ftp.remote = QByteArray("\xEF\xBB\xBF");
    f.click("btupload");
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(
                 MessageType::Error, MessageButton::Ok,
                 QStringLiteral("Die Link-Tabelle beginnt nicht mit „<?php“, so liest PHP sie "
                                "nicht als Programm. Bitte „<?php“ als erste Zeile eintragen.\r"
                                "Aktion abgebrochen.")));
    QCOMPARE(f.clipboard.writes, 0);
    QCOMPARE(f.ftp.log, DownloadOnly);
    QCOMPARE(f.ftp.puts, 0);
    QVERIFY(!f.edit("edkurz")->isEnabled());
}

void TestKurzUpload::uploadFailure() {
    UploadFixture f;
    f.ftp.putFailure = QStringLiteral("553 Could not create file.");
    f.click("btupload");
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(MessageType::Error, MessageButton::Abort, UploadFailedText));
    QCOMPARE(f.ftp.log, FullRun);
    QVERIFY(!f.ftp.connected);
    // `Put` throws before it assigns `remote`, so the old table stays. The clipboard already holds
    // the link because it is written between the download and the upload.
    QCOMPARE(f.ftp.remote, Table);
    QCOMPARE(f.clipboard.text, Base + f.code);
    QCOMPARE(f.status(), ShortenedStatus);
}

void TestKurzUpload::connectFailure_data() {
    QTest::addColumn<int>("failingConnect");
    QTest::addColumn<QStringList>("expectedLog");
    QTest::addColumn<bool>("clipboardSet");
    // If the first `Connect` fails, nothing has been read. If the second one fails, the download
    // and the clipboard write are already done, so the clipboard has one write.
    QTest::newRow("first") << 1 << log({"Connect"}) << false;
    QTest::newRow("second") << 2 << log({"Connect", "Get config.php", "Disconnect", "Connect"})
                            << true;
}

void TestKurzUpload::connectFailure() {
    QFETCH(int, failingConnect);
    QFETCH(QStringList, expectedLog);
    QFETCH(bool, clipboardSet);
    UploadFixture f;
    f.ftp.failConnectNumber = failingConnect;
    f.click("btupload");
    QCOMPARE(
        f.dialogs.single(),
        RecordingDialogs::report(QStringLiteral("kurz"),
                                 QStringLiteral("Anmeldung fehlgeschlagen: 530 Login incorrect.")));
    QCOMPARE(f.ftp.log, expectedLog);
    QCOMPARE(f.ftp.remote, Table);
    QCOMPARE(f.clipboard.writes, clipboardSet ? 1 : 0);
    QVERIFY(!f.edit("edkurz")->isEnabled());
}

void TestKurzUpload::clipboardFailure() {
    UploadFixture f;
    f.clipboard.fail = true;
    f.click("btupload");
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::report(
                 QStringLiteral("kurz"),
                 QStringLiteral("Zwischenablage Zugriff verweigert kann nicht geöffnet werden.")));
    // A failing clipboard stops the run after the download, before the second connection, so the
    // table is never stored.
    QCOMPARE(f.ftp.log, DownloadOnly);
    QVERIFY(!f.ftp.connected);
    QCOMPARE(f.ftp.remote, Table);
}

void TestKurzUpload::refusedEntry_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("link");
    QTest::newRow("quote in code") << QStringLiteral("a'b") << Link;
    QTest::newRow("backslash in code") << QStringLiteral("a\\") << Link;
    QTest::newRow("control character in link") << QString() << QStringLiteral("/a\x01z");
    QTest::newRow("emptied code") << QStringLiteral("<none>") << Link;
    QTest::newRow("umlaut in code") << QStringLiteral("Grüße") << Link;
    QTest::newRow("link without scheme") << QString() << QStringLiteral("/docs/a.pdf");
    QTest::newRow("link emptied after shortening") << QString() << QString();
}

void TestKurzUpload::refusedEntry() {
    QFETCH(QString, code);
    QFETCH(QString, link);
    UploadFixture f;
    if (code == "<none>") {
        f.edit("edkurz")->clear();
        code.clear();
    }
    const QString entered = f.enter(code, link);
    QString expected;
    try {
        // The expected box text comes from `CheckEntry` itself plus "\rAktion abgebrochen.". The
        // following check makes sure every row really is refused.
        kurz::CheckEntry(entered, link);
    } catch (const kurz::InvalidEntryError& refused) {
        expected = refused.message() + QStringLiteral("\rAktion abgebrochen.");
    }
    QVERIFY(!expected.isEmpty());
    f.click("btupload");
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(MessageType::Error, MessageButton::Ok, expected));
    // The entry is checked before any connection, so the fake server logs nothing.
    QVERIFY(f.ftp.log.isEmpty());
    QCOMPARE(f.clipboard.writes, 0);
    // The field stays open so that the code can be mended and uploaded.
    QVERIFY(f.edit("edkurz")->isEnabled());
    // After mending the code, the same window uploads normally.
    f.enter(QStringLiteral("gut"), Link);
    f.click("btupload");
    QCOMPARE(f.ftp.log, FullRun);
    QCOMPARE(f.status(), UploadedStatus);
}

void TestKurzUpload::takenCode() {
    UploadFixture f;
    f.edit("edkurz")->setText(QStringLiteral("x1"));
    // x1 is already in the table. The refusal comes after the download, leaving the field open and
    // the status at "shortened".
    f.click("btupload");
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(
                 MessageType::Error, MessageButton::Ok,
                 QStringLiteral("Der Kurzlink „x1“ ist bereits vergeben.\rAktion abgebrochen.")));
    QCOMPARE(f.ftp.log, DownloadOnly);
    QVERIFY(!f.ftp.connected);
    QCOMPARE(f.ftp.remote, Table);
    QCOMPARE(f.clipboard.writes, 0);
    QVERIFY(f.edit("edkurz")->isEnabled());
    QCOMPARE(f.status(), ShortenedStatus);
}

void TestKurzUpload::settingsSavedAfterShorteningWaitForTheNextShortening() {
    UploadFixture f;
    // New settings saved on the configuration card between "Verkürzen" and "Hochladen".
    f.click("btKonfig");
    // The four new values go into the fields named in `names`, in the same order.
    const QStringList fields = {"anderer", "anders", "ftp.anders.de", "https://anders.de/"};
    const char* names[] = {"edBenutzer", "edPasswort", "edHost", "edBasis"};
    for (int i = 0; i < 4; ++i) {
        f.edit(names[i])->setText(fields[i]);
    }
    f.click("btsavekonfig");
    f.click("btKurz");
    f.click("btupload");

    QVERIFY(f.dialogs.shown.isEmpty());
    QCOMPARE(f.ftp.log, FullRun);
    // The upload still uses the settings saved before "Verkürzen", not the ones saved afterwards.
    QCOMPARE(f.ftp.host(), QStringLiteral("ftp.example.de"));
    QCOMPARE(f.ftp.username(), QStringLiteral("webuser"));
    QCOMPARE(f.ftp.password(), QStringLiteral("geheim"));
    QCOMPARE(f.clipboard.text, Base + f.code);
    QVERIFY(f.iniBytes().size() > 3); // saved, for the next "Verkürzen"
}

QTEST_MAIN(TestKurzUpload)
#include "tst_kurzupload.moc"
