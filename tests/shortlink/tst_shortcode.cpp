#include "KurzError.h"
#include "ShortCode.h"

#include <QSet>
#include <QTest>
#include <stdexcept>

using kurz::LocalTimeReading;

namespace {

LocalTimeReading reading(const QString& text) {
    const QDateTime dateTime =
        QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    Q_ASSERT(dateTime.isValid());
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    return {date.year(),   date.month(),  date.day(), time.hour(),
            time.minute(), time.second(), time.msec()};
}

LocalTimeReading atMillisecond(QDate date, qint64 millisecondOfDay) {
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(millisecondOfDay));
    return {date.year(),   date.month(),  date.day(), time.hour(),
            time.minute(), time.second(), time.msec()};
}

// Reads a base 60 code back into its integer (the inverse of IntToBase, for checking only).
qint64 decode(const QString& code) {
    qint64 value = 0;
    for (QChar digit : code) {
        const qsizetype position = kurz::DigitAlphabet.indexOf(digit);
        Q_ASSERT(position >= 0);
        value = value * 60 + position;
    }
    return value;
}

// The tick a code was made with, given the days of its reading: the joined decimal text is the
// days' digits followed by the tick's digits.
qint64 tickOf(const QString& code, qint64 days) {
    const QString joined = QString::number(decode(code));
    const QString dayDigits = days == 0 ? QString() : QString::number(days);
    Q_ASSERT(joined.startsWith(dayDigits));
    return joined.mid(dayDigits.size()).toLongLong();
}

} // namespace

class TestShortCode : public QObject {
    Q_OBJECT

  private slots:
    void digitAlphabet();
    void intToBase_data();
    void intToBase();
    void intToBaseRefusesValuesOutsideItsRange();
    void makeShortCode_data();
    void makeShortCode();
    void sameTickSameCode();
    void tickStartsOfOneDay_data();
    void tickStartsOfOneDay();
    void beforeEpoch_data();
    void beforeEpoch();
    void fromDateTime();
    void timeOfShortCode_data();
    void timeOfShortCode();
    void timeOfOtherCodes_data();
    void timeOfOtherCodes();
};

void TestShortCode::digitAlphabet() {
    QCOMPARE(kurz::DigitAlphabet,
             QStringLiteral("0123456789ABCDEFGHIJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"));
    for (qsizetype i = 1; i < kurz::DigitAlphabet.size(); ++i) {
        QVERIFY(kurz::DigitAlphabet.at(i - 1) < kurz::DigitAlphabet.at(i));
    }
}

void TestShortCode::intToBase_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("base");
    QTest::addColumn<QString>("digits");

    QTest::newRow("0") << qint64(0) << 60 << "0";
    QTest::newRow("59, last one-digit") << qint64(59) << 60 << "z";
    QTest::newRow("60, first two-digit") << qint64(60) << 60 << "10";
    QTest::newRow("3599, last two-digit") << qint64(3599) << 60 << "zz";
    QTest::newRow("3600, first three-digit") << qint64(3600) << 60 << "100";
    QTest::newRow("18639") << qint64(18639) << 60 << "5Ae";
    QTest::newRow("10000") << qint64(10000) << 60 << "2mf";
    QTest::newRow("99998639") << qint64(99998639) << 60 << "7hxNz";
    QTest::newRow("int64 max") << std::numeric_limits<qint64>::max() << 60 << "FFDZXWvKFV7";
    QTest::newRow("0 in base 2") << qint64(0) << 2 << "0";
    QTest::newRow("base 2") << qint64(10) << 2 << "1010";
    QTest::newRow("base 16") << qint64(48879) << 16 << "BEEF";
    QTest::newRow("base 16, 255") << qint64(255) << 16 << "FF";
    QTest::newRow("base 10") << qint64(4385222) << 10 << "4385222";
    // Where the codes grow by one character: 60 to the power of 3, 4 and 5, and one below each.
    QTest::newRow("215999, last three-digit") << qint64(215999) << 60 << "zzz";
    QTest::newRow("216000, first four-digit") << qint64(216000) << 60 << "1000";
    QTest::newRow("12959999, last four-digit") << qint64(12959999) << 60 << "zzzz";
    QTest::newRow("12960000, first five-digit") << qint64(12960000) << 60 << "10000";
    QTest::newRow("777599999, last five-digit") << qint64(777599999) << 60 << "zzzzz";
    QTest::newRow("777600000, first six-digit") << qint64(777600000) << 60 << "100000";
}

void TestShortCode::intToBase() {
    QFETCH(qint64, value);
    QFETCH(int, base);
    QFETCH(QString, digits);
    QCOMPARE(kurz::IntToBase(value, static_cast<quint8>(base)), digits);
}

void TestShortCode::intToBaseRefusesValuesOutsideItsRange() {
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, kurz::IntToBase(-1, 60));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, kurz::IntToBase(5, 1));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, kurz::IntToBase(5, 61));
}

void TestShortCode::makeShortCode_data() {
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("code");

    // Code epoch and the tick start rule.
    QTest::newRow("epoch") << "2017-01-01 00:00:00.000"
                           << "0";
    QTest::newRow("00:00:10.000 is still tick 0") << "2017-01-01 00:00:10.000"
                                                  << "0";
    QTest::newRow("00:00:10.001 is tick 1") << "2017-01-01 00:00:10.001"
                                            << "1";
    QTest::newRow("00:00:20.000 is tick 2") << "2017-01-01 00:00:20.000"
                                            << "2";
    QTest::newRow("00:00:30.000 is tick 3") << "2017-01-01 00:00:30.000"
                                            << "3";
    QTest::newRow("00:00:40.000 is tick 3") << "2017-01-01 00:00:40.000"
                                            << "3";
    QTest::newRow("23:59:50.000 is tick 8639") << "2017-01-01 23:59:50.000"
                                               << "2Nz";
    // Worked examples.
    QTest::newRow("last millisecond of day 1") << "2017-01-02 23:59:59.999"
                                               << "5Ae";
    QTest::newRow("2018-03-15") << "2018-03-15 14:30:25.000"
                                << "KI72";
    QTest::newRow("leap day noon") << "2024-02-29 12:00:00.000"
                                   << "2155K";
    QTest::newRow("2025-06-01") << "2025-06-01 08:15:42.500"
                                << "2MGwE";
    // Different days and ticks that join to the same text.
    QTest::newRow("day 1 tick 23") << "2017-01-02 00:03:55.000"
                                   << "23";
    QTest::newRow("day 12 tick 3") << "2017-01-13 00:00:35.000"
                                   << "23";
    QTest::newRow("day 290 tick 1234") << "2017-10-18 03:25:45.000"
                                       << "DQtu";
    QTest::newRow("day 2901 tick 234") << "2024-12-11 00:39:05.000"
                                       << "DQtu";
    // Ends of the span of three- to five-character codes.
    QTest::newRow("first tick of day 1000") << "2019-09-28 00:00:00.000"
                                            << "2mf";
    QTest::newRow("last tick of day 9999") << "2044-05-18 23:59:59.999"
                                           << "7hxNz";
    // The readings whose joined text lies at a length step of the code, and one below it:
    // day 21 tick 5999 and tick 6000 (215999 and 216000); day 12959 tick 999 and day 1296000
    // tick 0 (12959999 and 12960000); day 777599 tick 999 (777599999; 777600000 would be day
    // 77760000, beyond the year 9999). The ticks are read in their middle, away from the
    // rounding at tick starts.
    QTest::newRow("215999: day 21 tick 5999") << "2017-01-22 16:39:55.000"
                                              << "zzz";
    QTest::newRow("216000: day 21 tick 6000") << "2017-01-22 16:40:05.000"
                                              << "1000";
    QTest::newRow("12959999: day 12959 tick 999") << "2052-06-25 02:46:35.000"
                                                  << "zzzz";
    QTest::newRow("12960000: day 1296000 tick 0") << "5565-05-01 00:00:05.000"
                                                  << "10000";
    QTest::newRow("777599999: day 777599 tick 999") << "4145-12-30 02:46:35.000"
                                                    << "zzzzz";
}

void TestShortCode::makeShortCode() {
    QFETCH(QString, when);
    QFETCH(QString, code);
    QCOMPARE(kurz::MakeShortCode(reading(when)), code);
}

void TestShortCode::sameTickSameCode() {
    const QString first = kurz::MakeShortCode(reading("2018-03-15 14:30:20.001"));
    QCOMPARE(kurz::MakeShortCode(reading("2018-03-15 14:30:25.000")), first);
    QCOMPARE(kurz::MakeShortCode(reading("2018-03-15 14:30:29.999")), first);
    QVERIFY(kurz::MakeShortCode(reading("2018-03-15 14:30:30.001")) != first);
}

namespace {

// The tick starts of one day whose tick comes out one lower; checks that every other tick start
// and every first-millisecond-plus-one is exact.
QSet<qint64> loweredTickStarts(QDate date) {
    const qint64 days = QDate(2017, 1, 1).daysTo(date);
    QSet<qint64> lowered;
    for (qint64 tick = 0; tick < 8640; ++tick) {
        const qint64 start = tick * 10000;
        const qint64 atStart = tickOf(kurz::MakeShortCode(atMillisecond(date, start)), days);
        const qint64 justAfter = tickOf(kurz::MakeShortCode(atMillisecond(date, start + 1)), days);
        if (justAfter != tick || (atStart != tick && atStart != tick - 1)) {
            qWarning() << date << "tick" << tick << "gave" << atStart << justAfter;
            return {};
        }
        if (atStart != tick) {
            lowered.insert(tick);
        }
    }
    return lowered;
}

} // namespace

void TestShortCode::tickStartsOfOneDay_data() {
    QTest::addColumn<QDate>("date");
    QTest::newRow("2024-02-29") << QDate(2024, 2, 29);
    QTest::newRow("2044-05-18") << QDate(2044, 5, 18);
    QTest::newRow("2079-05-31") << QDate(2079, 5, 31);
}

// At the first millisecond of a tick the double arithmetic can land one tick lower. Which tick
// starts do is a property of the arithmetic: the same 4288 of the 8640 on every day, never a
// multiple of 135 ticks (every 22.5 minutes); one millisecond later every tick is exact.
void TestShortCode::tickStartsOfOneDay() {
    QFETCH(QDate, date);
    const QSet<qint64> epochDay = loweredTickStarts(QDate(2017, 1, 1));
    QCOMPARE(epochDay.size(), 4288);
    for (qint64 tick : epochDay) {
        QVERIFY2(tick % 135 != 0, qPrintable(QString::number(tick)));
    }
    QVERIFY(epochDay.contains(1));
    QVERIFY(!epochDay.contains(2));
    QVERIFY(!epochDay.contains(3));
    QVERIFY(epochDay.contains(4));
    QCOMPARE(loweredTickStarts(date), epochDay);
}

void TestShortCode::beforeEpoch_data() {
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("error");

    QTest::newRow("last ten seconds of 2016") << "2016-12-31 23:59:55.000"
                                              << "0"
                                              << "";
    QTest::newRow("last millisecond of 2016") << "2016-12-31 23:59:59.999"
                                              << "0"
                                              << "";
    QTest::newRow("noon on 2016-12-31") << "2016-12-31 12:00:00.000"
                                        << ""
                                        << "'0-4320' ist kein gültiger Integerwert";
    QTest::newRow("18:00 on 2016-12-30") << "2016-12-30 18:00:00.000"
                                         << ""
                                         << "'-1-2160' ist kein gültiger Integerwert";
    QTest::newRow("ten seconds before a midnight, negative integer")
        << "2016-12-30 23:59:55.000"
        << ""
        << "'-10' ist kein gültiger Integerwert";
    QTest::newRow("midnight beginning 2016-12-31") << "2016-12-31 00:00:00.000"
                                                   << ""
                                                   << "'-10' ist kein gültiger Integerwert";
    QTest::newRow("long before") << "1999-07-01 06:00:00.000"
                                 << ""
                                 << "'-6393-6480' ist kein gültiger Integerwert";
}

void TestShortCode::beforeEpoch() {
    QFETCH(QString, when);
    QFETCH(QString, code);
    QFETCH(QString, error);
    if (error.isEmpty()) {
        QCOMPARE(kurz::MakeShortCode(reading(when)), code);
        return;
    }
    try {
        kurz::MakeShortCode(reading(when));
        QFAIL("no conversion error");
    } catch (const kurz::ConversionError& e) {
        QCOMPARE(e.message(), error);
    }
}

void TestShortCode::fromDateTime() {
    const QDateTime local(QDate(2018, 3, 15), QTime(14, 30, 25, 7), Qt::LocalTime);
    const LocalTimeReading r = LocalTimeReading::fromDateTime(local);
    QCOMPARE(QList<int>({r.year, r.month, r.day, r.hour, r.minute, r.second, r.millisecond}),
             QList<int>({2018, 3, 15, 14, 30, 25, 7}));
    QCOMPARE(kurz::MakeShortCode(r), QStringLiteral("KI72"));
}

QTEST_GUILESS_MAIN(TestShortCode)
// The time a code stands for: the start of its ten-second tick, for codes of every length of
// days and ticks, the first and last tick of a day and a leap day.
void TestShortCode::timeOfShortCode_data() {
    QTest::addColumn<QDateTime>("made");
    QTest::addColumn<QDateTime>("start");
    const auto at = [](int y, int mo, int d, int h, int mi, int s, int ms = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
    };
    QTest::newRow("today") << at(2026, 12, 16, 13, 38, 37) << at(2026, 12, 16, 13, 38, 30);
    QTest::newRow("last ms of a day")
        << at(2024, 2, 29, 23, 59, 59, 999) << at(2024, 2, 29, 23, 59, 50);
    QTest::newRow("first tick of a day, one-digit tick")
        << at(2021, 3, 1, 0, 0, 5) << at(2021, 3, 1, 0, 0, 0);
    QTest::newRow("tick with a zero inside")
        << at(2020, 5, 5, 2, 46, 45) << at(2020, 5, 5, 2, 46, 40);
    QTest::newRow("day 1000, the first with four digits")
        << at(2019, 9, 28, 12, 0, 1) << at(2019, 9, 28, 12, 0, 0);
}

void TestShortCode::timeOfShortCode() {
    QFETCH(QDateTime, made);
    QFETCH(QDateTime, start);
    const QString code = kurz::MakeShortCode(kurz::LocalTimeReading::fromDateTime(made));
    const QDateTime now(QDate(2026, 12, 16), QTime(14, 0));
    QCOMPARE(kurz::TimeOfShortCode(code, now), std::optional<QDateTime>(start));
}

// Codes kurz never makes, and codes of a time more than a day after now. (A hand-made code that
// happens to be written as one of 2017 to 2019 cannot be told from one; "KI72" reads as
// 2018-03-15.)
void TestShortCode::timeOfOtherCodes_data() {
    QTest::addColumn<QString>("code");
    QTest::newRow("empty") << "";
    QTest::newRow("a word") << "hand";
    QTest::newRow("leading zero") << "02155K";
    QTest::newRow("outside the digits") << "2155-";
    QTest::newRow("letter O") << "2O55K";
    QTest::newRow("two days after now")
        << kurz::MakeShortCode(kurz::LocalTimeReading{2026, 12, 18, 12, 0, 0, 0});
    QTest::newRow("day 10000 and later")
        << kurz::MakeShortCode(kurz::LocalTimeReading{2045, 1, 1, 12, 0, 0, 0});
    QTest::newRow("too long") << "zzzzzzzz";
}

void TestShortCode::timeOfOtherCodes() {
    QFETCH(QString, code);
    const QDateTime now(QDate(2026, 12, 16), QTime(14, 0));
    QCOMPARE(kurz::TimeOfShortCode(code, now), std::nullopt);
}

#include "tst_shortcode.moc"
