// "Hochladen" in the window: the remote link table in the fake web space, the clipboard, and
// every refusal and failure on the way. (The flow without the window: tests/app/tst_publishflow.)
#include "HistoryKeeper.h"
#include "ShortCode.h"
#include "TableEntry.h"
#include "WindowFixture.h"
#include "WindowTexts.h"

#include <QtTest>

using kurz::MessageButton;
using kurz::MessageType;
using namespace kurz::test;

namespace {

// The remote link table: one entry, x1, with CR LF line ends and a closing tag. The success case
// expects the new entry between the last entry and the "?>" line. It is 32 bytes long: 7 for the
// opening line, 21 for the entry line and 4 for "?>\r\n".
const QByteArray Table("<?php\r\n$conf['x1'] = \"/a\";\r\n?>\r\n");
const QString Base = QStringLiteral("https://k.example.de/");
// The link typed before "Verkürzen". The spaces in it show that such a link gets through both
// shortening and upload.
const QString Link = QStringLiteral("https://www.example.de/Plan A neu.pdf");

// The window after an accepted "Verkürzen", with the table on the fake server.
class UploadFixture : public ShortenedWindowFixture {
  public:
    // Every case here starts after an accepted "Verkürzen" against Table, so f.code holds the code
    // that shortening made and the code field is still open.
    UploadFixture() : ShortenedWindowFixture(Table, Link, Base) {}
    // Types link into the link field and code into the code field, unless code is empty: then
    // the field keeps what it holds. Returns the code field's text.
    QString enter(const QString& code, const QString& link) const {
        // An empty code cannot be typed this way, so refusedEntry clears the field itself for its
        // "emptied code" row.
        if (!code.isEmpty()) {
            edit("edkurz")->setText(code);
        }
        edit("edmachkurz")->setText(link);
        return edit("edkurz")->text();
    }
};

// Turns plain Latin-1 literals into the list form that web.transfers() returns, so the expected
// runs can be compared with QCOMPARE.
QStringList log(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items) {
        list.append(QString::fromLatin1(item));
    }
    return list;
}

// One connection carries the download and the upload.
const QStringList FullRun =
    log({"connect", "download config.php", "replace config.php", "disconnect"});
// The run of a click that stops after the download, before any replace. The connection is still
// closed at the end.
const QStringList DownloadOnly = log({"connect", "download config.php", "disconnect"});

} // namespace

// Each slot builds a fresh fixture, clicks "Hochladen" and checks the dialogs, the fake web
// space's transfer log and table, the clipboard, the status line and the code field.
class TestUpload : public QObject {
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
    void tableChangedEveryTime();
    void refusedOptionsFile();
    void resolverDoesNotRedirect();
    void connectFailure();
    void clipboardFailure();
    void refusedEntry_data();
    void refusedEntry();
    void takenCode();
    void settingsSavedAfterShorteningWaitForTheNextShortening();
    void keptInHistory();
    void historyCannotBeKept();
};

void TestUpload::success_data() {
    // A null code makes success() upload under the code that "Verkürzen" made.
    QTest::addColumn<QString>("code"); // empty: the code as made
    QTest::addColumn<QString>("link");
    QTest::newRow("as made") << QString() << Link;
    QTest::newRow("edited code") << QStringLiteral("plan") << Link;
    // Quote, dollar sign and backslash in the link reach the table only in the form that
    // BuildTableLine gives them, which the expected table uses as well.
    QTest::newRow("link changed after shortening")
        << QString() << QStringLiteral("https://x.example/b\"$x\\");
}

void TestUpload::success() {
    QFETCH(QString, code);
    QFETCH(QString, link);
    UploadFixture f;
    QVERIFY(f.dialogs.shown.isEmpty());
    // Falls back to the code that "Verkürzen" made, so the comparison below checks that the field
    // still holds it.
    if (code.isEmpty()) {
        code = f.code;
    }
    QCOMPARE(f.enter(code, link), code);
    f.click("btupload");

    QVERIFY(f.dialogs.shown.isEmpty());
    QCOMPARE(f.web.transfers(), FullRun);
    QVERIFY(!f.web.connected);
    // The table is rebuilt from its part before "?>", then the new line with CR LF, then the
    // closing tag. For the "edited code" row the line comes from BuildTableLine("plan", Link).
    QCOMPARE(f.web.table(), QByteArray("<?php\r\n$conf['x1'] = \"/a\";\r\n") +
                                kurz::BuildTableLine(code, link).toLatin1() + "\r\n?>\r\n");
    QCOMPARE(f.clipboard.text, Base + code);
    QCOMPARE(f.status(), UploadedStatus);
    // The closed code field is what makes a second click fail with NotShortenedText.
    QVERIFY(!f.edit("edkurz")->isEnabled());
}

// A second click changes nothing: there is still one FullRun in the log, the same table and one
// clipboard write.
void TestUpload::secondClickIsRefused() {
    UploadFixture f;
    f.click("btupload");
    const QByteArray uploaded = f.web.table();
    f.click("btupload");
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(MessageType::Error, MessageButton::Ok, NotShortenedText));
    QCOMPARE(f.web.transfers(), FullRun);
    QCOMPARE(f.web.table(), uploaded);
    QCOMPARE(f.clipboard.writes, 1);
}

// The plain fixture has never shortened, so the click is refused before anything connects or
// reaches the clipboard.
void TestUpload::uploadBeforeShortening() {
    WindowFixture f;
    f.click("btupload");
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(MessageType::Error, MessageButton::Ok, NotShortenedText));
    QVERIFY(f.web.transfers().isEmpty());
    QCOMPARE(f.clipboard.writes, 0);
}

// In the first two rows the fake server fails the download with the given text, and the box
// repeats that text. In the third row the download itself is not failed; the refusal comes from
// the bytes, a UTF-8 mark followed by an invalid sequence.
void TestUpload::downloadFailure_data() {
    QTest::addColumn<QString>("getFailure");
    QTest::addColumn<QByteArray>("remote");
    QTest::addColumn<QString>("message");
    const QString timeout = QStringLiteral("Zeitüberschreitung bei der Annahme.");
    QTest::newRow("listen time-out") << timeout << Table << timeout;
    const QString missing = QStringLiteral("550 config.php: No such file or directory.");
    QTest::newRow("file missing") << missing << Table << missing;
    QTest::newRow("invalid UTF-8 after mark")
        << QString() << QByteArray("\xEF\xBB\xBF<?php\r\n\xC3\x28\r\n?>\r\n")
        << QStringLiteral("Keine Zuordnung für Unicode-Zeichen in der Multibyte-Zielcodeseite "
                          "vorhanden");
}

void TestUpload::downloadFailure() {
    QFETCH(QString, getFailure);
    QFETCH(QByteArray, remote);
    QFETCH(QString, message);
    UploadFixture f;
    f.web.downloadFailure = getFailure;
    f.web.setTable(remote);
    f.click("btupload");
    // The failure message sits between the fixed DownloadBoxStart and DownloadBoxEnd lines, and
    // the box offers Abort, not OK.
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(MessageType::Error, MessageButton::Abort,
                                   DownloadBoxStart + message + DownloadBoxEnd));
    QCOMPARE(f.web.transfers(), DownloadOnly);
    QVERIFY(!f.web.connected);
    QCOMPARE(f.web.table(), remote);
    QCOMPARE(f.clipboard.writes, 0);
    // After a failed download the status stays as it was after shortening, but the code field is
    // closed, unlike after the refusals in refusedEntry and takenCode.
    QCOMPARE(f.status(), ShortenedStatus);
    QVERIFY(!f.edit("edkurz")->isEnabled());
}

void TestUpload::emptyTable() {
    UploadFixture f;
    // A UTF-8 mark with nothing after it does not start with "<?php", so the table is refused
    // after the download and before any replace.
    f.web.setTable(QByteArray("\xEF\xBB\xBF"));
    f.click("btupload");
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(
                 MessageType::Error, MessageButton::Ok,
                 QStringLiteral("Die Link-Tabelle beginnt nicht mit „<?php“, so liest PHP sie "
                                "nicht als Programm. Bitte „<?php“ als erste Zeile eintragen.\r"
                                "Aktion abgebrochen.")));
    QCOMPARE(f.clipboard.writes, 0);
    QCOMPARE(f.web.transfers(), DownloadOnly);
    QCOMPARE(f.web.replaces, 0);
    QVERIFY(!f.edit("edkurz")->isEnabled());
}

void TestUpload::uploadFailure() {
    UploadFixture f;
    // Only the replace fails, so the log still shows the full run, including "replace config.php".
    f.web.replaceFailure = QStringLiteral("553 Could not create file.");
    f.click("btupload");
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(MessageType::Error, MessageButton::Abort, UploadFailedText));
    QCOMPARE(f.web.transfers(), FullRun);
    QVERIFY(!f.web.connected);
    // The failed replace leaves the table exactly as it was before the click.
    QCOMPARE(f.web.table(), Table);
    // The short link is copied only once the table is up.
    QCOMPARE(f.clipboard.writes, 0);
    QCOMPARE(f.status(), ShortenedStatus);
}

void TestUpload::tableChangedEveryTime() {
    UploadFixture f;
    // Another publisher adds a line while each of the three tries downloads the table.
    QByteArray foreign = Table;
    // The hook runs before each fake-server operation and acts only on downloads, so each download
    // sees one more line than the one before.
    f.web.before = [&](const QString& operation) {
        if (operation == "download") {
            // The key takes the table's current size, so every added line differs. The first is
            // $conf['y32'], because Table is 32 bytes long.
            foreign.replace("?>",
                            "$conf['y" + QByteArray::number(foreign.size()) + "'] = \"/b\";\r\n?>");
            f.web.setTable(foreign);
        }
    };
    f.click("btupload");
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(
                 MessageType::Error, MessageButton::Ok,
                 QStringLiteral("Die Linktabelle wurde während des Hochladens 3-mal auf dem Server "
                                "geändert. Nichts wurde hochgeladen; bitte noch einmal versuchen.\r"
                                "Aktion abgebrochen.")));
    // No replace was made, and the server ends with the table as the last download saw it.
    QCOMPARE(f.web.replaces, 0);
    QCOMPARE(f.web.table(), foreign);
    QCOMPARE(f.clipboard.writes, 0);
    QCOMPARE(f.status(), ShortenedStatus);
}

// kurz-options.ini is read before anything is sent; a line it does not understand stops there.
void TestUpload::refusedOptionsFile() {
    UploadFixture f;
    const QString path = f.folder.filePath(QStringLiteral("kurz-options.ini"));
    QFile options(path);
    QVERIFY(options.open(QIODevice::WriteOnly));
    options.write("Weiterleitung prüfen = aus\n");
    options.close();
    f.click("btupload");
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(MessageType::Error, MessageButton::Ok,
                                   QStringLiteral("In „%1“ ist Zeile 1 ungültig: „Weiterleitung "
                                                  "prüfen“ kennt nur „ja“ oder „nein“.\r"
                                                  "Aktion abgebrochen.")
                                       .arg(path)));
    QVERIFY(f.web.transfers().isEmpty());
    // The resolver is not asked either, and the code field stays open for another try.
    QVERIFY(f.web.resolved.isEmpty());
    QCOMPARE(f.clipboard.writes, 0);
    QVERIFY(f.edit("edkurz")->isEnabled());
}

// The table is up, the short link copied; then one warning says what the resolver answered
// instead and where the check is switched off.
void TestUpload::resolverDoesNotRedirect() {
    UploadFixture f;
    // A 404 with an empty text stands for a short link that does not redirect.
    f.web.resolverAnswer = kurz::WebAnswer{404, QString()};
    f.click("btupload");
    // The resolver is asked exactly once, for the published short link.
    QCOMPARE(f.web.resolved, QStringList{Base + f.code});
    QCOMPARE(
        f.dialogs.single(),
        RecordingDialogs::box(
            MessageType::Warning, MessageButton::Ok,
            QStringLiteral(
                "Die Link-Tabelle ist hochgeladen, aber der Kurzlink leitet nicht richtig "
                "weiter:\r\r„%1“ gibt es nicht (404). Stimmt die Basisadresse? Liegen index.php, "
                "kurz-cache.php und .htaccess im Ordner der Link-Tabelle, und ist mod_rewrite "
                "eingeschaltet?\r\rIst der Webserver von diesem Computer aus nicht erreichbar, "
                "lässt sich diese Prüfung mit der Zeile „Weiterleitung prüfen = nein“ in „%2“ "
                "abschalten.")
                .arg(Base + f.code, f.folder.filePath(QStringLiteral("kurz-options.ini")))));
    QCOMPARE(f.web.transfers(), FullRun);
    // The warning comes after the upload and the copy, so both still happen and the status reads
    // as uploaded.
    QCOMPARE(f.clipboard.text, Base + f.code);
    QCOMPARE(f.status(), UploadedStatus);
}

void TestUpload::connectFailure() {
    UploadFixture f;
    f.web.connectFailure = QStringLiteral("Anmeldung fehlgeschlagen: 530 Login incorrect.");
    f.click("btupload");
    // A failed login shows as an error report under the caption "kurz", not as a message box.
    QCOMPARE(
        f.dialogs.single(),
        RecordingDialogs::report(QStringLiteral("kurz"),
                                 QStringLiteral("Anmeldung fehlgeschlagen: 530 Login incorrect.")));
    // Disconnect is logged even though the login failed.
    QCOMPARE(f.web.transfers(), log({"connect", "disconnect"}));
    QCOMPARE(f.web.table(), Table);
    QCOMPARE(f.clipboard.writes, 0);
    QVERIFY(!f.edit("edkurz")->isEnabled());
    QCOMPARE(f.status(), ShortenedStatus);
}

void TestUpload::clipboardFailure() {
    UploadFixture f;
    // The clipboard fails only after a full upload.
    f.clipboard.fail = true;
    f.click("btupload");
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::report(
                 QStringLiteral("kurz"),
                 QStringLiteral("Zwischenablage Zugriff verweigert kann nicht geöffnet werden.")));
    // The clipboard comes after the upload: the link is published, and the status says so.
    QCOMPARE(f.web.transfers(), FullRun);
    QVERIFY(!f.web.connected);
    QVERIFY(f.web.table().contains("$conf['" + f.code.toLatin1() + "']"));
    // The status names the uploaded table and the missing copy.
    QCOMPARE(f.status(), QStringLiteral("Hochgeladen, aber nicht ins Klemmbrett kopiert"));
}

void TestUpload::refusedEntry_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("link");
    QTest::newRow("quote in code") << QStringLiteral("a'b") << Link;
    QTest::newRow("backslash in code") << QStringLiteral("a\\") << Link;
    QTest::newRow("control character in link") << QString() << QStringLiteral("/a\x01z");
    QTest::newRow("emptied code") << QStringLiteral("<none>") << Link;
    QTest::newRow("umlaut in code") << QStringLiteral("Grüße") << Link;
    QTest::newRow("link without scheme") << QString() << QStringLiteral("docs/a.pdf");
    QTest::newRow("link emptied after shortening") << QString() << QString();
}

void TestUpload::refusedEntry() {
    QFETCH(QString, code);
    QFETCH(QString, link);
    UploadFixture f;
    if (code == "<none>") {
        // The field is cleared and the code nulled, so enter() leaves the field empty.
        f.edit("edkurz")->clear();
        code.clear();
    }
    const QString entered = f.enter(code, link);
    QString expected;
    try {
        // The expected text comes from CheckEntry itself, so the test follows its wording. The
        // QVERIFY below fails any row that CheckEntry lets through.
        kurz::CheckEntry(entered, link);
    } catch (const kurz::InvalidEntryError& refused) {
        expected = refused.message() + QStringLiteral("\rAktion abgebrochen.");
    }
    QVERIFY(!expected.isEmpty());
    f.click("btupload");
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(MessageType::Error, MessageButton::Ok, expected));
    QVERIFY(f.web.transfers().isEmpty());
    QCOMPARE(f.clipboard.writes, 0);
    // The field stays open so that the code can be mended and uploaded.
    QVERIFY(f.edit("edkurz")->isEnabled());
    // Mending the code and link makes the next click upload as usual, so a refused entry leaves no
    // state behind.
    f.enter(QStringLiteral("gut"), Link);
    f.click("btupload");
    QCOMPARE(f.web.transfers(), FullRun);
    QCOMPARE(f.status(), UploadedStatus);
}

void TestUpload::takenCode() {
    UploadFixture f;
    // x1 is already in Table. The clash is found only after the download, so no replace follows
    // and the field stays open.
    f.edit("edkurz")->setText(QStringLiteral("x1"));
    f.click("btupload");
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(
                 MessageType::Error, MessageButton::Ok,
                 QStringLiteral("Der Kurzlink „x1“ ist bereits vergeben.\rAktion abgebrochen.")));
    QCOMPARE(f.web.transfers(), DownloadOnly);
    QVERIFY(!f.web.connected);
    QCOMPARE(f.web.table(), Table);
    QCOMPARE(f.clipboard.writes, 0);
    QVERIFY(f.edit("edkurz")->isEnabled());
    QCOMPARE(f.status(), ShortenedStatus);
}

void TestUpload::settingsSavedAfterShorteningWaitForTheNextShortening() {
    UploadFixture f;
    // New settings saved on the configuration card between "Verkürzen" and "Hochladen".
    f.click("btKonfig");
    // The four values go to the fields of the same index in names.
    const QStringList fields = {"anderer", "anders", "ftp.anders.de", "https://anders.de/"};
    const char* names[] = {"edBenutzer", "edPasswort", "edHost", "edBasis"};
    for (int i = 0; i < 4; ++i) {
        f.edit(names[i])->setText(fields[i]);
    }
    f.click("btsavekonfig");
    f.click("btKurz");
    f.click("btupload");

    QVERIFY(f.dialogs.shown.isEmpty());
    QCOMPARE(f.web.transfers(), FullRun);
    // The upload still logs in with the fixture's settings, not the ones saved after "Verkürzen".
    QCOMPARE(f.web.login.host.host, QStringLiteral("ftp.example.de"));
    QCOMPARE(f.web.login.username, QStringLiteral("webuser"));
    QCOMPARE(f.web.login.password, QStringLiteral("geheim"));
    QCOMPARE(f.clipboard.text, Base + f.code);
    // The new settings are in kurz.ini all the same.
    QVERIFY(f.iniBytes().size() > 3); // saved, for the next "Verkürzen"
}

// The table as downloaded goes into the history of this web space before the upload.
void TestUpload::keptInHistory() {
    UploadFixture f;
    f.click("btupload");
    // The history is keyed by user, host with port, an empty string and the remote name.
    const kurz::TableHistory history(f.iniPath(),
                                     kurz::WebSpaceKey(QStringLiteral("webuser"),
                                                       QStringLiteral("ftp.example.de:21"),
                                                       QString(), QStringLiteral("config.php")));
    const std::vector<kurz::HistoryVersion> versions = history.versions();
    // One click keeps exactly one version. It holds the table as downloaded, and its change is
    // described as the new link.
    QCOMPARE(versions.size(), 1u);
    QCOMPARE(history.tableOf(versions.front()), Table);
    QCOMPARE(kurz::DescribeChange(versions.front().change), QStringLiteral("Neuer Link ") + f.code);
    QCOMPARE(f.status(), UploadedStatus);
}

// Without the table kept first, nothing goes up: the box says why.
void TestUpload::historyCannotBeKept() {
    UploadFixture f;
    // A plain file created where the history folder belongs stops the click before anything is
    // replaced.
    const QString blocked = kurz::HistoryFolderBeside(f.iniPath());
    QFile blocker(blocked);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    f.click("btupload");
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(
                 MessageType::Error, MessageButton::Ok,
                 QStringLiteral("Der Verlauf der Linktabelle kann nicht gespeichert werden. „%1“ "
                                "ist kein Ordner, sondern eine Datei oder ein symbolischer Link. "
                                "Damit nichts verloren geht, wurde nichts hochgeladen.\rAktion "
                                "abgebrochen.")
                     .arg(blocked)));
    // The server table, the replace count, the closed connection and the unused clipboard all show
    // that nothing went up.
    QCOMPARE(f.web.table(), Table);
    QCOMPARE(f.web.replaces, 0);
    QVERIFY(!f.web.connected);
    QCOMPARE(f.clipboard.writes, 0);
}

// Runs every slot of TestUpload, including each data row of the _data slots.
QTEST_MAIN(TestUpload)
#include "tst_upload.moc"
