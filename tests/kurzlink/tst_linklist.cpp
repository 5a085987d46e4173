// The link list: opened from the window, loaded from a real FTP server (pyftpdlib), searched,
// and changed: a new target and a deletion each land in config.php byte for byte; a publish
// between loading and changing is kept; an entry changed meanwhile is not overwritten.
#include "ClickLabel.h"
#include "LinkCsv.h"
#include "LinkListDialog.h"
#include "LinkListModel.h"
#include "PyFtpServer.h"
#include "QrDialog.h"
#include "TableEntry.h"
#include "WindowFixture.h"

#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

using kurz::LinkListDialog;
using kurz::MessageButton;
using kurz::MessageType;
using namespace kurz::test;

namespace {

const QString Base = QStringLiteral("https://k.example.de/");
// As pyftpdlib keeps it: LF line ends. A comment, a hand-written entry and the same code twice.
// Without a mark the table is in the system code page (windows-1252).
const QString TableText = "<?php\n"
                          "// Links für das Sommerfest\n"
                          "$conf['2155K'] = \"https://www.example.de/Plan%20A.pdf\";\n"
                          "$conf[\"hand\"] = 'https://hand.example.de/'; # von Hand\n"
                          "$conf['KI72'] = \"https://alt.example.de/\";\n"
                          "$conf['2MGwE'] = \"https://www.example.de/anmeldung\";\n"
                          "$conf['KI72'] = \"https://neu.example.de/Straße\";\n"
                          "?>\n";
const QByteArray Table = TableText.toLatin1();

// The list opened by a click on "Links", against pyftpdlib holding table (classic FTP; FTPES
// when the server has TLS).
class ListFixture : public TestWindow {
  public:
    // The defaults give the table above over classic FTP; tests pass another byte table (UTF-8
    // with a mark, a hand-edited one) or Tls::SelfSigned to reach FTPES.
    explicit ListFixture(const QByteArray& table = Table,
                         PyFtpServer::Tls tls = PyFtpServer::Tls::None)
        : TestWindow(TestWindowOptions{}), server(tls) {
        // config.php is put on the server before the settings are saved and the list opened, so
        // the first load already finds it; tests then call settle() to wait for that load.
        server.setFileContent(QStringLiteral("config.php"), table);
        // Every confirmation is answered yes unless a test sets it otherwise, as the deletion test
        // does to check that a "no" sends nothing.
        dialogs.questionAnswer = true;
        const QString host = tls == PyFtpServer::Tls::None
                                 ? server.host()
                                 : QStringLiteral("ftpes://") + server.host() + QLatin1Char('/');
        // User, password, host and Base are saved before the click on "Links"; without them the
        // window only warns and opens no list, as withoutSettingsNothingOpens shows.
        saveSettings(server.user(), server.password(), host, Base);
        open();
    }

    // A click on "Links": the list of the last click.
    void open() {
        // The clicked signal is emitted directly instead of simulating a mouse click on the label.
        emit child<kurz::ClickLabel>("Links")->clicked();
        // Stays null when no list was opened; tests guard this with QVERIFY(f.list) where it
        // matters.
        list = window->findChild<LinkListDialog*>();
    }
    // Waits until the running load or change has ended.
    bool settle() const {
        // Returns true at once when nothing is running; otherwise waits up to 60 s for idle and
        // returns false on timeout, so QVERIFY(settle()) fails instead of hanging.
        QSignalSpy idle(list, &LinkListDialog::idle);
        return !list->isBusy() || idle.wait(60000);
    }
    // The rows as shown, top to bottom: "code link short link".
    QStringList rows() const {
        QStringList shown;
        // The model the view shows, not the list's own model, so the rows come out in the current
        // sort order and after the search filter.
        const QAbstractItemModel* model = list->findChild<QTableView*>("tvLinks")->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column) {
                cells.append(model->index(row, column).data().toString());
            }
            shown.append(cells.join(QLatin1Char(' ')));
        }
        return shown;
    }
    QStringList codes() const {
        QStringList shown;
        for (const QString& row : rows()) {
            // The text up to the first blank is the code; this holds because none of the codes in
            // these tables contains a blank.
            shown.append(row.section(QLatin1Char(' '), 0, 0));
        }
        return shown;
    }
    // The file's bytes as the server holds them now; the change tests compare these byte for byte,
    // encoding and line ends included.
    QByteArray remote() const { return server.fileContent(QStringLiteral("config.php")); }
    void press(const char* name) const {
        // Looks the button up by object name; QPushButton::click emits clicked before it returns,
        // so a confirmation is asked before press() returns.
        list->findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }

    // Built in the initialiser list with the chosen TLS mode, so it exists when the constructor
    // body writes config.php to it.
    PyFtpServer server;
    LinkListDialog* list = nullptr;
};

} // namespace

// Each slot builds its own fixture, and with it its own window and FTP server, so no test sees
// another's table.
class TestLinkList : public QObject {
    Q_OBJECT

  private slots:
    void listShowsEntriesNewestFirst();
    void searchFiltersAsYouType_data();
    void searchFiltersAsYouType();
    void newTargetLandsByteExact();
    void deletionLandsByteExactAfterConfirmation();
    void publishBetweenLoadingAndDeletingIsKept();
    void entryChangedMeanwhileIsNotOverwritten();
    void refusedTargetSendsNothing();
    void csvExportHoldsEveryEntry();
    void codesNeverServedAreMarked();
    void withoutSettingsNothingOpens();
    void failedLoadIsReported();
    void untrustedCertificateAskedOnTheWindowsThread();
    void tableReadOtherwiseByPhpIsReadOnly();
};

// Five assignments give four rows: the doubled KI72 is shown once with the target of its later
// line, and the hand-written line with double quotes and a # comment is read like the others. The
// expected order is not the file order: 2155K is first in the file but second in the list.
void TestLinkList::listShowsEntriesNewestFirst() {
    ListFixture f;
    QVERIFY(f.server.isRunning());
    QVERIFY(f.list);
    QVERIFY(f.settle());
    QVERIFY(f.dialogs.shown.isEmpty());
    QCOMPARE(f.rows(),
             QStringList({"2MGwE https://www.example.de/anmeldung https://k.example.de/2MGwE",
                          "2155K https://www.example.de/Plan%20A.pdf https://k.example.de/2155K",
                          "hand https://hand.example.de/ https://k.example.de/hand",
                          "KI72 https://neu.example.de/Straße https://k.example.de/KI72"}));
    // Counts distinct codes, so the two KI72 lines make one link.
    QCOMPARE(f.list->findChild<QLabel*>("lbLinksStatus")->text(), QStringLiteral("4 Links"));
    // Sorting by another column, and back.
    auto* view = f.list->findChild<QTableView*>("tvLinks");
    view->sortByColumn(kurz::LinkListModel::LinkColumn, Qt::AscendingOrder);
    QCOMPARE(f.codes(), QStringList({"hand", "KI72", "2MGwE", "2155K"}));
    // Ascending by code gives exactly the reverse of the opening order, so the opening order is
    // the code column sorted the other way.
    view->sortByColumn(kurz::LinkListModel::CodeColumn, Qt::AscendingOrder);
    QCOMPARE(f.codes(), QStringList({"KI72", "hand", "2155K", "2MGwE"}));
}

// Each row gives the search text, the codes expected in the list's order, and the status line.
void TestLinkList::searchFiltersAsYouType_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("status");
    // An empty search hides nothing, and the status then shows only the total.
    QTest::newRow("nothing") << "" << QStringList({"2MGwE", "2155K", "hand", "KI72"}) << "4 Links";
    QTest::newRow("part of a link, other case")
        << "WWW.EXAMPLE" << QStringList({"2MGwE", "2155K"}) << "2 von 4 Links";
    QTest::newRow("a code") << "ki7" << QStringList({"KI72"}) << "1 von 4 Links";
    // The search also covers the short-link column; only hand's short link holds this whole text,
    // while Base alone would match all four.
    QTest::newRow("a whole short link")
        << "https://k.example.de/hand" << QStringList({"hand"}) << "1 von 4 Links";
    // "straße" matches KI72's target ".../Straße" only through the case-blind compare of the S.
    QTest::newRow("umlaut") << "straße" << QStringList({"KI72"}) << "1 von 4 Links";
    // "0 von 4": the second number is always the total, not the rows shown.
    QTest::newRow("no match") << "gibtsnicht" << QStringList() << "0 von 4 Links";
}

void TestLinkList::searchFiltersAsYouType() {
    QFETCH(QString, search);
    QFETCH(QStringList, codes);
    QFETCH(QString, status);
    ListFixture f;
    QVERIFY(f.settle());
    auto* field = f.list->findChild<QLineEdit*>("edSuche");
    // QChar::toLatin1 gives 0 for characters beyond Latin-1, and those are typed as 'x'; the key
    // clicks drive the as-you-type path, and setText below sets the exact text.
    for (const QChar typed : search) {
        QTest::keyClick(field, typed.toLatin1() ? typed.toLatin1() : 'x');
    }
    field->setText(search); // the umlaut, whatever the keyboard layout
    // Compared straight after setText, with no Enter: the filter follows each text change.
    QCOMPARE(f.codes(), codes);
    QCOMPARE(f.list->findChild<QLabel*>("lbLinksStatus")->text(), status);
}

void TestLinkList::newTargetLandsByteExact() {
    ListFixture f;
    QVERIFY(f.settle());
    // selectCode returns whether the code is in the list; selecting fills edZiel with that entry's
    // target.
    QVERIFY(f.list->selectCode(QStringLiteral("KI72")));
    auto* target = f.list->findChild<QLineEdit*>("edZiel");
    QCOMPARE(target->text(), QStringLiteral("https://neu.example.de/Straße"));
    // Quotes, a blank and '$' all have meaning inside a PHP double-quoted string; the row check
    // below shows them stored as %22, %20 and %24.
    const QString newLink = QStringLiteral("https://www.example.de/\"Plan B\" $2");
    target->setText(newLink);
    f.press("btZielAendern");
    QVERIFY(f.settle());

    // On failure, prints every dialog text that was shown.
    QVERIFY2(f.dialogs.shown.isEmpty(), qPrintable(f.dialogs.texts().join('|')));
    // A recorded question is its title and text with \r line breaks, then the button captions in
    // brackets.
    QCOMPARE(
        f.dialogs.asked,
        QStringList({"Ziel ändern: Das Ziel des Kurzlinks https://k.example.de/KI72 ändern?\r\r"
                     "bisher: https://neu.example.de/Straße\rneu: " +
                     newLink + " [&Ändern|Abbrechen]"}));
    // Only the later KI72 line is swapped for BuildTableLine's output; the comment, the
    // hand-written entry, the earlier KI72 line and the LF line ends must stay as they were.
    QString expected = TableText;
    expected.replace("$conf['KI72'] = \"https://neu.example.de/Straße\";",
                     kurz::BuildTableLine(QStringLiteral("KI72"), newLink));
    // The table had no mark, so it is still written one byte per character: the ß of the untouched
    // lines stays a single byte.
    QCOMPARE(f.remote(), expected.toLatin1());
    QVERIFY(f.rows().contains("KI72 https://www.example.de/%22Plan%20B%22%20%242 "
                              "https://k.example.de/KI72"));
}

void TestLinkList::deletionLandsByteExactAfterConfirmation() {
    // EF BB BF is the UTF-8 byte order mark; the table after the deletion must still begin with it
    // and stay UTF-8.
    const QByteArray utf8Table = "\xEF\xBB\xBF" + TableText.toUtf8();
    ListFixture f(utf8Table);
    QVERIFY(f.settle());
    QVERIFY(f.list->selectCode(QStringLiteral("2155K")));
    // First a "no": nothing may start, the list stays idle and the table is unchanged to the byte.
    f.dialogs.questionAnswer = false;
    f.press("btLoeschen");
    QCOMPARE(f.dialogs.asked,
             QStringList({"Kurzlink löschen: Den Kurzlink https://k.example.de/2155K löschen?\r\r"
                          "Ziel: https://www.example.de/Plan%20A.pdf [&Löschen|Abbrechen]"}));
    QVERIFY(!f.list->isBusy());
    QCOMPARE(f.remote(), utf8Table);

    f.dialogs.questionAnswer = true;
    f.press("btLoeschen");
    QVERIFY(f.settle());
    QVERIFY(f.dialogs.shown.isEmpty());
    QByteArray expected = utf8Table;
    // The whole line goes, its LF included; mark, comment and every other line stay as they were.
    expected.replace("$conf['2155K'] = \"https://www.example.de/Plan%20A.pdf\";\n", "");
    QCOMPARE(f.remote(), expected);
    // Through the remote table's one routine: its lock is gone again, no temporary file stays.
    QCOMPARE(f.server.files(), QStringList({"config.php"}));
    // 2155K is gone and the other rows keep their order.
    QCOMPARE(f.codes(), QStringList({"2MGwE", "hand", "KI72"}));
}

void TestLinkList::publishBetweenLoadingAndDeletingIsKept() {
    ListFixture f;
    QVERIFY(f.settle());
    // Another kurz publishes while the list is open.
    QByteArray published = Table;
    // A new entry is inserted before the closing tag behind the list's back, after the list has
    // loaded.
    published.replace("?>\n", "$conf['2MGwF'] = \"https://spaeter.example.de/\";\n?>\n");
    f.server.setFileContent(QStringLiteral("config.php"), published);

    QVERIFY(f.list->selectCode(QStringLiteral("hand")));
    f.press("btLoeschen");
    QVERIFY(f.settle());
    QVERIFY(f.dialogs.shown.isEmpty());
    QByteArray expected = published;
    expected.replace("$conf[\"hand\"] = 'https://hand.example.de/'; # von Hand\n", "");
    // The deletion works on the table as the server holds it at that moment: 2MGwF survives,
    // although the list never loaded it.
    QCOMPARE(f.remote(), expected);
    // The list is reloaded after the change and shows the newly published 2MGwF first.
    QCOMPARE(f.codes(), QStringList({"2MGwF", "2MGwE", "2155K", "KI72"}));
}

void TestLinkList::entryChangedMeanwhileIsNotOverwritten() {
    ListFixture f;
    QVERIFY(f.settle());
    QByteArray changed = Table;
    // Only 2MGwE's target differs from what the list loaded.
    changed.replace("https://www.example.de/anmeldung", "https://www.example.de/anmeldung2");
    f.server.setFileContent(QStringLiteral("config.php"), changed);

    QVERIFY(f.list->selectCode(QStringLiteral("2MGwE")));
    f.press("btLoeschen");
    QVERIFY(f.settle());
    // The entry to delete no longer matches what the list showed, so a warning is the only dialog
    // and nothing is deleted.
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(MessageType::Warning, MessageButton::Ok,
                                   "Der Kurzlink „2MGwE“ wurde inzwischen auf dem Server "
                                   "geändert oder gelöscht. Die Liste wird neu geladen."));
    // The server's table is exactly the changed one: nothing was written over it.
    QCOMPARE(f.remote(), changed);
    // Loaded again: the list shows the table as it is now.
    QCOMPARE(f.rows().first(),
             QStringLiteral("2MGwE https://www.example.de/anmeldung2 https://k.example.de/2MGwE"));
}

void TestLinkList::refusedTargetSendsNothing() {
    ListFixture f;
    QVERIFY(f.settle());
    QVERIFY(f.list->selectCode(QStringLiteral("hand")));
    // A control character in the target, which the entry check refuses.
    const QString broken = QStringLiteral("https://x.example.de/\x01");
    f.list->findChild<QLineEdit*>("edZiel")->setText(broken);
    // Commands of the initial load are dropped, so the check below sees only what the button press
    // sent.
    f.server.clearCommands();
    f.press("btZielAendern");
    // Not busy right after the press: the refusal comes before any load or upload starts.
    QVERIFY(!f.list->isBusy());
    QString refusal;
    // The expected text is taken from CheckEntry itself, so the test does not depend on its
    // wording; the dialog must show the same message.
    try {
        kurz::CheckEntry(QStringLiteral("hand"), broken);
    } catch (const kurz::InvalidEntryError& refused) {
        refusal = refused.message();
    }
    QVERIFY(!refusal.isEmpty());
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(MessageType::Error, MessageButton::Ok, refusal));
    QVERIFY(f.dialogs.asked.isEmpty());
    // No FTP command at all was sent for the refused target.
    QVERIFY(f.server.commands().isEmpty());
    QCOMPARE(f.remote(), Table);
}

void TestLinkList::csvExportHoldsEveryEntry() {
    ListFixture f;
    QVERIFY(f.settle());
    // The export goes to a file in the fixture's folder; saveFileAnswers is what the save dialog
    // returns.
    const QString path = f.folder.filePath(QStringLiteral("links.csv"));
    f.dialogs.saveFileAnswers = {path};
    f.press("btCsv");
    QVERIFY(f.dialogs.shown.isEmpty());
    // The save dialog is asked with its title, then the suggested name and filter in brackets.
    QCOMPARE(f.dialogs.asked,
             QStringList({"Links als CSV exportieren [kurzlinks.csv; CSV-Datei (*.csv)]"}));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file must hold exactly LinksCsv of the model's entries with Base.
    QCOMPARE(file.readAll(), kurz::LinksCsv(f.list->model().entries(), Base));
    // Four entries, the doubled KI72 counted once, as in the list.
    QCOMPARE(f.list->model().entries().size(), std::size_t(4));
}

// Codes a hand edit put into the table that the resolver never serves carry a warning sign and
// say why; the QR code of such a row suggests a file name without the code's path or bidi
// characters.
void TestLinkList::codesNeverServedAreMarked() {
    const QByteArray table =
        QStringLiteral("\uFEFF<?php\n"
                       "$conf['gut'] = \"https://gut.example.de/\";\n"
                       "$conf['../x'] = \"https://a.example.de/\";\n"
                       "$conf['index.php'] = \"https://b.example.de/\";\n"
                       "$conf['ab\u202Egnp.exe'] = \"https://c.example.de/\";\n"
                       "$conf['x</title>'] = \"https://d.example.de/\";\n"
                       "?>\n")
            .toUtf8();
    ListFixture f(table);
    QVERIFY(f.settle());
    const QAbstractItemModel* model = f.list->findChild<QTableView*>("tvLinks")->model();
    // Marked codes are listed, not dropped: five rows.
    QCOMPARE(model->rowCount(), 5);
    const QString never = QStringLiteral("Diesen Code leitet der Server nie weiter.");
    QStringList marked;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex code = model->index(row, kurz::LinkListModel::CodeColumn);
        const QModelIndex shortLink = model->index(row, kurz::LinkListModel::ShortLinkColumn);
        // A row counts as warned when the code's tooltip starts with the sentence; the icon and
        // the short link's tooltip must agree with it.
        const bool warned = code.data(Qt::ToolTipRole).toString().startsWith(never);
        QCOMPARE(!code.data(Qt::DecorationRole).value<QIcon>().isNull(), warned);
        QCOMPARE(shortLink.data(Qt::ToolTipRole).toString().startsWith(never), warned);
        if (warned) {
            marked.append(code.data().toString());
        }
    }
    // Sorted, so the check does not depend on the list's order.
    marked.sort();
    QCOMPARE(marked, QStringList({"../x", QString::fromUtf16(u"ab\u202Egnp.exe"), "index.php",
                                  "x</title>"}));
    // The tooltip goes on past the warning with the rule itself, naming the allowed length.
    QVERIFY(model->index(0, 0)
                .data(Qt::ToolTipRole)
                .toString()
                .contains(QStringLiteral("Erlaubt sind 1 bis 64 Zeichen")));

    // The name suggested for "../x" keeps only "x": "QR-x.png".
    QVERIFY(f.list->selectCode(QStringLiteral("../x")));
    f.press("btLinkQr");
    auto* qr = f.list->findChild<kurz::QrDialog*>();
    QVERIFY(qr);
    qr->savePng();
    QVERIFY(f.list->selectCode(QString::fromUtf16(u"ab\u202Egnp.exe")));
    // The first QR dialog is closed before the second is opened.
    qr->close();
    f.press("btLinkQr");
    // The closed dialog may still be a child of the list, so the last, newest one is taken.
    qr = f.list->findChildren<kurz::QrDialog*>().last();
    qr->saveSvg();
    QCOMPARE(f.dialogs.asked,
             QStringList({"QR-Code als PNG speichern [QR-x.png; PNG-Bild (*.png)]",
                          "QR-Code als SVG speichern [QR-ab_gnp_exe.svg; SVG-Grafik (*.svg)]"}));
}

void TestLinkList::withoutSettingsNothingOpens() {
    // A window with no saved settings.
    WindowFixture f;
    emit f.child<kurz::ClickLabel>("Links")->clicked();
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(MessageType::Warning, MessageButton::Ok,
                                   "Bitte eine Konfiguration anlegen!\rAktion abgebrochen."));
    // Only the warning: no list dialog was created.
    QVERIFY(!f.window->findChild<LinkListDialog*>());
}

void TestLinkList::failedLoadIsReported() {
    PyFtpServer server;
    TestWindow f{TestWindowOptions{}};
    // A wrong password, so the login and with it the load fail.
    f.saveSettings(server.user(), QStringLiteral("falsch"), server.host(), Base);
    emit f.child<kurz::ClickLabel>("Links")->clicked();
    auto* list = f.window->findChild<LinkListDialog*>();
    QVERIFY(list);
    // The load runs while the test waits; idle marks its end, success or failure.
    QSignalSpy idle(list, &LinkListDialog::idle);
    QVERIFY(idle.wait(60000));
    QCOMPARE(f.dialogs.shown.size(), 1);
    QVERIFY2(f.dialogs.shown.first().text.startsWith(
                 "Beim Lesen der Link-Tabelle ist ein Fehler aufgetreten:\r\r"),
             qPrintable(f.dialogs.shown.first().text));
    // The error report does not repeat the password.
    QVERIFY(!f.dialogs.shown.first().text.contains(QStringLiteral("falsch")));
    // After a failed load the list stays empty.
    QCOMPARE(list->model().rowCount(), 0);
}

// Over FTPES with a certificate kurz cannot vouch for, the list's worker puts the question to the
// window's thread before it logs in; "Vertrauen" loads the list, and the next list asks no more.
void TestLinkList::untrustedCertificateAskedOnTheWindowsThread() {
    ListFixture f(Table, PyFtpServer::Tls::SelfSigned);
    QVERIFY(f.server.isRunning());
    bool onWindowThread = false;
    // Runs while the question is asked and records which thread asks it.
    f.dialogs.whenAsked = [&] {
        onWindowThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    };
    QVERIFY(f.settle());
    // Exactly one question, and its buttons are Vertrauen and Abbrechen; answered yes by the
    // fixture, the list then loads.
    QCOMPARE(f.dialogs.asked.size(), 1);
    QVERIFY2(f.dialogs.asked.first().contains(QStringLiteral("[&Vertrauen|Abbrechen]")),
             qPrintable(f.dialogs.asked.first()));
    QVERIFY(onWindowThread);
    QVERIFY2(f.dialogs.shown.isEmpty(), qPrintable(f.dialogs.texts().join('|')));
    QCOMPARE(f.codes(), QStringList({"2MGwE", "2155K", "hand", "KI72"}));

    // Closed and opened again: the trusted certificate is kept, so the second load asks nothing
    // more and still shows all four codes.
    f.list->close();
    f.open();
    QVERIFY(f.settle());
    QCOMPARE(f.dialogs.asked.size(), 1);
    QCOMPARE(f.codes(), QStringList({"2MGwE", "2155K", "hand", "KI72"}));
}

// A table PHP reads otherwise than kurz (a ?> in a comment ends PHP mode, the next line is
// printed, not run): listed, but read-only with CheckTable's reason, and nothing is sent.
void TestLinkList::tableReadOtherwiseByPhpIsReadOnly() {
    const QByteArray table = "<?php\n"
                             "$conf['a1'] = \"https://a.example.de/\"; // ?>\n"
                             "$conf['b2'] = \"https://b.example.de/\";\n";
    ListFixture f(table);
    QVERIFY(f.settle());
    QVERIFY(f.dialogs.shown.isEmpty());
    // Both entries are still listed, newest first.
    QCOMPARE(f.codes(), QStringList({"b2", "a1"}));
    auto* note = f.list->findChild<QLabel*>("lbNurLesen");
    QVERIFY(note);
    // isVisibleTo checks the note's visibility relative to the list, whether or not the list is on
    // screen.
    QVERIFY(note->isVisibleTo(f.list));
    QVERIFY2(note->text().startsWith("Nur zum Ansehen: Zeile 2 der Link-Tabelle versteht kurz "
                                     "nicht sicher so, wie PHP sie liest."),
             qPrintable(note->text()));
    QVERIFY(f.list->selectCode(QStringLiteral("a1")));
    // Changing and deleting are disabled while the QR code stays available.
    QVERIFY(!f.list->findChild<QPushButton*>("btZielAendern")->isEnabled());
    QVERIFY(!f.list->findChild<QPushButton*>("btLoeschen")->isEnabled());
    QVERIFY(f.list->findChild<QPushButton*>("btLinkQr")->isEnabled());
    // Asked for all the same (a keyboard shortcut, a stale click): refused, nothing sent.
    f.list->findChild<QLineEdit*>("edZiel")->setText(QStringLiteral("https://c.example.de/"));
    // Called directly, past the disabled button.
    f.list->changeTarget();
    QVERIFY(f.settle());
    // Refused: the remote table is unchanged.
    QCOMPARE(f.remote(), table);
    // The refusal shown names the line that PHP reads otherwise.
    QVERIFY(f.dialogs.texts().join('|').contains("Zeile 2 der Link-Tabelle"));
}

// QTEST_MAIN creates the application and runs every private slot in turn; the .moc include is
// needed because Q_OBJECT sits in this .cpp.
QTEST_MAIN(TestLinkList)
#include "tst_linklist.moc"
