// The click counts as CSV: the columns the link list's export appends, "stats --csv" for all
// codes and "stats CODE --csv" per day.
#include "StatsCsv.h"

#include <QtTest>

using kurz::CodeTotals;
using kurz::DayClicks;

class TestStatsCsv : public QObject {
    Q_OBJECT

  private slots:
    void fields_data();
    void fields();
    void codeTotals();
    void days();
};

// Each row gives a last click, a zone name and the expected third field, which shows the click in
// that zone: 23:00 UTC on 2026-12-31 is 00:00 on 2027-01-01 in Berlin at UTC+1, and 22:00 UTC on 1
// July is 00:00 on 2 July at UTC+2. An invalid QDateTime gives an empty field.
void TestStatsCsv::fields_data() {
    QTest::addColumn<QDateTime>("lastClick");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("shown");

    const QDateTime summer(QDate(2026, 7, 1), QTime(22, 0), Qt::UTC);
    const QDateTime winter(QDate(2026, 12, 31), QTime(23, 0), Qt::UTC);
    QTest::newRow("UTC") << winter << QStringLiteral("UTC") << QStringLiteral("2026-12-31 23:00");
    QTest::newRow("Berlin, winter: next year")
        << winter << QStringLiteral("Europe/Berlin") << QStringLiteral("2027-01-01 00:00");
    QTest::newRow("Berlin, summer")
        << summer << QStringLiteral("Europe/Berlin") << QStringLiteral("2026-07-02 00:00");
    QTest::newRow("no click by a person")
        << QDateTime() << QStringLiteral("Europe/Berlin") << QString();
}

void TestStatsCsv::fields() {
    QFETCH(QDateTime, lastClick);
    QFETCH(QString, zone);
    const CodeTotals totals{QStringLiteral("Ab3"), 1234567, 89, lastClick};
    QTEST(kurz::StatsCsvFields(totals, QTimeZone(zone.toLatin1())).value(2), "shown");
    // The first two fields are the people and robot counts as bare digits, so 1234567 carries no
    // group separators.
    QCOMPARE(kurz::StatsCsvFields(totals, QTimeZone::utc()).mid(0, 2),
             (QStringList{QStringLiteral("1234567"), QStringLiteral("89")}));
    // The header and every row must have the same number of columns.
    QCOMPARE(kurz::StatsCsvHeader().size(), kurz::StatsCsvFields(totals, QTimeZone::utc()).size());
}

void TestStatsCsv::codeTotals() {
    const std::vector<CodeTotals> totals{
        {QStringLiteral("Ab3"), 3, 1, QDateTime(QDate(2026, 12, 16), QTime(14, 0), Qt::UTC)},
        // A code a spreadsheet would take for a formula.
        {QStringLiteral("-x"), 0, 2, QDateTime()}};
    // The expected bytes show a header row first, CRLF after every row including the last, an
    // apostrophe before a code starting with '-', and an empty last field when there was no click
    // by a person.
    QCOMPARE(kurz::CodeTotalsCsv(totals, QTimeZone::utc()),
             QByteArray("Code,Klicks,Roboter,Letzter Klick\r\n"
                        "Ab3,3,1,2026-12-16 14:00\r\n"
                        "'-x,0,2,\r\n"));
    // An empty list still yields the header, and the third argument replaces the comma.
    QCOMPARE(kurz::CodeTotalsCsv({}, QTimeZone::utc(), QLatin1Char(';')),
             QByteArray("Code;Klicks;Roboter;Letzter Klick\r\n"));
}

void TestStatsCsv::days() {
    const std::vector<DayClicks> days{{QDate(2026, 12, 15), 0, 0}, {QDate(2026, 12, 16), 5, 2}};
    // A day with no clicks still gets its own row, with ISO dates and the given separator.
    QCOMPARE(kurz::DayClicksCsv(days, QLatin1Char(';')),
             QByteArray("Tag;Klicks;Roboter\r\n2026-12-15;0;0\r\n2026-12-16;5;2\r\n"));
}

QTEST_APPLESS_MAIN(TestStatsCsv)
#include "tst_statscsv.moc"
