// The statistics view over a real store in a temporary folder: the chart's bars, the combo box
// of codes, the German totals and referring sites, "Statistik löschen", and the stores it cannot
// show (missing: not created; broken: the failure's text).
#include "ClicksChart.h"
#include "FixedClock.h"
#include "RecordingDialogs.h"
#include "StatsDialog.h"
#include "StatsStore.h"
#include "StatsTexts.h"

#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedBarSeries>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QValueAxis>
#include <QtTest>
#include <ctime>

using kurz::StatsDialog;

namespace {

// Today for the view: 16 December 2026 (UTC), so the chart's last bar is that day.
const QDateTime Now(QDate(2026, 12, 16), QTime(15, 30), Qt::UTC);

// A log line as server/index.php writes it.
QByteArray line(const char* hour, const char* code, char kind, const char* host = "") {
    // Fields are joined by tabs with no escaping, so the default empty host leaves an empty last
    // field: line("2026-12-15T11", "Zz9", 'r') gives "2026-12-15T11\tZz9\tr\t\n".
    return QByteArray(hour) + '\t' + code + '\t' + kind + '\t' + host + '\n';
}

// Plain concatenation, used for the 1200 identical log lines and for a 2400-byte file that is not
// SQLite; with times at zero the result stays an empty, null QByteArray.
QByteArray repeated(const QByteArray& text, int times) {
    QByteArray all;
    for (int i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

// Two codes: Ab3 with 1 204 clicks by people (one of them before the 90 days shown) and one by a
// robot, Zz9 with one click by a person and two by robots; three referring sites; two lines that
// are no records.
QByteArray sampleLog() {
    // Ab3's people lines add up to 1 + 1200 + 2 = 1203, the figure the totals test expects.
    // "kaputt" and the hour-25 line are the two lines the tests expect to be counted as skipped.
    // The 1 September click falls outside the chart's 90 days but still counts in the totals.
    return line("2026-09-01T08", "Ab3", 'p') +
           repeated(line("2026-12-10T09", "Ab3", 'p', "www.example.de"), 1200) +
           line("2026-12-15T11", "Zz9", 'r') + line("2026-12-15T12", "Zz9", 'r') +
           line("2026-12-15T13", "Zz9", 'p', "forum.example.net") +
           line("2026-12-16T13", "Ab3", 'p') + line("2026-12-16T14", "Ab3", 'p', "example.org") +
           line("2026-12-16T14", "Ab3", 'r', "www.example.de") + "kaputt\n" +
           line("2026-12-16T25", "Ab3", 'p');
}

// A store in a temporary folder, the view's services and a way to open the view.
struct Fixture {
    // The clock is fixed at Now, so every view built from this fixture treats 16 December 2026 as
    // today.
    Fixture() : clock(Now) {}
    // The file lives in the temporary folder, which is removed with the Fixture, so each test
    // starts without a store unless it calls fill() or writes the file itself.
    QString storePath() const { return folder.filePath(QStringLiteral("kurz-stats.sqlite")); }
    // Lines are tallied first and then written in one beginUpdate/commitUpdate pair. The local
    // store goes out of scope at the end of fill(), before open() builds a view on the same path.
    void fill(const QByteArray& lines) {
        kurz::StatsStore store(storePath());
        kurz::StatsTally tally;
        tally.addLines(std::string_view(lines.constData(), std::size_t(lines.size())));
        store.beginUpdate();
        // The log's lines that were no records count as skipped, as a fetch stores them.
        kurz::LogState log;
        // One log entry stands for the whole sample: its read position is the full byte count.
        log.name = QStringLiteral("2026-12.log");
        log.readBytes = lines.size();
        // For sampleLog this is 2, the number lbUebersprungen reports whichever code is shown.
        log.skipped = tally.skipped();
        store.commitUpdate(tally, {log});
    }
    // An empty optional opens the view on all links, as in the "all links" rows. The view gets the
    // fixture's dialogs and clock, so tests can set answers and read the questions asked. Each
    // test declares the view after its Fixture, so the view is destroyed first.
    std::unique_ptr<StatsDialog> open(const std::optional<QString>& code) {
        return std::make_unique<StatsDialog>(storePath(), code,
                                             StatsDialog::Services{dialogs, clock});
    }
    // Declared before the store path is used; storePath() only builds a name inside it.
    QTemporaryDir folder;
    // Answers the view's questions with questionAnswer and records what was asked or shown.
    RecordingDialogs dialogs;
    FixedClock clock;
};

// Texts in combo order, including the "Alle Links" entry at index 0, so one comparison checks both
// content and order.
QStringList comboTexts(const StatsDialog& view) {
    const auto* combo = view.findChild<QComboBox*>(QStringLiteral("cbLink"));
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) {
        texts << combo->itemText(i);
    }
    return texts;
}

// A label that is missing and one that is hidden both give "(hidden)", so one expected string
// covers either case.
QString labelText(const StatsDialog& view, const QString& name) {
    const auto* label = view.findChild<QLabel*>(name);
    return label != nullptr && !label->isHidden() ? label->text() : QStringLiteral("(hidden)");
}

// The referring sites as "host people robots|…"; "(hidden)" when the table is not shown.
QString referrerRows(const StatsDialog& view) {
    const auto* table = view.findChild<QTreeWidget*>(QStringLiteral("twVerweise"));
    if (table->isHidden()) {
        return QStringLiteral("(hidden)");
    }
    QStringList rows;
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = table->topLevelItem(i);
        rows << item->text(0) + QLatin1Char(' ') + item->text(1) + QLatin1Char(' ') + item->text(2);
    }
    return rows.join(QLatin1Char('|'));
}

// Takes the first QChartView under the dialog; storeNotShown checks that none exists before this
// would be called.
QChart* chartOf(const StatsDialog& view) {
    return view.findChild<QChartView*>()->chart();
}

// The bars of the chart as "index:people/robots" for every day that has any, and the number of
// days.
QString barsText(const StatsDialog& view) {
    // Any shape other than one series with two sets gives a descriptive string instead of bars, so
    // QCOMPARE fails showing what was found. Only days with a non-zero bar are listed, so a code
    // without clicks gives "90 days " with its trailing space.
    const QList<QAbstractSeries*> series = chartOf(view)->series();
    if (series.size() != 1) {
        return QStringLiteral("%1 series").arg(series.size());
    }
    // The cast relies on the single series being a stacked bar series; the label and length checks
    // below then confirm people come first and robots second.
    const QList<QBarSet*> sets = static_cast<QStackedBarSeries*>(series.first())->barSets();
    if (sets.size() != 2 || sets[0]->label() != QStringLiteral("Menschen") ||
        sets[1]->label() != QStringLiteral("Roboter") || sets[0]->count() != sets[1]->count()) {
        return QStringLiteral("not people and robots");
    }
    QStringList days;
    for (int i = 0; i < sets[0]->count(); ++i) {
        if (sets[0]->at(i) != 0 || sets[1]->at(i) != 0) {
            days << QStringLiteral("%1:%2/%3").arg(i).arg(sets[0]->at(i)).arg(sets[1]->at(i));
        }
    }
    return QStringLiteral("%1 days ").arg(sets[0]->count()) + days.join(QLatin1Char(' '));
}

} // namespace

// QtTest runs each private slot as a test; a slot ending in _data supplies the rows its namesake
// reads with QFETCH.
class TestStatsView : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void chartHoldsClicksPerDay_data();
    void chartHoldsClicksPerDay();
    void chartAxes();
    void countScale_data();
    void countScale();
    void comboListsCodes_data();
    void comboListsCodes();
    void totalsAndReferrers_data();
    void totalsAndReferrers();
    void forgetAsksFirst_data();
    void forgetAsksFirst();
    void storeNotShown_data();
    void storeNotShown();
};

void TestStatsView::initTestCase() {
    // The last click in local time: a zone with daylight saving, known to the test.
    qputenv("TZ", "Europe/Berlin");
    // tzset() makes the C library reread TZ; this runs before any view is built, so every local
    // time shown uses Berlin.
    tzset();
}

void TestStatsView::chartHoldsClicksPerDay_data() {
    QTest::addColumn<std::optional<QString>>("code");
    QTest::addColumn<QString>("bars");
    // Day 89 is 16.12., day 83 is 10.12.; the click of 1.9. lies before the 90 days.
    QTest::newRow("one link") << std::optional<QString>(QStringLiteral("Ab3"))
                              << QStringLiteral("90 days 83:1200/0 89:2/1");
    QTest::newRow("other link") << std::optional<QString>(QStringLiteral("Zz9"))
                                << QStringLiteral("90 days 88:1/2");
    QTest::newRow("all links") << std::optional<QString>()
                               << QStringLiteral("90 days 83:1200/0 88:1/2 89:2/1");
    QTest::newRow("link without clicks")
        << std::optional<QString>(QStringLiteral("neu")) << QStringLiteral("90 days ");
}

// Besides the bars, the view must report back the code it was opened with, including "neu" which
// has no counts and the empty optional for all links.
void TestStatsView::chartHoldsClicksPerDay() {
    QFETCH(std::optional<QString>, code);
    QFETCH(QString, bars);
    Fixture f;
    f.fill(sampleLog());
    const auto view = f.open(code);
    QCOMPARE(barsText(*view), bars);
    QCOMPARE(view->chosenCode(), code);
}

// The day axis names a few days in German form, the last one today; the count axis has whole
// steps up to the highest bar or just above.
void TestStatsView::chartAxes() {
    Fixture f;
    f.fill(sampleLog());
    const auto view = f.open(QStringLiteral("Ab3"));
    const QList<QAbstractAxis*> days = chartOf(*view)->axes(Qt::Horizontal);
    QCOMPARE(days.size(), 1);
    // With day 89 on 16.12., day 0 is 18.09., so the first label, 23.09., is day 5; the endValue
    // check ties the last label to index 89.
    const QStringList labels = static_cast<QCategoryAxis*>(days.first())->categoriesLabels();
    QCOMPARE(labels.size(), 7);
    QCOMPARE(labels.first(), QStringLiteral("23.09."));
    QCOMPARE(labels.last(), QStringLiteral("16.12."));
    QCOMPARE(static_cast<QCategoryAxis*>(days.first())->endValue(labels.last()), 89.0);

    const QList<QAbstractAxis*> counts = chartOf(*view)->axes(Qt::Vertical);
    QCOMPARE(counts.size(), 1);
    const auto* countAxis = static_cast<QValueAxis*>(counts.first());
    QCOMPARE(countAxis->min(), 0.0);
    // The tallest Ab3 bar is 1200 on day 83; a top of 1500 with 4 ticks gives steps of 500, the
    // same scale countScale expects for 1001.
    QCOMPARE(countAxis->max(), 1500.0);
    QCOMPARE(countAxis->tickCount(), 4);
    // German numbers: Qt Charts localizes only a format with a precision, and draws no label
    // at all for "%d" once numbers are localized.
    QVERIFY(chartOf(*view)->localizeNumbers());
    QCOMPARE(chartOf(*view)->locale().name(), QStringLiteral("de_DE"));
    // With localized numbers this format draws "1.500" rather than "1500".
    QCOMPARE(countAxis->labelFormat(), QStringLiteral("%.0f"));

    // Another link: the axes follow it.
    QVERIFY(view->choose(QStringLiteral("Zz9")));
    // Zz9's tallest bar is day 88 with 1 person stacked on 2 robots, so the scale follows the
    // stacked sum of 3, not either set alone.
    QCOMPARE(static_cast<QValueAxis*>(chartOf(*view)->axes(Qt::Vertical).first())->max(), 3.0);
    // Still two axes after the switch: the old axes are replaced, not kept beside the new ones.
    QCOMPARE(chartOf(*view)->axes().size(), 2);
}

// Each row maps the largest bar to the axis top and step. No clicks still gives a top of 1; up to
// 5 counts in steps of 1; 6 needs steps of 2; 11 rounds up to 15 in steps of 5; 4.2 million rounds
// up to 5 million.
void TestStatsView::countScale_data() {
    QTest::addColumn<qint64>("largest");
    QTest::addColumn<qint64>("top");
    QTest::addColumn<qint64>("step");
    QTest::newRow("no clicks") << qint64(0) << qint64(1) << qint64(1);
    QTest::newRow("one") << qint64(1) << qint64(1) << qint64(1);
    QTest::newRow("five") << qint64(5) << qint64(5) << qint64(1);
    QTest::newRow("six") << qint64(6) << qint64(6) << qint64(2);
    QTest::newRow("eleven") << qint64(11) << qint64(15) << qint64(5);
    QTest::newRow("a thousand and one") << qint64(1001) << qint64(1500) << qint64(500);
    QTest::newRow("millions") << qint64(4'200'000) << qint64(5'000'000) << qint64(1'000'000);
}

void TestStatsView::countScale() {
    QFETCH(qint64, largest);
    QFETCH(qint64, top);
    QFETCH(qint64, step);
    // The scale function is checked on its own, without building a view or store.
    const kurz::CountScale scale = kurz::CountScaleFor(largest);
    QCOMPARE(scale.top, top);
    QCOMPARE(scale.step, step);
}

void TestStatsView::comboListsCodes_data() {
    QTest::addColumn<std::optional<QString>>("code");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("forgetEnabled");
    // "Alle Links" comes first, then the codes that have counts in the store.
    const QStringList withCounts = {QStringLiteral("Alle Links"), QStringLiteral("Ab3"),
                                    QStringLiteral("Zz9")};
    // With all links chosen there is no single code to forget, so the button is disabled.
    QTest::newRow("all") << std::optional<QString>() << withCounts << QStringLiteral("Alle Links")
                         << false;
    QTest::newRow("a code") << std::optional<QString>(QStringLiteral("Zz9")) << withCounts
                            << QStringLiteral("Zz9") << true;
    // A code without counts is listed too, in its place.
    QTest::newRow("a code without counts")
        << std::optional<QString>(QStringLiteral("Mm1"))
        << QStringList{QStringLiteral("Alle Links"), QStringLiteral("Ab3"), QStringLiteral("Mm1"),
                       QStringLiteral("Zz9")}
        << QStringLiteral("Mm1") << true;
}

void TestStatsView::comboListsCodes() {
    QFETCH(std::optional<QString>, code);
    QFETCH(QStringList, listed);
    QFETCH(QString, chosen);
    QFETCH(bool, forgetEnabled);
    Fixture f;
    f.fill(sampleLog());
    const auto view = f.open(code);
    // The title is checked for each row, whichever code the view opened on.
    QCOMPARE(view->windowTitle(), QStringLiteral("Statistik"));
    QCOMPARE(comboTexts(*view), listed);
    QCOMPARE(view->findChild<QComboBox*>(QStringLiteral("cbLink"))->currentText(), chosen);
    QCOMPARE(view->findChild<QPushButton*>(QStringLiteral("btStatistikLoeschen"))->isEnabled(),
             forgetEnabled);
}

void TestStatsView::totalsAndReferrers_data() {
    QTest::addColumn<std::optional<QString>>("code");
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("lastClick");
    QTest::addColumn<QString>("referrers");
    // The last click by a person: 16.12. 14:00 UTC is 15:00 in Berlin.
    QTest::newRow("one link") << std::optional<QString>(QStringLiteral("Ab3"))
                              << QStringLiteral("Klicks: 1.203 (dazu 1 von Robotern)")
                              << QStringLiteral("Letzter Klick: 16.12.2026 15:00")
                              << QStringLiteral("www.example.de 1.200 1|example.org 1 0");
    QTest::newRow("all links") << std::optional<QString>()
                               << QStringLiteral("Klicks: 1.204 (dazu 3 von Robotern)")
                               << QStringLiteral("Letzter Klick: 16.12.2026 15:00")
                               << QStringLiteral("www.example.de 1.200 1|example.org 1 0|"
                                                 "forum.example.net 1 0");
    // Zz9's robot clicks come at 11 and 12 UTC and its person at 13 UTC, shown as 14:00, so the
    // last click shown is the person's.
    QTest::newRow("robots and one person") << std::optional<QString>(QStringLiteral("Zz9"))
                                           << QStringLiteral("Klicks: 1 (dazu 2 von Robotern)")
                                           << QStringLiteral("Letzter Klick: 15.12.2026 14:00")
                                           << QStringLiteral("forum.example.net 1 0");
    QTest::newRow("no clicks") << std::optional<QString>(QStringLiteral("Mm1"))
                               << QStringLiteral("Klicks: 0 (dazu 0 von Robotern)")
                               << QStringLiteral("Letzter Klick: noch keiner")
                               << QStringLiteral("(hidden)");
}

void TestStatsView::totalsAndReferrers() {
    QFETCH(std::optional<QString>, code);
    QFETCH(QString, clicks);
    QFETCH(QString, lastClick);
    QFETCH(QString, referrers);
    Fixture f;
    f.fill(sampleLog());
    const auto view = f.open(code);
    QCOMPARE(labelText(*view, QStringLiteral("lbKlicks")), clicks);
    QCOMPARE(labelText(*view, QStringLiteral("lbLetzterKlick")), lastClick);
    QCOMPARE(referrerRows(*view), referrers);
    // The "no referrers" note and the table are expected to appear in turn: the note only when the
    // table is hidden.
    QCOMPARE(labelText(*view, QStringLiteral("lbKeineVerweise")),
             referrers == QStringLiteral("(hidden)")
                 ? QStringLiteral("Keine Klicks von anderen Websites.")
                 : QStringLiteral("(hidden)"));
    // Skipped lines belong to the whole store, so every row expects the same count of 2.
    QCOMPARE(labelText(*view, QStringLiteral("lbUebersprungen")),
             QStringLiteral("2 Zeilen der Protokolle konnten nicht gelesen werden."));
}

void TestStatsView::forgetAsksFirst_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
}

// "Statistik löschen" asks, naming the code, and then forgets that code's counts only; the view
// shows the rest.
void TestStatsView::forgetAsksFirst() {
    QFETCH(bool, answer);
    Fixture f;
    f.fill(sampleLog());
    const auto view = f.open(QStringLiteral("Ab3"));
    // Set before the click, since the view asks for confirmation during the click itself.
    f.dialogs.questionAnswer = answer;
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("btStatistikLoeschen")),
                      Qt::LeftButton);
    QCOMPARE(f.dialogs.asked,
             QStringList{QStringLiteral("Statistik löschen: Die Statistik des Links „Ab3“ "
                                        "löschen?\r\rDie gezählten Klicks dieses Links gehen "
                                        "verloren. [&Löschen|Abbrechen]")});
    // No other message may appear; on failure the recorded texts are printed.
    QVERIFY2(f.dialogs.shown.isEmpty(), qPrintable(f.dialogs.texts().join(QLatin1Char('|'))));
    if (!answer) {
        QCOMPARE(view->chosenCode(), QStringLiteral("Ab3"));
        QCOMPARE(labelText(*view, QStringLiteral("lbKlicks")),
                 QStringLiteral("Klicks: 1.203 (dazu 1 von Robotern)"));
        // A fresh store on the same file still holds both codes, so answering no wrote nothing.
        QCOMPARE(kurz::StatsStore(f.storePath()).totals().size(), std::size_t(2));
        return;
    }
    // Once Ab3 is forgotten it leaves the combo and the view falls back to all links, where only
    // Zz9's counts, bars and referrer remain.
    QCOMPARE(comboTexts(*view), (QStringList{QStringLiteral("Alle Links"), QStringLiteral("Zz9")}));
    QCOMPARE(view->chosenCode(), std::nullopt);
    QVERIFY(!view->findChild<QPushButton*>(QStringLiteral("btStatistikLoeschen"))->isEnabled());
    QCOMPARE(labelText(*view, QStringLiteral("lbKlicks")),
             QStringLiteral("Klicks: 1 (dazu 2 von Robotern)"));
    QCOMPARE(referrerRows(*view), QStringLiteral("forum.example.net 1 0"));
    QCOMPARE(barsText(*view), QStringLiteral("90 days 88:1/2"));
    const kurz::StatsStore store(f.storePath());
    QCOMPARE(store.totals().size(), std::size_t(1));
    // Zz9's robot count survives unchanged, so the delete touched only Ab3.
    QCOMPARE(store.totalsOf(QStringLiteral("Zz9")).robots, 2);
}

void TestStatsView::storeNotShown_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("note");
    // A null QByteArray marks the missing case, in which no file is written.
    QTest::newRow("missing") << QByteArray()
                             << QStringLiteral("Noch keine Statistik. „Statistik aktualisieren“ "
                                               "in der Liste der Links holt die Klicks vom "
                                               "Webspace.");
    QTest::newRow("not a database")
        << repeated("kein SQLite ", 200) << QStringLiteral("Die Klickstatistik „");
}

// A missing store stays missing; a broken one shows why. Either way only the note and
// "Schließen".
void TestStatsView::storeNotShown() {
    QFETCH(QByteArray, content);
    QFETCH(QString, note);
    Fixture f;
    // isNull, not isEmpty, tells the two rows apart: repeated() with 200 copies is never null.
    if (!content.isNull()) {
        QFile file(f.storePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const auto view = f.open(QStringLiteral("Ab3"));
    const QString shown = labelText(*view, QStringLiteral("lbStatistikHinweis"));
    QVERIFY2(shown.startsWith(note), qPrintable(shown));
    // The view must neither create a missing store nor delete a broken one.
    QCOMPARE(QFile::exists(f.storePath()), !content.isNull());
    // Neither a combo box nor a chart is built when the store can't be shown.
    QCOMPARE(view->findChild<QComboBox*>(), nullptr);
    QCOMPARE(view->findChild<QChartView*>(), nullptr);
    QCOMPARE(view->chosenCode(), std::nullopt);
    auto* close = view->findChild<QPushButton*>(QStringLiteral("btStatistikSchliessen"));
    QVERIFY(close->isDefault());
    // The dialog is shown first so that isVisible after the click proves the close button hid it.
    view->show();
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!view->isVisible());
    // Closing with this button counts as a rejection, not an accepted dialog.
    QCOMPARE(view->result(), int(QDialog::Rejected));
}

// QTEST_MAIN supplies main() with the application object the widgets need; the moc include is
// required because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestStatsView)
#include "tst_statsview.moc"
