// Counting log lines in memory: whole lines only, per code and day, per code and referring host,
// the last hour a person clicked, and skipped lines.
#include "StatsTally.h"

#include <QDate>
#include <QtTest>
#include <algorithm>

using kurz::StatsTally;
using kurz::TallyDay;
using kurz::TallyReferrer;

namespace {

std::string_view view(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The days of a tally as "code day people robots lastHour", in the tally's order.
QStringList daysOf(const StatsTally& tally) {
    QStringList days;
    tally.forEachDay([&days](const TallyDay& day) {
        days << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(latin1(day.code), QDate::fromJulianDay(day.day).toString(Qt::ISODate))
                    .arg(day.people)
                    .arg(day.robots)
                    .arg(day.lastPersonHour);
    });
    return days;
}

QStringList referrersOf(const StatsTally& tally) {
    QStringList hosts;
    tally.forEachReferrer([&hosts](const TallyReferrer& referrer) {
        hosts << QStringLiteral("%1 %2 %3 %4")
                     .arg(latin1(referrer.code), latin1(referrer.host))
                     .arg(referrer.people)
                     .arg(referrer.robots);
    });
    return hosts;
}

} // namespace

class TestStatsTally : public QObject {
    Q_OBJECT

  private slots:
    void countsPerCodeAndDay();
    void wholeLinesOnly_data();
    void wholeLinesOnly();
    void codesAreCaseSensitive();
    void orderedByKey();
    void sameCountsHoweverSplit();
    void addedTalliesCountAsOne();
};

void TestStatsTally::countsPerCodeAndDay() {
    StatsTally tally;
    const QByteArray log = "2026-12-16T09\tAb3\tp\tnews.example.org\n"
                           "2026-12-16T22\tAb3\tr\tnews.example.org\n" // a robot after the person
                           "2026-12-16T14\tAb3\tp\t\n"
                           "2026-12-17T03\tAb3\tr\t\n" // robots only that day
                           "2026-12-16T10\tx.y\tp\tforum.example.net\n"
                           "garbage\n"
                           "2026-12-16T10\tx.y\tp\tnews.example.org\n";
    QCOMPARE(tally.addLines(view(log)), log.size());
    QCOMPARE(tally.records(), 6);
    QCOMPARE(tally.skipped(), 1);
    QCOMPARE(daysOf(tally), (QStringList{QStringLiteral("Ab3 2026-12-16 2 1 14"),
                                         QStringLiteral("Ab3 2026-12-17 0 1 -1"),
                                         QStringLiteral("x.y 2026-12-16 2 0 10")}));
    QCOMPARE(referrersOf(tally), (QStringList{QStringLiteral("Ab3 news.example.org 1 1"),
                                              QStringLiteral("x.y forum.example.net 1 0"),
                                              QStringLiteral("x.y news.example.org 1 0")}));
}

void TestStatsTally::wholeLinesOnly_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("used");
    QTest::addColumn<qint64>("records");
    QTest::addColumn<qint64>("skipped");

    const QByteArray line = "2026-12-16T14\tAb3\tp\t\n";
    QTest::newRow("nothing") << QByteArray() << qsizetype(0) << qint64(0) << qint64(0);
    QTest::newRow("half a line") << line.left(10) << qsizetype(0) << qint64(0) << qint64(0);
    QTest::newRow("a line without its LF")
        << line.chopped(1) << qsizetype(0) << qint64(0) << qint64(0);
    QTest::newRow("a line and half a line")
        << line + line.left(5) << line.size() << qint64(1) << qint64(0);
    QTest::newRow("an empty line") << QByteArray("\n") << qsizetype(1) << qint64(0) << qint64(1);
    QTest::newRow("CR LF lines") << QByteArray("2026-12-16T14\tAb3\tp\t\r\n") << qsizetype(22)
                                 << qint64(0) << qint64(1);
}

void TestStatsTally::wholeLinesOnly() {
    QFETCH(QByteArray, bytes);
    StatsTally tally;
    QTEST(tally.addLines(view(bytes)), "used");
    QTEST(tally.records(), "records");
    QTEST(tally.skipped(), "skipped");
}

void TestStatsTally::codesAreCaseSensitive() {
    // The resolver tells Ab3 and ab3 apart, so the counts must too.
    StatsTally tally;
    tally.addLines(view("2026-12-16T14\tAb3\tp\t\n2026-12-16T14\tab3\tp\t\n"));
    QCOMPARE(daysOf(tally), (QStringList{QStringLiteral("Ab3 2026-12-16 1 0 14"),
                                         QStringLiteral("ab3 2026-12-16 1 0 14")}));
}

void TestStatsTally::orderedByKey() {
    // The store's keys are (code, day) and (code, host), compared byte by byte: the tally hands
    // its counts over in that order, whatever order the lines came in.
    StatsTally tally;
    tally.addLines(view("2026-12-16T14\tb\tp\tz.example\n"
                        "2026-12-15T14\tb\tp\ta.example\n"
                        "2026-12-17T14\tB\tp\tz.example\n"
                        "2026-12-14T14\ta\tp\tm.example\n"
                        "2026-12-13T14\tb\tp\tm.example\n"));
    QCOMPARE(
        daysOf(tally),
        (QStringList{QStringLiteral("B 2026-12-17 1 0 14"), QStringLiteral("a 2026-12-14 1 0 14"),
                     QStringLiteral("b 2026-12-13 1 0 14"), QStringLiteral("b 2026-12-15 1 0 14"),
                     QStringLiteral("b 2026-12-16 1 0 14")}));
    QCOMPARE(referrersOf(tally),
             (QStringList{QStringLiteral("B z.example 1 0"), QStringLiteral("a m.example 1 0"),
                          QStringLiteral("b a.example 1 0"), QStringLiteral("b m.example 1 0"),
                          QStringLiteral("b z.example 1 0")}));
}

void TestStatsTally::sameCountsHoweverSplit() {
    // Days that come back (a click in flight at midnight, a log edited by hand), counted in one
    // piece or in two at every line boundary, give the same counts.
    const QList<QByteArray> lines{"2026-12-16T09\tAb3\tp\t\n", "2026-12-17T01\tAb3\tr\t\n",
                                  "2026-12-16T05\tAb3\tp\t\n", "2026-12-16T23\tAb3\tr\t\n",
                                  "2026-12-17T02\tx.y\tp\t\n", "2026-12-16T08\tx.y\tp\t\n",
                                  "2026-12-17T00\tAb3\tp\t\n"};
    const QStringList expected{
        QStringLiteral("Ab3 2026-12-16 2 1 9"), QStringLiteral("Ab3 2026-12-17 1 1 0"),
        QStringLiteral("x.y 2026-12-16 1 0 8"), QStringLiteral("x.y 2026-12-17 1 0 2")};
    for (qsizetype split = 0; split <= lines.size(); ++split) {
        StatsTally tally;
        QByteArray first;
        QByteArray second;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            (i < split ? first : second) += lines[i];
        }
        tally.addLines(view(first));
        tally.addLines(view(second));
        QCOMPARE(daysOf(tally), expected);
        QCOMPARE(tally.records(), lines.size());
    }
}

void TestStatsTally::addedTalliesCountAsOne() {
    // Two tallies of two parts of a log, added: the same counts as one tally of the whole, at
    // every split, although each part numbers the codes and hosts in its own order.
    const QList<QByteArray> lines{
        "2026-12-16T09\tAb3\tp\ta.example\n", "2026-12-16T10\tx.y\tr\tb.example\n",
        "2026-12-16T11\tAb3\tr\tb.example\n", "2026-12-16T12\tZz\tp\t\n",
        "2026-12-17T01\tx.y\tp\ta.example\n", "bad line\n",
        "2026-12-16T23\tAb3\tp\ta.example\n", "2026-12-17T02\tZz\tp\tb.example\n"};
    QByteArray all;
    for (const QByteArray& line : lines) {
        all += line;
    }
    StatsTally whole;
    whole.addLines(view(all));
    for (qsizetype split = 0; split <= lines.size(); ++split) {
        QByteArray first;
        QByteArray second;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            (i < split ? first : second) += lines[i];
        }
        StatsTally tally;
        StatsTally other;
        tally.addLines(view(first));
        other.addLines(view(second));
        tally.add(other);
        QCOMPARE(daysOf(tally), daysOf(whole));
        QCOMPARE(referrersOf(tally), referrersOf(whole));
        QCOMPARE(tally.records(), whole.records());
        QCOMPARE(tally.skipped(), 1);
        // Counting goes on after an add, with the codes the other tally brought.
        tally.addLines("2026-12-17T03\tZz\tp\tb.example\n");
        QCOMPARE(tally.records(), whole.records() + 1);
    }
}

QTEST_APPLESS_MAIN(TestStatsTally)
#include "tst_statstally.moc"
