// The click counts in the link list: the columns over a real statistics store in a temporary
// folder (shown, sorted, their tooltip), "Statistik aktualisieren" on the list's worker against
// the in-memory web space (the columns and the note after it, a failure, a cancel that keeps the
// store), "Statistik …" for the selected link or all, and the CSV export with the click columns,
// read back by Python's csv module. Local time is Europe/Berlin (set by the test's own main).
#include "FakeWebSpace.h"
#include "LinkListDialog.h"
#include "LinkListModel.h"
#include "PythonCsv.h"
#include "RecordingClipboard.h"
#include "RecordingDialogs.h"
#include "RecordingShell.h"
#include "RemoteLinkTable.h"
#include "StatsRefresh.h"
#include "StatsStore.h"
#include "StatsTally.h"
#include "WebSpace.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <ctime>

using kurz::CodeTotals;
using kurz::LinkListDialog;
using kurz::LinkListModel;
using kurz::MessageButton;
using kurz::MessageType;
using kurz::StatsStore;
using namespace kurz::test;

namespace {

const QString Base = QStringLiteral("https://k.example.de/");
const QByteArray Table("<?php\r\n"
                       "$conf['alt'] = \"https://alt.example.de/\";\r\n"
                       "$conf['neu'] = \"https://neu.example.de/\";\r\n"
                       "$conf['mehr'] = \"https://mehr.example.de/\";\r\n"
                       "?>\r\n");
const QString Log = QStringLiteral("config.php.stats/2026-12.log");

// count log lines of code at hour (UTC, "2026-12-16T13"), by people ("p") or robots ("r").
QByteArray clicks(int count, const char* code, const char* hour, const char* who = "p") {
    QByteArray lines;
    for (int i = 0; i < count; ++i) {
        lines += QByteArray(hour) + '\t' + code + '\t' + who + "\t\n";
    }
    return lines;
}

kurz::Login spaceLogin() {
    kurz::Login login;
    login.username = QStringLiteral("webuser");
    login.password = QStringLiteral("geheim");
    login.host.host = QStringLiteral("ftp.example.de");
    login.host.folder = QStringLiteral("k/");
    return login;
}

// The list over the in-memory web space, with the statistics store of its web space in a
// temporary folder beside a kurz.ini (which need not exist) and the view recorded.
class StatsListFixture {
  public:
    explicit StatsListFixture(bool withStats = true) {
        web.setTable(Table);
        dialogs.questionAnswer = true;
        list = std::make_unique<LinkListDialog>(services(withStats));
        list->show();
        list->activateWindow();
    }

    kurz::LinkListServices services(bool withStats) {
        kurz::WebSpaceServices space;
        space.makeRemote = [this](const kurz::Login& login, kurz::RemoteHooks hooks) {
            return web.open(login, std::move(hooks));
        };
        kurz::LinkTableSetup setup;
        setup.login = spaceLogin();
        setup.tableName = QStringLiteral("config.php");
        setup.checkRedirect = false;
        kurz::LinkListServices services{dialogs, clipboard, Base,
                                        kurz::RemoteLinkTableOpener(space, setup, {}), &shell};
        if (!withStats) {
            return services;
        }
        services.statsFile = storePath();
        services.readTotals = kurz::StoredTotals;
        services.refreshStats = [space, ini = iniPath()](auto result) {
            return kurz::StatsRefreshJob(space, ini, spaceLogin(), std::move(result));
        };
        services.askTrust = [this](const kurz::TrustQuestion& question) {
            const bool onListsThread = QThread::currentThread() == list->thread();
            trustAsked.append(question.trustKey +
                              (onListsThread ? QString() : QStringLiteral(" (elsewhere)")));
            return trustAnswer;
        };
        services.showStats = [this](QWidget* parent, const QString& path,
                                    const std::optional<QString>& code) {
            viewOpened.append(code.value_or(QStringLiteral("<alle>")));
            QCOMPARE(parent, list.get());
            QCOMPARE(path, storePath());
            if (whileViewOpen) {
                whileViewOpen();
            }
            // A modal window that takes the keyboard, as the view does, closed by the user.
            QDialog view(parent);
            auto* field = new QLineEdit(&view);
            QTimer::singleShot(0, &view, [&view, field] {
                QApplication::setActiveWindow(&view);
                field->setFocus();
                view.accept();
            });
            view.exec();
            // As a window manager gives the list back its activation.
            QApplication::setActiveWindow(parent);
        };
        return services;
    }

    QString iniPath() const { return dir.filePath(QStringLiteral("kurz.ini")); }
    QString storePath() const { return kurz::StatsFileOf(iniPath(), spaceLogin()); }
    // Adds the clicks of lines to the store, as a refresh would.
    void count(const QByteArray& lines) const {
        StatsStore store(storePath());
        kurz::StatsTally tally;
        tally.addLines(std::string_view(lines.constData(), std::size_t(lines.size())));
        store.beginUpdate();
        store.commitUpdate(tally, {});
    }
    bool settle() const {
        QSignalSpy idle(list.get(), &LinkListDialog::idle);
        return !list->isBusy() || idle.wait(10000);
    }
    // The list loaded again after lines were counted into the store.
    bool reloadWith(const QByteArray& lines) const {
        if (!settle()) {
            return false;
        }
        count(lines);
        list->reload();
        return settle();
    }
    QTableView* view() const { return list->findChild<QTableView*>("tvLinks"); }
    QPushButton* button(const char* name) const {
        return list->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QString note() const { return list->findChild<QLabel*>("lbLinksMeldung")->text(); }
    // The cells of column, top to bottom, as shown ("code: cell").
    QStringList column(int column, int role = Qt::DisplayRole) const {
        QStringList cells;
        const QAbstractItemModel* model = view()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            cells.append(model->index(row, LinkListModel::CodeColumn).data().toString() +
                         QStringLiteral(": ") + model->index(row, column).data(role).toString());
        }
        return cells;
    }
    QString selectedCode() const {
        const QModelIndexList rows = view()->selectionModel()->selectedRows();
        return rows.isEmpty() ? QString() : rows.first().data().toString();
    }
    // Alt+key where the focus is, and waits until it has clicked the button.
    bool pressByMnemonic(Qt::Key key, const char* name) const {
        QSignalSpy clicked(button(name), &QPushButton::clicked);
        QApplication::setActiveWindow(list.get());
        if (!QTest::qWaitForWindowActive(list.get())) {
            return false;
        }
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        return !clicked.isEmpty() || clicked.wait(10000);
    }
    bool storeExists() const { return QFileInfo::exists(storePath()); }

    QTemporaryDir dir;
    FakeWebSpace web;
    RecordingDialogs dialogs;
    RecordingClipboard clipboard;
    RecordingShell shell;
    QStringList trustAsked;
    bool trustAnswer = true;
    QStringList viewOpened;
    std::function<void()> whileViewOpen;
    std::unique_ptr<LinkListDialog> list;
};

} // namespace

class TestLinkListStats : public QObject {
    Q_OBJECT

  private slots:
    void columnsShowTheStoredClicks();
    void columnsSortByNumberAndTime();
    void withoutStoreFileNothingIsMade();
    void withoutStatisticsNothingIsOffered();
    void refreshShowsWhatCameIn_data();
    void refreshShowsWhatCameIn();
    void refreshByKeyboardKeepsFocusAndSelection_data();
    void refreshByKeyboardKeepsFocusAndSelection();
    void failedRefreshIsReported();
    void refreshAsksTrustOnTheListsThread();
    void closingMidRefreshKeepsTheStore();
    void statsViewForSelectionOrAll();
    void statisticsButtonsByTab();
    void csvExportCarriesTheClicks_data();
    void csvExportCarriesTheClicks();
};

// Counts by people with the thousands separator, the robots' calls in the tooltip, the last
// click by a person as local time; a code without counts shows 0 and no time; counts of a code
// no longer in the table show nowhere.
void TestLinkListStats::columnsShowTheStoredClicks() {
    StatsListFixture f;
    QVERIFY(f.reloadWith(clicks(1203, "alt", "2026-12-02T09") + clicks(1, "alt", "2026-12-16T13") +
                         clicks(37, "alt", "2026-12-16T15", "r") +
                         clicks(1, "neu", "2026-06-30T22", "r") +
                         clicks(5, "weg", "2026-12-01T10")));
    QVERIFY(f.dialogs.shown.isEmpty());
    QVERIFY(!f.view()->isColumnHidden(LinkListModel::ClicksColumn));
    QVERIFY(!f.view()->isColumnHidden(LinkListModel::LastClickColumn));
    const QAbstractItemModel* model = f.view()->model();
    QCOMPARE(model->headerData(LinkListModel::ClicksColumn, Qt::Horizontal).toString(),
             QStringLiteral("Klicks"));
    QCOMPARE(model->headerData(LinkListModel::LastClickColumn, Qt::Horizontal).toString(),
             QStringLiteral("Letzter Klick"));
    QCOMPARE(f.column(LinkListModel::ClicksColumn),
             QStringList({"mehr: 0", "neu: 0", "alt: 1.204"}));
    // 13:00 UTC is 14:00 in Berlin in winter; a robot's click is no last click.
    QCOMPARE(f.column(LinkListModel::LastClickColumn),
             QStringList({"mehr: ", "neu: ", "alt: 16.12.2026 14:00"}));
    QCOMPARE(f.column(LinkListModel::ClicksColumn, Qt::ToolTipRole),
             QStringList({"mehr: 0 Klicks von Menschen\nnicht gezählt: 0 Aufrufe von Robotern",
                          "neu: 0 Klicks von Menschen\nnicht gezählt: 1 Aufruf von Robotern",
                          "alt: 1.204 Klicks von Menschen\nnicht gezählt: 37 Aufrufe von "
                          "Robotern"}));
}

// "Klicks" sorts by number (9 < 10 < 100, where text would put 10 first), "Letzter Klick" by time
// (02.01.2027 after 16.12.2026, where text would put it first), none lowest; and it sorts again
// when new counts come.
void TestLinkListStats::columnsSortByNumberAndTime() {
    StatsListFixture f;
    QVERIFY(f.reloadWith(clicks(100, "alt", "2027-01-02T08") + clicks(9, "neu", "2026-12-16T13") +
                         clicks(10, "mehr", "2026-12-15T13", "r")));
    f.view()->sortByColumn(LinkListModel::ClicksColumn, Qt::AscendingOrder);
    QCOMPARE(f.column(LinkListModel::ClicksColumn), QStringList({"mehr: 0", "neu: 9", "alt: 100"}));
    f.view()->sortByColumn(LinkListModel::LastClickColumn, Qt::DescendingOrder);
    QCOMPARE(f.column(LinkListModel::LastClickColumn),
             QStringList({"alt: 02.01.2027 09:00", "neu: 16.12.2026 14:00", "mehr: "}));

    // New counts from a refresh move the rows; the selection stays on its link.
    f.view()->sortByColumn(LinkListModel::ClicksColumn, Qt::DescendingOrder);
    QVERIFY(f.list->selectCode(QStringLiteral("neu")));
    f.web.files.insert(Log, clicks(200, "mehr", "2026-12-16T10"));
    f.list->refreshStats();
    QVERIFY(f.settle());
    QCOMPARE(f.column(LinkListModel::ClicksColumn),
             QStringList({"mehr: 200", "alt: 100", "neu: 9"}));
    QCOMPARE(f.selectedCode(), QStringLiteral("neu"));
}

// A store that does not exist yet gives no counts, and opening, loading and exporting do not
// make it.
void TestLinkListStats::withoutStoreFileNothingIsMade() {
    StatsListFixture f;
    QVERIFY(f.settle());
    f.list->reload();
    QVERIFY(f.settle());
    QVERIFY(f.dialogs.shown.isEmpty());
    QCOMPARE(f.column(LinkListModel::ClicksColumn), QStringList({"mehr: 0", "neu: 0", "alt: 0"}));
    QVERIFY(f.button("btStatistikAktualisieren")->isVisible());
    f.dialogs.saveFileAnswers = {f.dir.filePath(QStringLiteral("links.csv"))};
    f.list->exportCsvRfc();
    QVERIFY(!f.storeExists());
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), QStringList({"links.csv"}));
}

// Without a statistics store the list has no click columns, no statistics buttons and no
// statistics entry in its context menu.
void TestLinkListStats::withoutStatisticsNothingIsOffered() {
    StatsListFixture f(false);
    QVERIFY(f.settle());
    QVERIFY(f.view()->isColumnHidden(LinkListModel::ClicksColumn));
    QVERIFY(f.view()->isColumnHidden(LinkListModel::LastClickColumn));
    QVERIFY(!f.button("btStatistikAktualisieren")->isVisible());
    QVERIFY(!f.button("btStatistik")->isVisible());
    QVERIFY(!f.list->findChild<QAction*>("acStatistik"));
    f.list->refreshStats();
    f.list->showStats();
    QVERIFY(!f.list->isBusy());
    QVERIFY(f.viewOpened.isEmpty());
    QVERIFY(QDir(f.dir.path()).entryList(QDir::Files).isEmpty());
}

void TestLinkListStats::refreshShowsWhatCameIn_data() {
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("altClicks");

    QTest::newRow("many") << clicks(1200, "alt", "2026-12-16T13") +
                                 clicks(4, "alt", "2026-12-16T13", "r")
                          << "Statistik aktualisiert: 1.200 neue Klicks (dazu 4 von Robotern)."
                          << "alt: 1.200";
    QTest::newRow("one") << clicks(1, "alt", "2026-12-16T13")
                         << "Statistik aktualisiert: 1 neuer Klick."
                         << "alt: 1";
    QTest::newRow("none") << QByteArray() << "Statistik aktualisiert: keine neuen Klicks."
                          << "alt: 0";
    QTest::newRow("skipped lines")
        << clicks(2, "alt", "2026-12-16T13") + "kaputt\n" + "2026-12-16T13\talt\n" +
               "2026-12-16T13\talt\tx\t\n"
        << "Statistik aktualisiert: 2 neue Klicks. 3 Zeilen übersprungen."
        << "alt: 2";
    QTest::newRow("one skipped line")
        << "kaputt\n" + clicks(1, "neu", "2026-12-16T13")
        << "Statistik aktualisiert: 1 neuer Klick. 1 Zeile übersprungen."
        << "alt: 0";
}

// A refresh runs on the list's worker with the list busy, then the columns show the new counts
// and the note line says what came in.
void TestLinkListStats::refreshShowsWhatCameIn() {
    QFETCH(QByteArray, log);
    QFETCH(QString, note);
    QFETCH(QString, altClicks);
    StatsListFixture f;
    QVERIFY(f.settle());
    f.web.files.insert(Log, log);
    f.button("btStatistikAktualisieren")->click();
    QVERIFY(f.list->isBusy());
    QVERIFY(!f.button("btStatistikAktualisieren")->isEnabled());
    QVERIFY(!f.button("btNeuLaden")->isEnabled());
    QCOMPARE(f.list->findChild<QLabel*>("lbLinksStatus")->text(),
             QStringLiteral("Aktualisiere Statistik …"));
    QVERIFY(f.settle());
    QVERIFY2(f.dialogs.shown.isEmpty(), qPrintable(f.dialogs.texts().join(" | ")));
    QCOMPARE(f.note(), note);
    QVERIFY(f.column(LinkListModel::ClicksColumn).contains(altClicks));
    QVERIFY(f.button("btStatistikAktualisieren")->isEnabled());
    QCOMPARE(f.list->findChild<QLabel*>("lbLinksStatus")->text(), QStringLiteral("3 Links"));
}

void TestLinkListStats::refreshByKeyboardKeepsFocusAndSelection_data() {
    QTest::addColumn<bool>("onTheButton");
    QTest::newRow("Alt+T in the list") << false;
    QTest::newRow("space on the button") << true;
}

// The refresh by keyboard: when it ends, the focus is back where it was (on the button, which
// was disabled meanwhile, or in the list) and the selected link still selected.
void TestLinkListStats::refreshByKeyboardKeepsFocusAndSelection() {
    QFETCH(bool, onTheButton);
    StatsListFixture f;
    QVERIFY(f.settle());
    f.web.files.insert(Log, clicks(3, "neu", "2026-12-16T13"));
    QVERIFY(f.list->selectCode(QStringLiteral("neu")));
    QPushButton* refresh = f.button("btStatistikAktualisieren");
    if (onTheButton) {
        QApplication::setActiveWindow(f.list.get());
        QVERIFY(QTest::qWaitForWindowActive(f.list.get()));
        refresh->setFocus();
        QTest::keyClick(refresh, Qt::Key_Space);
        QVERIFY(f.list->isBusy());
        QVERIFY(QApplication::focusWidget() != refresh);
    } else {
        f.view()->setFocus();
        QVERIFY(f.pressByMnemonic(Qt::Key_T, "btStatistikAktualisieren"));
    }
    QVERIFY(f.settle());
    QCOMPARE(f.note(), QStringLiteral("Statistik aktualisiert: 3 neue Klicks."));
    QCOMPARE(QApplication::focusWidget(),
             onTheButton ? static_cast<QWidget*>(refresh) : static_cast<QWidget*>(f.view()));
    QCOMPARE(f.selectedCode(), QStringLiteral("neu"));
    QVERIFY(f.column(LinkListModel::ClicksColumn).contains(QStringLiteral("neu: 3")));
}

// A failure is shown in a box as a failed load is; the counts stay as they were.
void TestLinkListStats::failedRefreshIsReported() {
    StatsListFixture f;
    QVERIFY(f.reloadWith(clicks(2, "alt", "2026-12-16T13")));
    f.web.files.insert(Log, clicks(3, "alt", "2026-12-16T13"));
    f.web.connectFailure = QStringLiteral("530 Anmeldung fehlgeschlagen");
    f.button("btStatistikAktualisieren")->click();
    QVERIFY(f.settle());
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(
                 MessageType::Error, MessageButton::Ok,
                 QStringLiteral("Beim Aktualisieren der Statistik ist ein Fehler aufgetreten:\r\r"
                                "530 Anmeldung fehlgeschlagen")));
    QCOMPARE(f.note(), QString());
    QVERIFY(f.column(LinkListModel::ClicksColumn).contains(QStringLiteral("alt: 2")));
    QVERIFY(!f.list->isBusy());
}

// A certificate to trust in the refresh is asked on the list's thread; refused, nothing is read.
void TestLinkListStats::refreshAsksTrustOnTheListsThread() {
    StatsListFixture f;
    QVERIFY(f.settle());
    f.web.files.insert(Log, clicks(3, "alt", "2026-12-16T13"));
    kurz::TrustQuestion question;
    question.trustKey = QStringLiteral("ftpes://ftp.example.de:21");
    f.web.trustQuestion = question;
    f.trustAnswer = false;
    f.button("btStatistikAktualisieren")->click();
    QVERIFY(f.settle());
    QCOMPARE(f.trustAsked, QStringList({"ftpes://ftp.example.de:21"}));
    QCOMPARE(f.dialogs.shown.size(), 1);
    QVERIFY(f.column(LinkListModel::ClicksColumn).contains(QStringLiteral("alt: 0")));

    f.dialogs.shown.clear();
    f.trustAnswer = true;
    f.button("btStatistikAktualisieren")->click();
    QVERIFY(f.settle());
    QVERIFY(f.dialogs.shown.isEmpty());
    QVERIFY(f.column(LinkListModel::ClicksColumn).contains(QStringLiteral("alt: 3")));
}

// Closing the list while the log downloads cancels the refresh: the store stays as it was, and
// the next refresh counts the new clicks once.
void TestLinkListStats::closingMidRefreshKeepsTheStore() {
    StatsListFixture f;
    QVERIFY(f.settle());
    f.web.files.insert(Log, clicks(2, "alt", "2026-12-16T13"));
    f.button("btStatistikAktualisieren")->click();
    QVERIFY(f.settle());
    f.web.files[Log] += clicks(3, "alt", "2026-12-16T14");
    f.web.hangAt = QStringLiteral("downloadFrom");
    f.button("btStatistikAktualisieren")->click();
    QTRY_VERIFY(f.web.transfers().contains(QStringLiteral("downloadFrom ") + Log));
    f.list.reset();
    QVERIFY(f.dialogs.shown.isEmpty());
    QCOMPARE(StatsStore(f.storePath()).totalsOf(QStringLiteral("alt")).people, 2);

    f.web.hangAt.clear();
    f.list = std::make_unique<LinkListDialog>(f.services(true));
    QVERIFY(f.settle());
    f.button("btStatistikAktualisieren")->click();
    QVERIFY(f.settle());
    QCOMPARE(f.note(), QStringLiteral("Statistik aktualisiert: 3 neue Klicks."));
    QVERIFY(f.column(LinkListModel::ClicksColumn).contains(QStringLiteral("alt: 5")));
}

// "Statistik …" opens the view for the selected link, or for all when none is selected, by the
// button (Alt+I) and by the context menu; the counts are read again after it (it may have
// deleted some) and the focus goes back where it was.
void TestLinkListStats::statsViewForSelectionOrAll() {
    StatsListFixture f;
    QVERIFY(f.reloadWith(clicks(4, "alt", "2026-12-16T13") + clicks(2, "neu", "2026-12-16T13")));
    f.list->findChild<QLineEdit*>("edSuche")->setFocus();
    QVERIFY(f.pressByMnemonic(Qt::Key_I, "btStatistik"));
    QCOMPARE(f.viewOpened, QStringList({"<alle>"}));
    QCOMPARE(QApplication::focusWidget(), f.list->findChild<QLineEdit*>("edSuche"));

    QVERIFY(f.list->selectCode(QStringLiteral("alt")));
    f.view()->setFocus();
    f.whileViewOpen = [&f] { StatsStore(f.storePath()).forgetCode(QStringLiteral("alt")); };
    f.list->findChild<QAction*>("acStatistik")->trigger();
    QCOMPARE(f.viewOpened, QStringList({"<alle>", "alt"}));
    QCOMPARE(f.column(LinkListModel::ClicksColumn), QStringList({"mehr: 0", "neu: 2", "alt: 0"}));
    QCOMPARE(QApplication::focusWidget(), f.view());
    QCOMPARE(f.selectedCode(), QStringLiteral("alt"));
}

// Tab goes from "Neu laden" to "Statistik aktualisieren" and on to "Statistik …", which space
// opens.
void TestLinkListStats::statisticsButtonsByTab() {
    StatsListFixture f;
    QVERIFY(f.settle());
    QApplication::setActiveWindow(f.list.get());
    QVERIFY(QTest::qWaitForWindowActive(f.list.get()));
    f.button("btNeuLaden")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.button("btStatistikAktualisieren"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.button("btStatistik"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(f.viewOpened, QStringList({"<alle>"}));
    QCOMPARE(QApplication::focusWidget(), f.button("btStatistik"));
}

void TestLinkListStats::csvExportCarriesTheClicks_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<char>("separator");
    QTest::newRow("spreadsheet") << "acCsvTabelle" << ';';
    QTest::newRow("RFC 4180") << "acCsvRfc" << ',';
}

// Both CSV forms carry "Klicks", "Roboter" and "Letzter Klick" (local time) after the columns
// of the links, numbers without separators.
void TestLinkListStats::csvExportCarriesTheClicks() {
    QFETCH(QString, action);
    QFETCH(char, separator);
    StatsListFixture f;
    QVERIFY(f.reloadWith(clicks(1204, "alt", "2026-12-16T13") +
                         clicks(37, "alt", "2026-12-16T13", "r") +
                         clicks(2, "neu", "2026-07-01T08", "r")));
    const QString path = f.dir.filePath(QStringLiteral("links.csv"));
    f.dialogs.saveFileAnswers = {path};
    f.list->findChild<QAction*>(action)->trigger();
    QString error;
    QList<QStringList> rows = PythonCsvRows(path, separator, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The byte-order mark of the spreadsheet form is the link list's own test.
    rows.removeAll(QStringList{QStringLiteral("<BOM>")});
    const QList<QStringList> expected = {
        {"Code", "Link", "Kurzlink", "Klicks", "Roboter", "Letzter Klick"},
        {"alt", "https://alt.example.de/", Base + "alt", "1204", "37", "2026-12-16 14:00"},
        {"neu", "https://neu.example.de/", Base + "neu", "0", "2", ""},
        {"mehr", "https://mehr.example.de/", Base + "mehr", "0", "0", ""}};
    QCOMPARE(rows, expected);
}

int main(int argc, char** argv) {
    // The local time the columns show: Berlin, an hour ahead of UTC in winter.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QApplication app(argc, argv);
    TestLinkListStats test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_linkliststats.moc"
