// The command line's `history`: the kept changes, newest first, and the deleted links, in local
// time, with what the table holds made safe for a terminal.
#include "HistoryListing.h"
#include "HistoryTexts.h"

#include <QTest>
#include <ctime>

using namespace kurz;

class TstHistoryListing : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void listing();
    void empty();
};

void TstHistoryListing::initTestCase() {
    // German time, summer time included: 15:00 UTC in December is 16:00.
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
}

void TstHistoryListing::listing() {
    const QDateTime first(QDate(2026, 12, 16), QTime(15, 1, 5), Qt::UTC);
    const std::vector<HistoryVersion> versions = {
        {QString(), first, {TableChangeKind::Added, "Ab3", "https://example.org/"}},
        {QString(), first.addSecs(60), {TableChangeKind::Removed, "Ab3", QString()}},
        {QString(), first.addDays(200), {TableChangeKind::Other, QString(), QString()}},
    };
    const std::vector<DeletedLink> deleted = {
        {"Ab3", "https://example.org/\x1B]0;neu\x07x", first.addSecs(60)},
    };
    QCOMPARE(HistoryListing(versions, deleted),
             QStringList({"04.07.2027 17:01:05  Linktabelle geändert",
                          "16.12.2026 16:02:05  Ab3 gelöscht",
                          "16.12.2026 16:01:05  Neuer Link Ab3", "Gelöschte Links:",
                          "  Ab3  https://example.org/ ]0;neu x  (gelöscht 16.12.2026 16:02)"}));
    QCOMPARE(HistoryListing(versions, {}).size(), 3);
}

void TstHistoryListing::empty() {
    QCOMPARE(HistoryListing({}, {}), QStringList{QString::fromUtf16(historytext::NoHistory)});
}

QTEST_GUILESS_MAIN(TstHistoryListing)
#include "tst_historylisting.moc"
