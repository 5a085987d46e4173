// The link list: opened from the window, loaded from a real FTP server (pyftpdlib), searched,
// and changed: a new target and a deletion each land in config.php byte for byte; a publish
// between loading and changing is kept; an entry changed meanwhile is not overwritten. Its keys,
// context menu and double click, and both CSV forms read back by Python's csv module.
#include "ClickLabel.h"
#include "DeletedLinksDialog.h"
#include "HistoryKeeper.h"
#include "LinkCsv.h"
#include "LinkListDialog.h"
#include "LinkListModel.h"
#include "PyFtpServer.h"
#include "PythonCsv.h"
#include "QrDialog.h"
#include "StatsCsv.h"
#include "TableEdit.h"
#include "TableEntry.h"
#include "TextLineList.h"
#include "WindowFixture.h"

#include <QAction>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTreeWidget>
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

QStringList shownColumn(const LinkListDialog* list, int column) {
    QStringList cells;
    const QAbstractItemModel* model = list->findChild<QTableView*>("tvLinks")->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        cells.append(model->index(row, column).data().toString());
    }
    return cells;
}

QStringList shownRows(const LinkListDialog* list) {
    using kurz::LinkListModel;
    const QStringList codes = shownColumn(list, LinkListModel::CodeColumn);
    const QStringList links = shownColumn(list, LinkListModel::LinkColumn);
    const QStringList shortLinks = shownColumn(list, LinkListModel::ShortLinkColumn);
    QStringList rows;
    for (qsizetype row = 0; row < codes.size(); ++row) {
        rows.append(codes[row] + ' ' + links[row] + ' ' + shortLinks[row]);
    }
    return rows;
}

// The remote table held in memory: what the list downloads, and what its changes upload.
class MemoryTable : public kurz::LinkTable {
  public:
    explicit MemoryTable(QByteArray& bytes) : m_bytes(bytes) {}
    QByteArray download(const std::function<void(qint64, qint64)>&) override { return m_bytes; }
    void change(const std::function<void(const QByteArray&, kurz::TextLineList&)>& edit) override {
        kurz::TextLineList table;
        table.loadFromBytes(m_bytes);
        edit(m_bytes, table);
        m_bytes = table.saveToBytes();
    }

  private:
    QByteArray& m_bytes;
};

// The list on its own, over a table in memory, with every service of its own recorded.
class MemoryListFixture {
  public:
    explicit MemoryListFixture(const QByteArray& table = Table)
        : bytes(table), list({dialogs, clipboard, Base,
                              [this] { return std::make_unique<MemoryTable>(bytes); }, &shell}) {
        dialogs.questionAnswer = true;
        list.show();
        list.activateWindow();
    }
    bool settle() {
        QSignalSpy idle(&list, &LinkListDialog::idle);
        return !list.isBusy() || idle.wait(10000);
    }
    QTableView* view() { return list.findChild<QTableView*>("tvLinks"); }
    QAction* action(const char* name) {
        return list.findChild<QAction*>(QString::fromLatin1(name));
    }
    QString note() { return list.findChild<QLabel*>("lbLinksMeldung")->text(); }
    QString selectedCode() {
        const QModelIndexList rows = view()->selectionModel()->selectedRows();
        return rows.isEmpty() ? QString() : rows.first().data().toString();
    }

    QByteArray bytes;
    RecordingDialogs dialogs;
    RecordingClipboard clipboard;
    RecordingShell shell;
    LinkListDialog list;
};

// The list opened by a click on "Links", against pyftpdlib holding table (classic FTP; FTPES
// when the server has TLS).
class ListFixture : public TestWindow {
  public:
    explicit ListFixture(const QByteArray& table = Table,
                         PyFtpServer::Tls tls = PyFtpServer::Tls::None)
        : TestWindow(TestWindowOptions{}), server(tls) {
        server.setFileContent(QStringLiteral("config.php"), table);
        dialogs.questionAnswer = true;
        const QString host = tls == PyFtpServer::Tls::None
                                 ? server.host()
                                 : QStringLiteral("ftpes://") + server.host() + QLatin1Char('/');
        saveSettings(server.user(), server.password(), host, Base);
        open();
    }

    // A click on "Links": the list of the last click.
    void open() {
        emit child<kurz::ClickLabel>("Links")->clicked();
        // The list closed by the click may wait for its deletion.
        for (LinkListDialog* shown : window->findChildren<LinkListDialog*>()) {
            if (shown->isVisible()) {
                list = shown;
            }
        }
    }
    // Waits until the running load or change has ended.
    bool settle() const {
        QSignalSpy idle(list, &LinkListDialog::idle);
        return !list->isBusy() || idle.wait(60000);
    }
    // The rows as shown, top to bottom: "code link short link" (without "Erstellt").
    QStringList rows() const { return shownRows(list); }
    QStringList codes() const { return shownColumn(list, kurz::LinkListModel::CodeColumn); }
    QByteArray remote() const { return server.fileContent(QStringLiteral("config.php")); }
    void press(const char* name) const {
        list->findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }

    // The link code has on the server; nullopt when none.
    std::optional<QString> remoteLink(const QString& code) const {
        kurz::TextLineList table;
        table.loadFromBytes(remote());
        return kurz::EntryLink(table, code);
    }
    // The entries the server serves, as "code link", in the order of their codes.
    QStringList remoteEntries() const {
        kurz::TextLineList table;
        table.loadFromBytes(remote());
        QStringList entries;
        for (const kurz::TableEntryLine& entry : kurz::TableEntries(table)) {
            entries.append(entry.code + ' ' + entry.link);
        }
        entries.sort();
        return entries;
    }
    // Another kurz assigns code to link on the server (a later line wins in PHP).
    void assignMeanwhile(const QString& code, const QString& link) {
        QByteArray table = remote();
        table.replace("?>\n", kurz::BuildTableLine(code, link).toLatin1() + "\n?>\n");
        server.setFileContent(QStringLiteral("config.php"), table);
    }
    kurz::TableHistory history() const {
        return kurz::TableHistory(iniPath(),
                                  kurz::WebSpaceKey(server.user(), server.host(), QString(),
                                                    QStringLiteral("config.php")));
    }
    QPushButton* button(const char* name) const {
        return list->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QString note() const { return list->findChild<QLabel*>("lbLinksMeldung")->text(); }
    // Alt+key in the list, and waits until it has clicked the button (a mnemonic clicks it a
    // moment later, as the button is seen pressed).
    bool pressByMnemonic(Qt::Key key, const char* name) const {
        QSignalSpy clicked(button(name), &QPushButton::clicked);
        // As a window manager gives the list back its activation when a dialog closes.
        QApplication::setActiveWindow(list);
        if (!QTest::qWaitForWindowActive(list)) {
            return false;
        }
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        return !clicked.isEmpty() || clicked.wait(10000);
    }
    // Deletes code from the list, after the confirmation.
    bool remove(const QString& code) {
        if (!list->selectCode(code)) {
            return false;
        }
        press("btLoeschen");
        return settle();
    }
    // Gives code the new target link from the list, after the confirmation.
    bool retarget(const QString& code, const QString& link) {
        if (!list->selectCode(code)) {
            return false;
        }
        list->findChild<QLineEdit*>("edZiel")->setText(link);
        press("btZielAendern");
        return settle();
    }
    // Opens the deleted links with Alt+G and waits until they have the keyboard; null when not.
    kurz::DeletedLinksDialog* openDeletedByKeyboard() const {
        if (!pressByMnemonic(Qt::Key_G, "btGeloeschteLinks")) {
            return nullptr;
        }
        kurz::DeletedLinksDialog* dialog = deletedDialog();
        if (dialog == nullptr) {
            return nullptr;
        }
        // As a window manager activates a new window (the offscreen platform does not).
        QApplication::setActiveWindow(dialog);
        return QTest::qWaitForWindowActive(dialog) ? dialog : nullptr;
    }
    // The deleted-links dialog the list has open, or null.
    kurz::DeletedLinksDialog* deletedDialog() const {
        for (auto* dialog : list->findChildren<kurz::DeletedLinksDialog*>()) {
            if (dialog->isVisible()) {
                return dialog;
            }
        }
        return nullptr;
    }

    PyFtpServer server;
    LinkListDialog* list = nullptr;
};

} // namespace

class TestLinkList : public QObject {
    Q_OBJECT

  private slots:
    void listShowsEntriesNewestFirst();
    void createdColumnShowsTheTimeOfTimeCodes();
    void shownLink_data();
    void shownLink();
    void keysInTheList();
    void escapeClosesTheList();
    void contextMenuActions();
    void doubleClickCopiesTheShortLink();
    void afterChangeTheListSaysWhatHappened();
    void deletionMovesTheSelection();
    void buttonsHaveDistinctMnemonicsAndADefault();
    void csvFormsReadBackByPython_data();
    void csvFormsReadBackByPython();
    void oneLinkIsOneLink();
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
    void deletionKeptInHistory();
    void undoLastChange_data();
    void undoLastChange();
    void undoOnlyForChangesOfThisList();
    void restoreDeletedLink_data();
    void restoreDeletedLink();
    void deletedLinksWithoutAny();
    void historyButtonsByKeyboard();
    void deletedLinksClosedByKeyboard_data();
    void deletedLinksClosedByKeyboard();
    void clickCountsOfTheWebSpace();
};

void TestLinkList::listShowsEntriesNewestFirst() {
    ListFixture f;
    QVERIFY(f.server.isRunning());
    QVERIFY(f.list);
    QVERIFY(f.settle());
    QVERIFY(f.dialogs.shown.isEmpty());
    // The order of the table, last line first: KI72 was given its link last.
    QCOMPARE(f.rows(),
             QStringList({"KI72 https://neu.example.de/Straße https://k.example.de/KI72",
                          "2MGwE https://www.example.de/anmeldung https://k.example.de/2MGwE",
                          "hand https://hand.example.de/ https://k.example.de/hand",
                          "2155K https://www.example.de/Plan A.pdf https://k.example.de/2155K"}));
    QCOMPARE(f.list->findChild<QLabel*>("lbLinksStatus")->text(), QStringLiteral("4 Links"));
    // Sorting by another column, and back.
    auto* view = f.list->findChild<QTableView*>("tvLinks");
    view->sortByColumn(kurz::LinkListModel::LinkColumn, Qt::AscendingOrder);
    QCOMPARE(f.codes(), QStringList({"hand", "KI72", "2MGwE", "2155K"}));
    view->sortByColumn(kurz::LinkListModel::CodeColumn, Qt::AscendingOrder);
    QCOMPARE(f.codes(), QStringList({"2155K", "hand", "2MGwE", "KI72"}));
    view->sortByColumn(kurz::LinkListModel::CreatedColumn, Qt::DescendingOrder);
    QCOMPARE(f.codes(), QStringList({"2MGwE", "2155K", "KI72", "hand"}));
}

void TestLinkList::searchFiltersAsYouType_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("status");
    QTest::newRow("nothing") << "" << QStringList({"KI72", "2MGwE", "hand", "2155K"}) << "4 Links";
    QTest::newRow("part of a link, other case")
        << "WWW.EXAMPLE" << QStringList({"2MGwE", "2155K"}) << "2 von 4 Links";
    QTest::newRow("as shown, with a blank")
        << "plan a.pdf" << QStringList({"2155K"}) << "1 von 4 Links";
    QTest::newRow("as stored") << "Plan%20A" << QStringList({"2155K"}) << "1 von 4 Links";
    QTest::newRow("a code") << "ki7" << QStringList({"KI72"}) << "1 von 4 Links";
    QTest::newRow("a whole short link")
        << "https://k.example.de/hand" << QStringList({"hand"}) << "1 von 4 Links";
    QTest::newRow("umlaut") << "straße" << QStringList({"KI72"}) << "1 von 4 Links";
    QTest::newRow("no match") << "gibtsnicht" << QStringList() << "0 von 4 Links";
}

void TestLinkList::searchFiltersAsYouType() {
    QFETCH(QString, search);
    QFETCH(QStringList, codes);
    QFETCH(QString, status);
    ListFixture f;
    QVERIFY(f.settle());
    auto* field = f.list->findChild<QLineEdit*>("edSuche");
    for (const QChar typed : search) {
        QTest::keyClick(field, typed.toLatin1() ? typed.toLatin1() : 'x');
    }
    field->setText(search); // the umlaut, whatever the keyboard layout
    QCOMPARE(f.codes(), codes);
    QCOMPARE(f.list->findChild<QLabel*>("lbLinksStatus")->text(), status);
}

void TestLinkList::newTargetLandsByteExact() {
    ListFixture f;
    QVERIFY(f.settle());
    QVERIFY(f.list->selectCode(QStringLiteral("KI72")));
    auto* target = f.list->findChild<QLineEdit*>("edZiel");
    QCOMPARE(target->text(), QStringLiteral("https://neu.example.de/Straße"));
    const QString newLink = QStringLiteral("https://www.example.de/\"Plan B\" $2");
    target->setText(newLink);
    f.press("btZielAendern");
    QVERIFY(f.settle());

    QVERIFY2(f.dialogs.shown.isEmpty(), qPrintable(f.dialogs.texts().join('|')));
    QCOMPARE(
        f.dialogs.asked,
        QStringList({"Ziel ändern: Das Ziel des Kurzlinks https://k.example.de/KI72 ändern?\r\r"
                     "bisher: https://neu.example.de/Straße\rneu: " +
                     newLink + " [&Ändern|Abbrechen]"}));
    QString expected = TableText;
    expected.replace("$conf['KI72'] = \"https://neu.example.de/Straße\";",
                     kurz::BuildTableLine(QStringLiteral("KI72"), newLink));
    QCOMPARE(f.remote(), expected.toLatin1());
    QVERIFY(f.rows().contains("KI72 https://www.example.de/\"Plan B\" $2 "
                              "https://k.example.de/KI72"));
}

void TestLinkList::deletionLandsByteExactAfterConfirmation() {
    const QByteArray utf8Table = "\xEF\xBB\xBF" + TableText.toUtf8();
    ListFixture f(utf8Table);
    QVERIFY(f.settle());
    QVERIFY(f.list->selectCode(QStringLiteral("2155K")));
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
    expected.replace("$conf['2155K'] = \"https://www.example.de/Plan%20A.pdf\";\n", "");
    QCOMPARE(f.remote(), expected);
    // Through the remote table's one routine: its lock is gone again, no temporary file stays.
    QCOMPARE(f.server.files(), QStringList({"config.php"}));
    QCOMPARE(f.codes(), QStringList({"KI72", "2MGwE", "hand"}));
}

void TestLinkList::publishBetweenLoadingAndDeletingIsKept() {
    ListFixture f;
    QVERIFY(f.settle());
    // Another kurz publishes while the list is open.
    QByteArray published = Table;
    published.replace("?>\n", "$conf['2MGwF'] = \"https://spaeter.example.de/\";\n?>\n");
    f.server.setFileContent(QStringLiteral("config.php"), published);

    QVERIFY(f.list->selectCode(QStringLiteral("hand")));
    f.press("btLoeschen");
    QVERIFY(f.settle());
    QVERIFY(f.dialogs.shown.isEmpty());
    QByteArray expected = published;
    expected.replace("$conf[\"hand\"] = 'https://hand.example.de/'; # von Hand\n", "");
    QCOMPARE(f.remote(), expected);
    QCOMPARE(f.codes(), QStringList({"2MGwF", "KI72", "2MGwE", "2155K"}));
}

void TestLinkList::entryChangedMeanwhileIsNotOverwritten() {
    ListFixture f;
    QVERIFY(f.settle());
    QByteArray changed = Table;
    changed.replace("https://www.example.de/anmeldung", "https://www.example.de/anmeldung2");
    f.server.setFileContent(QStringLiteral("config.php"), changed);

    QVERIFY(f.list->selectCode(QStringLiteral("2MGwE")));
    f.press("btLoeschen");
    QVERIFY(f.settle());
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(MessageType::Warning, MessageButton::Ok,
                                   "Der Kurzlink „2MGwE“ wurde inzwischen auf dem Server "
                                   "geändert oder gelöscht. Die Liste wird neu geladen."));
    QCOMPARE(f.remote(), changed);
    // Loaded again: the list shows the table as it is now.
    QCOMPARE(f.rows().at(1),
             QStringLiteral("2MGwE https://www.example.de/anmeldung2 https://k.example.de/2MGwE"));
}

void TestLinkList::refusedTargetSendsNothing() {
    ListFixture f;
    QVERIFY(f.settle());
    QVERIFY(f.list->selectCode(QStringLiteral("hand")));
    const QString broken = QStringLiteral("https://x.example.de/\x01");
    f.list->findChild<QLineEdit*>("edZiel")->setText(broken);
    f.server.clearCommands();
    f.press("btZielAendern");
    QVERIFY(!f.list->isBusy());
    QString refusal;
    try {
        kurz::CheckEntry(QStringLiteral("hand"), broken);
    } catch (const kurz::InvalidEntryError& refused) {
        refusal = refused.message();
    }
    QVERIFY(!refusal.isEmpty());
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(MessageType::Error, MessageButton::Ok, refusal));
    QVERIFY(f.dialogs.asked.isEmpty());
    QVERIFY(f.server.commands().isEmpty());
    QCOMPARE(f.remote(), Table);
}

void TestLinkList::csvExportHoldsEveryEntry() {
    ListFixture f;
    QVERIFY(f.settle());
    const QString path = f.folder.filePath(QStringLiteral("links.csv"));
    f.dialogs.saveFileAnswers = {path};
    f.list->findChild<QAction*>("acCsvRfc")->trigger();
    QVERIFY(f.dialogs.shown.isEmpty());
    QCOMPARE(f.dialogs.asked,
             QStringList({"Links als CSV exportieren [kurzlinks.csv; CSV-Datei (*.csv)]"}));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The window's list has the web space's statistics: the click columns, with no counts yet.
    const kurz::CsvColumns clicks{
        kurz::StatsCsvHeader(), [](const kurz::TableEntryLine& entry) {
            return kurz::StatsCsvFields({entry.code, 0, 0, {}}, QTimeZone::systemTimeZone());
        }};
    QCOMPARE(file.readAll(), kurz::LinksCsv(f.list->model().entries(), Base, clicks));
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
    QCOMPARE(model->rowCount(), 5);
    const QString never = QStringLiteral("Diesen Code leitet der Server nie weiter.");
    QStringList marked;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex code = model->index(row, kurz::LinkListModel::CodeColumn);
        const QModelIndex shortLink = model->index(row, kurz::LinkListModel::ShortLinkColumn);
        const bool warned = code.data(Qt::ToolTipRole).toString().startsWith(never);
        QCOMPARE(!code.data(Qt::DecorationRole).value<QIcon>().isNull(), warned);
        QCOMPARE(shortLink.data(Qt::ToolTipRole).toString().startsWith(never), warned);
        if (warned) {
            marked.append(code.data().toString());
        }
    }
    marked.sort();
    QCOMPARE(marked, QStringList({"../x", QString::fromUtf16(u"ab\u202Egnp.exe"), "index.php",
                                  "x</title>"}));
    QVERIFY(model->index(0, 0)
                .data(Qt::ToolTipRole)
                .toString()
                .contains(QStringLiteral("Erlaubt sind 1 bis 64 Zeichen")));

    QVERIFY(f.list->selectCode(QStringLiteral("../x")));
    f.press("btLinkQr");
    auto* qr = f.list->findChild<kurz::QrDialog*>();
    QVERIFY(qr);
    qr->savePng();
    QVERIFY(f.list->selectCode(QString::fromUtf16(u"ab\u202Egnp.exe")));
    qr->close();
    f.press("btLinkQr");
    qr = f.list->findChildren<kurz::QrDialog*>().last();
    qr->saveSvg();
    QCOMPARE(f.dialogs.asked,
             QStringList({"QR-Code als PNG speichern [QR-x.png; PNG-Bild (*.png)]",
                          "QR-Code als SVG speichern [QR-ab_gnp_exe.svg; SVG-Grafik (*.svg)]"}));
}

void TestLinkList::withoutSettingsNothingOpens() {
    WindowFixture f;
    emit f.child<kurz::ClickLabel>("Links")->clicked();
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(MessageType::Warning, MessageButton::Ok,
                                   "Bitte eine Konfiguration anlegen!\rAktion abgebrochen."));
    QVERIFY(!f.window->findChild<LinkListDialog*>());
}

void TestLinkList::failedLoadIsReported() {
    PyFtpServer server;
    TestWindow f{TestWindowOptions{}};
    f.saveSettings(server.user(), QStringLiteral("falsch"), server.host(), Base);
    emit f.child<kurz::ClickLabel>("Links")->clicked();
    auto* list = f.window->findChild<LinkListDialog*>();
    QVERIFY(list);
    QSignalSpy idle(list, &LinkListDialog::idle);
    QVERIFY(idle.wait(60000));
    QCOMPARE(f.dialogs.shown.size(), 1);
    QVERIFY2(f.dialogs.shown.first().text.startsWith(
                 "Beim Lesen der Link-Tabelle ist ein Fehler aufgetreten:\r\r"),
             qPrintable(f.dialogs.shown.first().text));
    QVERIFY(!f.dialogs.shown.first().text.contains(QStringLiteral("falsch")));
    QCOMPARE(list->model().rowCount(), 0);
}

// Over FTPES with a certificate kurz cannot vouch for, the list's worker puts the question to the
// window's thread before it logs in; "Vertrauen" loads the list, and the next list asks no more.
void TestLinkList::untrustedCertificateAskedOnTheWindowsThread() {
    ListFixture f(Table, PyFtpServer::Tls::SelfSigned);
    QVERIFY(f.server.isRunning());
    bool onWindowThread = false;
    f.dialogs.whenAsked = [&] {
        onWindowThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    };
    QVERIFY(f.settle());
    QCOMPARE(f.dialogs.asked.size(), 1);
    QVERIFY2(f.dialogs.asked.first().contains(QStringLiteral("[&Vertrauen|Abbrechen]")),
             qPrintable(f.dialogs.asked.first()));
    QVERIFY(onWindowThread);
    QVERIFY2(f.dialogs.shown.isEmpty(), qPrintable(f.dialogs.texts().join('|')));
    QCOMPARE(f.codes(), QStringList({"KI72", "2MGwE", "hand", "2155K"}));

    f.list->close();
    f.open();
    QVERIFY(f.settle());
    QCOMPARE(f.dialogs.asked.size(), 1);
    QCOMPARE(f.codes(), QStringList({"KI72", "2MGwE", "hand", "2155K"}));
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
    QCOMPARE(f.codes(), QStringList({"b2", "a1"}));
    auto* note = f.list->findChild<QLabel*>("lbNurLesen");
    QVERIFY(note);
    QVERIFY(note->isVisibleTo(f.list));
    QVERIFY2(note->text().startsWith("Nur zum Ansehen: Zeile 2 der Link-Tabelle versteht kurz "
                                     "nicht sicher so, wie PHP sie liest."),
             qPrintable(note->text()));
    QVERIFY(f.list->selectCode(QStringLiteral("a1")));
    QVERIFY(!f.list->findChild<QPushButton*>("btZielAendern")->isEnabled());
    QVERIFY(!f.list->findChild<QPushButton*>("btLoeschen")->isEnabled());
    QVERIFY(f.list->findChild<QPushButton*>("btLinkQr")->isEnabled());
    // Asked for all the same (a keyboard shortcut, a stale click): refused, nothing sent.
    f.list->findChild<QLineEdit*>("edZiel")->setText(QStringLiteral("https://c.example.de/"));
    f.list->changeTarget();
    QVERIFY(f.settle());
    QCOMPARE(f.remote(), table);
    QVERIFY(f.dialogs.texts().join('|').contains("Zeile 2 der Link-Tabelle"));
}

// "Erstellt": the time a code of kurz stands for; blank for a code kurz never makes.
void TestLinkList::createdColumnShowsTheTimeOfTimeCodes() {
    MemoryListFixture f;
    QVERIFY(f.settle());
    QCOMPARE(shownColumn(&f.list, kurz::LinkListModel::CodeColumn),
             QStringList({"KI72", "2MGwE", "hand", "2155K"}));
    // KI72, made by hand, happens to be written as a code of 2018.
    QCOMPARE(
        shownColumn(&f.list, kurz::LinkListModel::CreatedColumn),
        QStringList({"15.03.2018 14:30:20", "01.06.2025 08:15:40", "", "29.02.2024 12:00:00"}));
}

void TestLinkList::shownLink_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("blank") << "https://v.de/Vereinsheft%20Ausgabe%203.pdf"
                           << "https://v.de/Vereinsheft Ausgabe 3.pdf";
    QTest::newRow("umlauts, lower case hex") << "https://v.de/Gr%C3%BC%c3%9Fe"
                                             << "https://v.de/Grüße";
    QTest::newRow("four-byte character") << "https://v.de/%F0%9F%98%80"
                                         << "https://v.de/😀";
    QTest::newRow("quote, dollar, percent") << "https://v.de/%22a%22%24%25"
                                            << "https://v.de/\"a\"$%";
    QTest::newRow("no UTF-8 stays") << "https://v.de/%FCber%C3"
                                    << "https://v.de/%FCber%C3";
    QTest::newRow("control stays") << "https://v.de/a%0Ab%00"
                                   << "https://v.de/a%0Ab%00";
    QTest::newRow("bidi override stays") << "https://v.de/%E2%80%AEfdp.exe"
                                         << "https://v.de/%E2%80%AEfdp.exe";
    QTest::newRow("no-break space stays") << "https://v.de/a%C2%A0b"
                                          << "https://v.de/a%C2%A0b";
    QTest::newRow("half an escape") << "https://v.de/100%"
                                    << "https://v.de/100%";
    QTest::newRow("not hex") << "https://v.de/%zz%2"
                             << "https://v.de/%zz%2";
    QTest::newRow("signs are no hex") << "https://v.de/%+1%-1"
                                      << "https://v.de/%+1%-1";
}

void TestLinkList::shownLink() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(kurz::LinkListModel::shownLink(stored), shown);
}

// In the list: Ctrl+C copies the short link, Enter and F2 start a new target, Del deletes after
// asking. In the search field, Ctrl+C and Del keep their meaning, and Enter goes to the list.
void TestLinkList::keysInTheList() {
    MemoryListFixture f;
    QVERIFY(f.settle());
    QVERIFY(QTest::qWaitForWindowActive(&f.list));
    auto* search = f.list.findChild<QLineEdit*>("edSuche");
    auto* target = f.list.findChild<QLineEdit*>("edZiel");
    search->setFocus();
    QTest::keyClicks(search, "hand");
    QTest::keyClick(search, Qt::Key_Return);
    QVERIFY(f.view()->hasFocus());
    QCOMPARE(f.selectedCode(), QStringLiteral("hand"));
    QVERIFY(f.dialogs.asked.isEmpty());

    QTest::keyClick(f.view(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(f.clipboard.text, QStringLiteral("https://k.example.de/hand"));
    QCOMPARE(f.note(), QStringLiteral("Kurzlink https://k.example.de/hand in die Zwischenablage "
                                      "kopiert."));

    for (const Qt::Key key : {Qt::Key_F2, Qt::Key_Return, Qt::Key_Enter}) {
        f.view()->setFocus();
        target->clear();
        QTest::keyClick(f.view(), key);
        QVERIFY2(target->hasFocus(), qPrintable(QString::number(key)));
        QCOMPARE(target->text(), QStringLiteral("https://hand.example.de/"));
        QCOMPARE(target->selectedText(), target->text());
    }
    QVERIFY(f.dialogs.asked.isEmpty());

    f.dialogs.questionAnswer = false;
    f.view()->setFocus();
    QTest::keyClick(f.view(), Qt::Key_Delete);
    QCOMPARE(f.dialogs.asked,
             QStringList({"Kurzlink löschen: Den Kurzlink https://k.example.de/hand löschen?\r\r"
                          "Ziel: https://hand.example.de/ [&Löschen|Abbrechen]"}));
    QCOMPARE(f.bytes, Table);

    // The edit fields keep their keys.
    f.clipboard.text.clear();
    search->setFocus();
    search->selectAll();
    QTest::keyClick(search, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(f.clipboard.text, QString());
    QTest::keyClick(search, Qt::Key_Delete);
    QCOMPARE(search->text(), QString());
    QCOMPARE(f.dialogs.asked.size(), 1);
}

void TestLinkList::escapeClosesTheList() {
    ListFixture f;
    QVERIFY(f.settle());
    QPointer<LinkListDialog> list = f.list;
    QVERIFY(list->isVisible());
    QTest::keyClick(list->findChild<QTableView*>("tvLinks"), Qt::Key_Escape);
    QVERIFY(list.isNull() || !list->isVisible());
}

// The context menu of the list: each entry does what its button or key does.
void TestLinkList::contextMenuActions() {
    MemoryListFixture f;
    QVERIFY(f.settle());
    QCOMPARE(f.view()->contextMenuPolicy(), Qt::ActionsContextMenu);
    QStringList texts;
    for (const QAction* action : f.view()->actions()) {
        texts.append(action->text());
    }
    QCOMPARE(texts, QStringList({"Kurzlink &kopieren", "Ziel im &Browser öffnen", "&QR-Code",
                                 "Ziel ä&ndern", "&Löschen"}));
    // Nothing selected: nothing to act on.
    for (const QAction* action : f.view()->actions()) {
        QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
    }

    QVERIFY(f.list.selectCode(QStringLiteral("2155K")));
    f.action("acKopieren")->trigger();
    QCOMPARE(f.clipboard.text, QStringLiteral("https://k.example.de/2155K"));
    f.action("acBrowser")->trigger();
    QCOMPARE(f.shell.opened, QStringList({"https://www.example.de/Plan%20A.pdf"}));
    f.action("acQr")->trigger();
    auto* qr = f.list.findChild<kurz::QrDialog*>();
    QVERIFY(qr);
    QVERIFY(qr->isVisible());
    qr->close();
    f.action("acZielAendern")->trigger();
    QCOMPARE(f.list.findChild<QLineEdit*>("edZiel")->selectedText(),
             QStringLiteral("https://www.example.de/Plan%20A.pdf"));
    f.action("acLoeschen")->trigger();
    QVERIFY(f.settle());
    QVERIFY(f.dialogs.shown.isEmpty());
    QVERIFY(!f.bytes.contains("2155K"));
    QCOMPARE(f.note(), QStringLiteral("https://k.example.de/2155K gelöscht."));
}

void TestLinkList::doubleClickCopiesTheShortLink() {
    MemoryListFixture f;
    QVERIFY(f.settle());
    QVERIFY(QTest::qWaitForWindowExposed(&f.list));
    const QModelIndex index = f.view()->model()->index(1, kurz::LinkListModel::LinkColumn);
    const QPoint at = f.view()->visualRect(index).center();
    QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(f.view()->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(f.clipboard.text, QStringLiteral("https://k.example.de/2MGwE"));
    QCOMPARE(f.note(), QStringLiteral("Kurzlink https://k.example.de/2MGwE in die Zwischenablage "
                                      "kopiert."));
    QVERIFY(f.dialogs.asked.isEmpty());
}

// After a new target: said in the list, the entry stays selected, the target field is empty.
void TestLinkList::afterChangeTheListSaysWhatHappened() {
    MemoryListFixture f;
    QVERIFY(f.settle());
    QVERIFY(f.list.selectCode(QStringLiteral("2MGwE")));
    auto* target = f.list.findChild<QLineEdit*>("edZiel");
    target->setText(QStringLiteral("https://www.example.de/Vereinsheft Ausgabe 3.pdf"));
    f.list.findChild<QPushButton*>("btZielAendern")->click();
    QVERIFY(f.settle());
    QVERIFY(f.dialogs.shown.isEmpty());
    QVERIFY(f.bytes.contains("Vereinsheft%20Ausgabe%203.pdf"));
    QCOMPARE(f.note(), QStringLiteral("Ziel von https://k.example.de/2MGwE geändert."));
    QCOMPARE(f.selectedCode(), QStringLiteral("2MGwE"));
    QCOMPARE(target->text(), QString());
    QVERIFY(f.list.findChild<QLabel*>("lbLinksStatus")->text() == QStringLiteral("4 Links"));
    QVERIFY(shownRows(&f.list).contains("2MGwE https://www.example.de/Vereinsheft Ausgabe 3.pdf "
                                        "https://k.example.de/2MGwE"));
}

// After a deletion the next row shown is selected, at the end the one before.
void TestLinkList::deletionMovesTheSelection() {
    MemoryListFixture f;
    QVERIFY(f.settle());
    auto* target = f.list.findChild<QLineEdit*>("edZiel");
    const auto remove = [&f](const QString& code) {
        if (!f.list.selectCode(code)) {
            return false;
        }
        f.list.deleteEntry();
        return f.settle();
    };
    QVERIFY(remove(QStringLiteral("2MGwE")));
    QCOMPARE(f.note(), QStringLiteral("https://k.example.de/2MGwE gelöscht."));
    QCOMPARE(f.selectedCode(), QStringLiteral("hand"));
    QCOMPARE(target->text(), QString());
    QVERIFY(remove(QStringLiteral("2155K")));
    QCOMPARE(f.selectedCode(), QStringLiteral("hand"));
    QVERIFY(remove(QStringLiteral("hand")));
    QCOMPARE(f.selectedCode(), QStringLiteral("KI72"));
    QCOMPARE(f.list.findChild<QLabel*>("lbLinksStatus")->text(), QStringLiteral("1 Link"));
    QVERIFY(remove(QStringLiteral("KI72")));
    QCOMPARE(f.selectedCode(), QString());
    QCOMPARE(f.list.findChild<QLabel*>("lbLinksStatus")->text(), QStringLiteral("0 Links"));
    QVERIFY(f.dialogs.shown.isEmpty());
}

// Every button of the list has its own mnemonic letter; Enter in the target field means
// "Ziel ändern".
void TestLinkList::buttonsHaveDistinctMnemonicsAndADefault() {
    MemoryListFixture f;
    QVERIFY(f.settle());
    QStringList letters;
    for (const QPushButton* button : f.list.findChildren<QPushButton*>()) {
        const qsizetype amp = button->text().indexOf(QLatin1Char('&'));
        QVERIFY2(amp >= 0 && amp + 1 < button->text().size(), qPrintable(button->text()));
        const QString letter = button->text().mid(amp + 1, 1).toLower();
        QVERIFY2(!letters.contains(letter), qPrintable(button->text()));
        letters.append(letter);
        QCOMPARE(button->isDefault(), button->objectName() == QStringLiteral("btZielAendern"));
    }
    QCOMPARE(letters.size(), 10);
    QVERIFY(f.list.selectCode(QStringLiteral("hand")));
    QVERIFY(QTest::qWaitForWindowActive(&f.list));
    auto* target = f.list.findChild<QLineEdit*>("edZiel");
    target->setFocus();
    target->setText(QStringLiteral("https://neu.example.de/"));
    f.dialogs.questionAnswer = false;
    QTest::keyClick(target, Qt::Key_Return);
    QCOMPARE(f.dialogs.asked.size(), 1);
    QVERIFY(f.dialogs.asked.first().startsWith(QStringLiteral("Ziel ändern: ")));
}

void TestLinkList::csvFormsReadBackByPython_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("bom");
    QTest::newRow("spreadsheet") << "acCsvTabelle" << ';' << "CSV für Tabellenkalkulation (*.csv)"
                                 << true;
    QTest::newRow("RFC 4180") << "acCsvRfc" << ',' << "CSV-Datei (*.csv)" << false;
}

// Both CSV forms hold every entry, field by field, with separators, quotes and umlauts inside
// fields, as Python's csv module reads them; the list says how many went where.
void TestLinkList::csvFormsReadBackByPython() {
    QFETCH(QString, action);
    QFETCH(char, separator);
    QFETCH(QString, filter);
    QFETCH(bool, bom);
    const QByteArray table = "\xEF\xBB\xBF<?php\n"
                             "$conf['2155K'] = \"https://v.de/Frühjahr;Herbst,Winter\";\n"
                             "$conf['hand'] = \"https://v.de/=1+2\";\n"
                             "$conf['2MGwE'] = \"https://v.de/%22Plan%22\";\n"
                             "?>\n";
    MemoryListFixture f(table);
    QVERIFY(f.settle());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("links.csv"));
    f.dialogs.saveFileAnswers = {path};
    f.list.findChild<QAction*>(action)->trigger();
    QCOMPARE(f.dialogs.asked,
             QStringList({"Links als CSV exportieren [kurzlinks.csv; " + filter + "]"}));
    QCOMPARE(f.note(), QStringLiteral("3 Links gespeichert in ") + path + QLatin1Char('.'));
    QString error;
    const QList<QStringList> rows = PythonCsvRows(path, separator, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QList<QStringList> expected;
    if (bom) {
        expected.append({QStringLiteral("<BOM>")});
    }
    expected.append({"Code", "Link", "Kurzlink"});
    expected.append({"2155K", "https://v.de/Frühjahr;Herbst,Winter", Base + "2155K"});
    expected.append({"hand", "https://v.de/=1+2", Base + "hand"});
    expected.append({"2MGwE", "https://v.de/%22Plan%22", Base + "2MGwE"});
    QCOMPARE(rows, expected);
}

// The count says "1 Link" for one, and so does the export.
void TestLinkList::oneLinkIsOneLink() {
    MemoryListFixture f("<?php\n$conf['hand'] = \"https://hand.example.de/\";\n?>\n");
    QVERIFY(f.settle());
    QCOMPARE(f.list.findChild<QLabel*>("lbLinksStatus")->text(), QStringLiteral("1 Link"));
    f.list.findChild<QLineEdit*>("edSuche")->setText(QStringLiteral("nichts"));
    QCOMPARE(f.list.findChild<QLabel*>("lbLinksStatus")->text(), QStringLiteral("0 von 1 Link"));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("links.csv"));
    f.dialogs.saveFileAnswers = {path};
    f.action("acCsvRfc")->trigger();
    QCOMPARE(f.note(), QStringLiteral("1 Link gespeichert in ") + path + QLatin1Char('.'));
}

// A deletion from the list keeps the table as it was before in the web space's history.
void TestLinkList::deletionKeptInHistory() {
    ListFixture f;
    QVERIFY(f.settle());
    QVERIFY(f.list->selectCode(QStringLiteral("2155K")));
    f.press("btLoeschen");
    QVERIFY(f.settle());
    const kurz::TableHistory history(f.iniPath(),
                                     kurz::WebSpaceKey(f.server.user(), f.server.host(), QString(),
                                                       QStringLiteral("config.php")));
    const std::vector<kurz::HistoryVersion> versions = history.versions();
    QCOMPARE(versions.size(), 1u);
    QCOMPARE(kurz::DescribeChange(versions.front().change), QStringLiteral("2155K gelöscht"));
    kurz::TextLineList kept;
    kept.loadFromBytes(history.tableOf(versions.front()));
    kurz::TextLineList before;
    before.setText(TableText);
    QCOMPARE(kept.lines(), before.lines());
}

// "Rückgängig" after a deletion or a new target made in the list puts back exactly that entry
// through the usual change; when the code is no longer what that change left, nothing is sent and
// the refusal is shown as any change meanwhile.
void TestLinkList::undoLastChange_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("newTarget"); // empty: the entry is deleted
    QTest::addColumn<QString>("meanwhile"); // what another kurz assigns to code after the change
    QTest::addColumn<QString>("refusal");

    QTest::newRow("after deletion") << "2155K" << QString() << QString() << QString();
    QTest::newRow("after new target") << "KI72"
                                      << "https://anders.example.de/" << QString() << QString();
    QTest::newRow("deleted code given again")
        << "2155K" << QString() << "https://fremd.example.de/"
        << "Rückgängig ist nicht möglich: Der Kurzlink „2155K“ ist inzwischen wieder vergeben. "
           "Nichts wurde hochgeladen.";
    QTest::newRow("target changed again")
        << "KI72"
        << "https://anders.example.de/"
        << "https://fremd.example.de/"
        << "Rückgängig ist nicht möglich: Der Kurzlink „KI72“ wurde seitdem auf dem Server "
           "geändert oder gelöscht. Nichts wurde hochgeladen.";
}

void TestLinkList::undoLastChange() {
    QFETCH(QString, code);
    QFETCH(QString, newTarget);
    QFETCH(QString, meanwhile);
    QFETCH(QString, refusal);
    ListFixture f;
    QVERIFY(f.settle());
    const QStringList before = f.remoteEntries();
    QVERIFY(!f.button("btRueckgaengig")->isEnabled());
    QVERIFY(newTarget.isEmpty() ? f.remove(code) : f.retarget(code, newTarget));
    QVERIFY(f.dialogs.shown.isEmpty());
    QVERIFY(f.button("btRueckgaengig")->isEnabled());
    if (!meanwhile.isEmpty()) {
        f.assignMeanwhile(code, meanwhile);
    }
    const QByteArray beforeUndo = f.remote();

    f.press("btRueckgaengig");
    QVERIFY(f.settle());
    if (refusal.isEmpty()) {
        QVERIFY2(f.dialogs.shown.isEmpty(), qPrintable(f.dialogs.texts().join('|')));
        QCOMPARE(f.remoteEntries(), before);
        QCOMPARE(f.note(), QStringLiteral("„%1“ rückgängig gemacht.")
                               .arg(newTarget.isEmpty() ? code + " gelöscht"
                                                        : "Ziel von " + code + " geändert"));
        QVERIFY(f.list->selectCode(code));
    } else {
        QCOMPARE(f.dialogs.single(),
                 RecordingDialogs::box(MessageType::Warning, MessageButton::Ok, refusal));
        QCOMPARE(f.remote(), beforeUndo);
        // Loaded again: the list shows what the other kurz assigned.
        QVERIFY(f.rows().contains(code + ' ' + meanwhile + ' ' + Base + code));
    }
    // Through the remote table's one routine: no lock or temporary file stays.
    QCOMPARE(f.server.files(), QStringList({"config.php"}));
    QVERIFY(!f.button("btRueckgaengig")->isEnabled());
}

// "Rückgängig" means a change made in this list, not whatever the history kept last: a list
// opened after a change offers nothing, and a change that failed leaves the one before.
void TestLinkList::undoOnlyForChangesOfThisList() {
    ListFixture f;
    QVERIFY(f.settle());
    QVERIFY(f.remove(QStringLiteral("hand")));
    QCOMPARE(f.history().versions().size(), 1u);
    f.open();
    QVERIFY(f.settle());
    QVERIFY(f.button("btRueckgaengig")->isVisible());
    QVERIFY(!f.button("btRueckgaengig")->isEnabled());

    QVERIFY(f.remove(QStringLiteral("2155K")));
    // Entry changed meanwhile: this deletion is refused and kept nowhere.
    QByteArray changed = f.remote();
    changed.replace("https://www.example.de/anmeldung", "https://www.example.de/anmeldung2");
    f.server.setFileContent(QStringLiteral("config.php"), changed);
    QVERIFY(f.remove(QStringLiteral("2MGwE")));
    QCOMPARE(f.dialogs.shown.size(), 1);
    f.dialogs.shown.clear();
    QCOMPARE(f.history().versions().size(), 2u);
    QVERIFY(f.button("btRueckgaengig")->isEnabled());
    f.press("btRueckgaengig");
    QVERIFY(f.settle());
    QVERIFY(f.dialogs.shown.isEmpty());
    QCOMPARE(f.remoteLink(QStringLiteral("2155K")),
             std::optional<QString>(QStringLiteral("https://www.example.de/Plan%20A.pdf")));
    QCOMPARE(f.remoteLink(QStringLiteral("hand")), std::nullopt);
}

// "Gelöschte Links …" lists what the history knows and the table no longer holds, with its last
// target as the list shows targets and the time of the deletion; "Wiederherstellen" adds it back
// through the usual change, refused when the code is taken meanwhile.
void TestLinkList::restoreDeletedLink_data() {
    QTest::addColumn<QString>("meanwhile"); // what another kurz assigns to 2155K after deletion
    QTest::addColumn<QString>("refusal");

    QTest::newRow("restored") << QString() << QString();
    QTest::newRow("code taken meanwhile")
        << "https://fremd.example.de/"
        << "Wiederherstellen ist nicht möglich: Der Kurzlink „2155K“ ist inzwischen wieder "
           "vergeben. Nichts wurde hochgeladen.";
}

void TestLinkList::restoreDeletedLink() {
    QFETCH(QString, meanwhile);
    QFETCH(QString, refusal);
    ListFixture f;
    QVERIFY(f.settle());
    QVERIFY(f.retarget(QStringLiteral("KI72"), QStringLiteral("https://anders.example.de/")));
    QVERIFY(f.remove(QStringLiteral("2155K")));
    QVERIFY(f.remove(QStringLiteral("KI72")));
    const std::vector<kurz::HistoryVersion> versions = f.history().versions();
    QCOMPARE(versions.size(), 3u);
    if (!meanwhile.isEmpty()) {
        f.assignMeanwhile(QStringLiteral("2155K"), meanwhile);
    }
    const QByteArray beforeRestore = f.remote();

    f.press("btGeloeschteLinks");
    kurz::DeletedLinksDialog* dialog = f.deletedDialog();
    QVERIFY(dialog);
    auto* tree = dialog->findChild<QTreeWidget*>();
    QStringList rows;
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = tree->topLevelItem(row);
        rows.append(item->text(0) + ' ' + item->text(1) + ' ' + item->text(2));
    }
    const auto shownTime = [&](std::size_t version) {
        return versions[version].time.toLocalTime().toString("dd.MM.yyyy HH:mm:ss");
    };
    // The last deleted first; KI72 with the target it had when it was deleted.
    QCOMPARE(rows, QStringList({"KI72 https://anders.example.de/ " + shownTime(2),
                                "2155K https://www.example.de/Plan A.pdf " + shownTime(1)}));
    QVERIFY(dialog->windowTitle().contains("Gelöschte Links"));
    tree->setCurrentItem(tree->topLevelItem(1));
    dialog->findChild<QPushButton*>("btWiederherstellen")->click();
    QVERIFY(!dialog->isVisible());
    QVERIFY(f.settle());

    if (refusal.isEmpty()) {
        QVERIFY2(f.dialogs.shown.isEmpty(), qPrintable(f.dialogs.texts().join('|')));
        QCOMPARE(f.remoteLink(QStringLiteral("2155K")),
                 std::optional<QString>(QStringLiteral("https://www.example.de/Plan%20A.pdf")));
        QCOMPARE(f.note(), QStringLiteral("https://k.example.de/2155K wiederhergestellt."));
        QCOMPARE(f.list->findChild<QTableView*>("tvLinks")
                     ->selectionModel()
                     ->selectedRows()
                     .value(0)
                     .data()
                     .toString(),
                 QStringLiteral("2155K"));
        // The restore is a change of this list like any other: it can be undone.
        f.press("btRueckgaengig");
        QVERIFY(f.settle());
        QVERIFY(f.dialogs.shown.isEmpty());
        QCOMPARE(f.remote(), beforeRestore);
    } else {
        QCOMPARE(f.dialogs.single(),
                 RecordingDialogs::box(MessageType::Warning, MessageButton::Ok, refusal));
        QCOMPARE(f.remote(), beforeRestore);
    }
    QCOMPARE(f.server.files(), QStringList({"config.php"}));
}

// Before anything was deleted, the dialog says that there is nothing to restore.
void TestLinkList::deletedLinksWithoutAny() {
    ListFixture f;
    QVERIFY(f.settle());
    QVERIFY(f.button("btGeloeschteLinks")->isEnabled());
    f.press("btGeloeschteLinks");
    kurz::DeletedLinksDialog* dialog = f.deletedDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QTreeWidget*>()->topLevelItemCount(), 0);
    QVERIFY(dialog->findChild<QLabel*>("lbKeineGeloeschten")->isVisible());
    QCOMPARE(dialog->findChild<QLabel*>("lbKeineGeloeschten")->text(),
             QStringLiteral("Im Verlauf gibt es keine gelöschten Links."));
    QVERIFY(!dialog->findChild<QPushButton*>("btWiederherstellen")->isEnabled());
}

// Both buttons by their mnemonics; in the dialog the list has the focus, Tab reaches its buttons
// and Enter in the list restores the selected link.
void TestLinkList::historyButtonsByKeyboard() {
    ListFixture f;
    QVERIFY(f.settle());
    QVERIFY(f.remove(QStringLiteral("2155K")));
    const QByteArray afterDeletion = f.remote();

    kurz::DeletedLinksDialog* dialog = f.openDeletedByKeyboard();
    QVERIFY(dialog);
    auto* tree = dialog->findChild<QTreeWidget*>();
    QCOMPARE(QApplication::focusWidget(), tree);
    QTest::keyClick(tree, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog->findChild<QPushButton*>("btWiederherstellen"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog->findChild<QPushButton*>("btGeloeschtClose"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), tree);
    QTest::keyClick(tree, Qt::Key_Return);
    QVERIFY(f.settle());
    QVERIFY(f.dialogs.shown.isEmpty());
    QCOMPARE(f.remoteLink(QStringLiteral("2155K")),
             std::optional<QString>(QStringLiteral("https://www.example.de/Plan%20A.pdf")));

    QVERIFY(f.pressByMnemonic(Qt::Key_R, "btRueckgaengig"));
    QVERIFY(f.settle());
    QVERIFY(f.dialogs.shown.isEmpty());
    QCOMPARE(f.remote(), afterDeletion);
}

// Each way to close the deleted links by keyboard closes them without a change: Enter on
// "Schließen" presses that button, not the default one.
void TestLinkList::deletedLinksClosedByKeyboard_data() {
    QTest::addColumn<int>("tabs"); // from the list
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    QTest::newRow("Esc in the list") << 0 << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Esc on a button") << 1 << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Enter on Schließen") << 2 << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("space on Schließen") << 2 << int(Qt::Key_Space) << int(Qt::NoModifier);
    QTest::newRow("Alt+S") << 0 << int(Qt::Key_S) << int(Qt::AltModifier);
}

void TestLinkList::deletedLinksClosedByKeyboard() {
    QFETCH(int, tabs);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    ListFixture f;
    QVERIFY(f.settle());
    QVERIFY(f.remove(QStringLiteral("2155K")));
    const QByteArray afterDeletion = f.remote();
    QPointer<kurz::DeletedLinksDialog> dialog = f.openDeletedByKeyboard();
    QVERIFY(dialog);
    for (int tab = 0; tab < tabs; ++tab) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QSignalSpy finished(dialog.data(), &QDialog::finished);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(!finished.isEmpty() || finished.wait(10000));
    QVERIFY(dialog.isNull() || !dialog->isVisible());
    QVERIFY(!f.list->isBusy());
    QCOMPARE(f.remote(), afterDeletion);
    QVERIFY(f.dialogs.shown.isEmpty());
}

// The list from the window counts the clicks of its web space: the store beside kurz.ini is not
// made by opening the list, and "Statistik aktualisieren" reads the month log from the server.
void TestLinkList::clickCountsOfTheWebSpace() {
    ListFixture f;
    QVERIFY(f.settle());
    auto* view = f.list->findChild<QTableView*>("tvLinks");
    QVERIFY(!view->isColumnHidden(kurz::LinkListModel::ClicksColumn));
    const QStringList stores = {QStringLiteral("kurz-stats-*")};
    QVERIFY(QDir(f.folder.path()).entryList(stores, QDir::Files).isEmpty());

    QVERIFY(QDir(f.server.webDir()).mkpath(QStringLiteral("config.php.stats")));
    f.server.setFileContent(QStringLiteral("config.php.stats/2026-12.log"),
                            "2026-12-01T10\tKI72\tp\t\n2026-12-01T11\tKI72\tr\t\n");
    f.press("btStatistikAktualisieren");
    QVERIFY(f.settle());
    QVERIFY2(f.dialogs.shown.isEmpty(), qPrintable(f.dialogs.texts().join(" | ")));
    QCOMPARE(f.note(),
             QStringLiteral("Statistik aktualisiert: 1 neuer Klick (dazu 1 von Robotern)."));
    QCOMPARE(QDir(f.folder.path()).entryList(stores, QDir::Files).size(), 1);
    QVERIFY(f.list->selectCode(QStringLiteral("KI72")));
    const QModelIndex selected = view->selectionModel()->selectedRows().first();
    QCOMPARE(selected.siblingAtColumn(kurz::LinkListModel::ClicksColumn).data().toString(),
             QStringLiteral("1"));
}

QTEST_MAIN(TestLinkList)
#include "tst_linklist.moc"
