// One line of a month's click log: the records server/index.php writes, and everything else a
// log may hold (a line cut off by a full disk, lines garbled on a file system without working
// locks, a log edited by hand or by an attacker with access to the web space) is skipped.
#include "StatsRecord.h"

#include <QDate>
#include <QtTest>

using kurz::ParseStatsRecord;

class TestStatsParser : public QObject {
    Q_OBJECT

  private slots:
    void records_data();
    void records();
    void skipped_data();
    void skipped();
};

// Each row is one valid line: a stamp "YYYY-MM-DDTHH", a tab, the code, a tab, the class 'p' or
// 'r', a tab and a host that may be empty. The row also gives the fields the parser must return.
void TestStatsParser::records_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("hour");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<bool>("robot");
    QTest::addColumn<QByteArray>("host");

    // The longest code and host that are accepted. One more character, 65 and 254, is skipped
    // further down.
    const QByteArray code64(64, 'z');
    const QByteArray host253 = QByteArray(249, 'a') + ".org";
    QTest::newRow("person from another site")
        << QByteArray("2026-12-16T14\tAb3\tp\tnews.example.org") << QDate(2026, 12, 16) << 14
        << QByteArray("Ab3") << false << QByteArray("news.example.org");
    // An empty host after the third tab is accepted. Without that tab the line is skipped.
    QTest::newRow("robot, no referrer")
        << QByteArray("2026-12-16T00\tAb3\tr\t") << QDate(2026, 12, 16) << 0 << QByteArray("Ab3")
        << true << QByteArray();
    // Letters, digits, '.', '-', '_' and '~' are all accepted in a code.
    QTest::newRow("every code character")
        << QByteArray("2027-01-01T23\tx.y-z_~9\tp\t") << QDate(2027, 1, 1) << 23
        << QByteArray("x.y-z_~9") << false << QByteArray();
    QTest::newRow("code of 64") << QByteArray("2026-12-16T14\t" + code64 + "\tp\t")
                                << QDate(2026, 12, 16) << 14 << code64 << false << QByteArray();
    // 2024 is a leap year because it divides by 4, and 2000 is one because it divides by 400.
    QTest::newRow("leap day") << QByteArray("2024-02-29T05\tAb3\tp\t") << QDate(2024, 2, 29) << 5
                              << QByteArray("Ab3") << false << QByteArray();
    QTest::newRow("leap day of a century")
        << QByteArray("2000-02-29T05\tAb3\tp\t") << QDate(2000, 2, 29) << 5 << QByteArray("Ab3")
        << false << QByteArray();
    // 2100 divides by 100 but not by 400, so its February ends on the 28th and "2100-02-29" is
    // skipped below.
    QTest::newRow("first of March") << QByteArray("2100-03-01T05\tAb3\tp\t") << QDate(2100, 3, 1)
                                    << 5 << QByteArray("Ab3") << false << QByteArray();
    // Years run from 0001 to 9999. Year 0000 is skipped.
    QTest::newRow("first day of year 1") << QByteArray("0001-01-01T00\tAb3\tp\t") << QDate(1, 1, 1)
                                         << 0 << QByteArray("Ab3") << false << QByteArray();
    QTest::newRow("last day of year 9999")
        << QByteArray("9999-12-31T23\tAb3\tp\t") << QDate(9999, 12, 31) << 23 << QByteArray("Ab3")
        << false << QByteArray();
    QTest::newRow("host of 253") << QByteArray("2026-12-16T14\tAb3\tp\t" + host253)
                                 << QDate(2026, 12, 16) << 14 << QByteArray("Ab3") << false
                                 << host253;
    QTest::newRow("host reduced by the resolver")
        << QByteArray("2026-12-16T14\tAb3\tr\ta0d0ab.example") << QDate(2026, 12, 16) << 14
        << QByteArray("Ab3") << true << QByteArray("a0d0ab.example");
}

void TestStatsParser::records() {
    QFETCH(QByteArray, line);
    // The line is handed over without its '\n', as a view over the bytes of line.
    const auto record = ParseStatsRecord(std::string_view(line.constData(), size_t(line.size())));
    QVERIFY(record);
    QFETCH(QDate, day);
    QFETCH(int, hour);
    QFETCH(QByteArray, code);
    QFETCH(bool, robot);
    QFETCH(QByteArray, host);
    // The day comes back as a Julian day number, so it is turned into a QDate before the
    // comparison.
    QCOMPARE(QDate::fromJulianDay(record->day), day);
    QCOMPARE(record->hour, hour);
    QCOMPARE(QByteArray(record->code.data(), qsizetype(record->code.size())), code);
    QCOMPARE(record->robot, robot);
    QCOMPARE(QByteArray(record->host.data(), qsizetype(record->host.size())), host);
}

void TestStatsParser::skipped_data() {
    QTest::addColumn<QByteArray>("line");

    // Several rows below break this valid line in just one way.
    const QByteArray good = "2026-12-16T14\tAb3\tp\tnews.example.org";
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("tabs only") << QByteArray("\t\t\t");
    // A trailing '\r' is not stripped. A CRLF line is therefore skipped rather than read with a
    // host ending in '\r'.
    QTest::newRow("CR line end") << good + "\r";
    QTest::newRow("leading blank") << " " + good;
    // The first 16 bytes end after "Ab" in the code field, with no further tab.
    QTest::newRow("cut off") << good.left(16);
    QTest::newRow("no host field") << QByteArray("2026-12-16T14\tAb3\tp");
    // A line must hold exactly four fields.
    QTest::newRow("extra field") << good + "\tx";
    // The explicit length of 29 keeps the NUL and the ".org" after it. Without it, the array would
    // stop at the NUL.
    QTest::newRow("NUL in host") << QByteArray("2026-12-16T14\tAb3\tp\tnews\0.org", 29);
    // The stamp.
    QTest::newRow("month 13") << QByteArray("2026-13-16T14\tAb3\tp\t");
    QTest::newRow("month 00") << QByteArray("2026-00-16T14\tAb3\tp\t");
    QTest::newRow("day 00") << QByteArray("2026-12-00T14\tAb3\tp\t");
    QTest::newRow("31 November") << QByteArray("2026-11-31T14\tAb3\tp\t");
    QTest::newRow("29 February of a common year") << QByteArray("2026-02-29T14\tAb3\tp\t");
    QTest::newRow("29 February of a century") << QByteArray("2100-02-29T14\tAb3\tp\t");
    QTest::newRow("31 April") << QByteArray("2026-04-31T14\tAb3\tp\t");
    QTest::newRow("32 January") << QByteArray("2026-01-32T14\tAb3\tp\t");
    QTest::newRow("hour 24") << QByteArray("2026-12-16T24\tAb3\tp\t");
    QTest::newRow("year 0000") << QByteArray("0000-12-16T14\tAb3\tp\t");
    QTest::newRow("blank for T") << QByteArray("2026-12-16 14\tAb3\tp\t");
    QTest::newRow("one-digit hour") << QByteArray("2026-12-16T4\tAb3\tp\t");
    QTest::newRow("sign in the year") << QByteArray("+026-12-16T14\tAb3\tp\t");
    QTest::newRow("minutes") << QByteArray("2026-12-16T14:05\tAb3\tp\t");
    // The code, by the resolver's rule.
    QTest::newRow("no code") << QByteArray("2026-12-16T14\t\tp\t");
    QTest::newRow("code of 65") << QByteArray("2026-12-16T14\t" + QByteArray(65, 'z') + "\tp\t");
    QTest::newRow("code with slash") << QByteArray("2026-12-16T14\ta/b\tp\t");
    QTest::newRow("code with blank") << QByteArray("2026-12-16T14\ta b\tp\t");
    QTest::newRow("code with percent") << QByteArray("2026-12-16T14\ta%20b\tp\t");
    // Bytes outside ASCII are refused in a code.
    QTest::newRow("code with umlaut") << QByteArray("2026-12-16T14\t\xc3\xa4\tp\t");
    QTest::newRow("code with leading dot") << QByteArray("2026-12-16T14\t.htaccess\tp\t");
    QTest::newRow("code with two dots") << QByteArray("2026-12-16T14\ta..b\tp\t");
    QTest::newRow("index.php") << QByteArray("2026-12-16T14\tindex.php\tp\t");
    QTest::newRow("the table's cache") << QByteArray("2026-12-16T14\tconfig.php.cache\tp\t");
    // The class.
    QTest::newRow("no class") << QByteArray("2026-12-16T14\tAb3\t\t");
    QTest::newRow("upper-case class") << QByteArray("2026-12-16T14\tAb3\tP\t");
    QTest::newRow("other class") << QByteArray("2026-12-16T14\tAb3\tx\t");
    QTest::newRow("long class") << QByteArray("2026-12-16T14\tAb3\tpr\t");
    // The host.
    QTest::newRow("upper-case host") << QByteArray("2026-12-16T14\tAb3\tp\tNews.example.org");
    QTest::newRow("host with port") << QByteArray("2026-12-16T14\tAb3\tp\texample.org:80");
    QTest::newRow("host with blank") << QByteArray("2026-12-16T14\tAb3\tp\texample .org");
    QTest::newRow("host of 254") << QByteArray("2026-12-16T14\tAb3\tp\t" + QByteArray(254, 'a'));
    QTest::newRow("host with path") << QByteArray("2026-12-16T14\tAb3\tp\texample.org/x");
    QTest::newRow("host with Latin-1") << QByteArray("2026-12-16T14\tAb3\tp\tb\xfc"
                                                     "cher.example");
    // Far longer hosts are refused just as 254 bytes are.
    QTest::newRow("10 kB host") << QByteArray("2026-12-16T14\tAb3\tp\t" + QByteArray(10240, 'a'));
}

void TestStatsParser::skipped() {
    QFETCH(QByteArray, line);
    // Each of these rows must give an empty result.
    QVERIFY(!ParseStatsRecord(std::string_view(line.constData(), size_t(line.size()))));
}

QTEST_APPLESS_MAIN(TestStatsParser)
#include "tst_statsparser.moc"
