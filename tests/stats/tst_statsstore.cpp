// The SQLite store of the click counts: a private file, updates that add up or leave nothing,
// one writer at a time, files it cannot take, and the questions the views ask.
#include "StatsErrors.h"
#include "StatsStore.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using kurz::CodeTotals;
using kurz::DayClicks;
using kurz::LogState;
using kurz::ReferrerClicks;
using kurz::StatsStore;
using kurz::StatsTally;

namespace {

// Wraps the bytes in a string_view, which does not own them; this holds because addLines runs
// while the array is still alive. Every line is counted in a single addLines call.
StatsTally tallyOf(const QByteArray& lines) {
    StatsTally tally;
    tally.addLines(std::string_view(lines.constData(), std::size_t(lines.size())));
    return tally;
}

// Adds lines to the store in one update, with the given state of one log.
void add(StatsStore& store, const QByteArray& lines, const LogState& log = {}) {
    // beginUpdate has to come before commitUpdate. A default LogState has an empty name, so the
    // caller's "no log" turns into an empty list of log states rather than one nameless entry.
    store.beginUpdate();
    store.commitUpdate(tallyOf(lines),
                       log.name.isEmpty() ? std::vector<LogState>{} : std::vector<LogState>{log});
}

// Renders each code as "code people robots lastClick" and joins them with '|', so a single
// QCOMPARE checks the order and every field. The "t" in the format adds the zone, as in
// 2026-12-16T14:00UTC, and a code with no valid last click shows "-".
QString totalsText(const std::vector<CodeTotals>& totals) {
    QStringList lines;
    for (const CodeTotals& code : totals) {
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(code.code)
                     .arg(code.people)
                     .arg(code.robots)
                     .arg(code.lastClick.isValid()
                              ? code.lastClick.toString(QStringLiteral("yyyy-MM-ddTHH:mmt"))
                              : QStringLiteral("-"));
    }
    return lines.join(QLatin1Char('|'));
}

// Renders one entry per day as "MM-dd people/robots"; for example, 16 December with three people
// and one robot reads "12-16 3/1".
QString daysText(const std::vector<DayClicks>& days) {
    QStringList lines;
    for (const DayClicks& day : days) {
        lines << QStringLiteral("%1 %2/%3")
                     .arg(day.day.toString(QStringLiteral("MM-dd")))
                     .arg(day.people)
                     .arg(day.robots);
    }
    return lines.join(QLatin1Char('|'));
}

// Renders one entry per host as "host people/robots", in the order the store returns them, so the
// tests also check the ranking.
QString hostsText(const std::vector<ReferrerClicks>& hosts) {
    QStringList lines;
    for (const ReferrerClicks& host : hosts) {
        lines << QStringLiteral("%1 %2/%3").arg(host.host).arg(host.people).arg(host.robots);
    }
    return lines.join(QLatin1Char('|'));
}

// Two codes over three days of December 2026, with referrers.
const QByteArray Sample = "2026-12-14T08\tAb3\tp\tnews.example.org\n"
                          "2026-12-14T09\tAb3\tr\t\n"
                          "2026-12-16T14\tAb3\tp\tforum.example.net\n"
                          "2026-12-16T20\tAb3\tr\tforum.example.net\n"
                          "2026-12-16T11\tx.y\tp\tnews.example.org\n"
                          "2026-12-16T12\tx.y\tp\tnews.example.org\n"
                          "2026-12-18T01\tbot-only\tr\tcrawler.example\n"
                          "2026-12-18T02\tbot-only\tr\tcrawler.example\n"
                          "2026-12-18T03\tbot-only\tr\tcrawler.example\n";

// Masking with 07777 keeps the permission bits and drops the file type. A failed stat gives 0, so
// a missing file can never pass as 0600.
mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

class TestStatsStore : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void fileIsPrivate_data();
    void fileIsPrivate();
    void updatesAddUp();
    void manyRowsAddUp();
    void countsAndLogsSurviveReopening();
    void rollbackLeavesNothing();
    void oneWriterAtATime();
    void filesItCannotTake_data();
    void filesItCannotTake();
    void totals();
    void perDay_data();
    void perDay();
    void topReferrers_data();
    void topReferrers();
    void forgetCode();

  private:
    // The file lives inside the current test's folder, which init replaces before every test
    // function, so each test starts without a database.
    QString path() const { return m_dir->filePath(QStringLiteral("kurz-stats-test.sqlite")); }
    // Assigning a new QTemporaryDir destroys the previous one, and that removes the previous
    // test's folder and files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestStatsStore::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The four rows cover a new file and an existing empty file with wide permissions, each under a
// narrow or an open umask. In every case the store must leave the file at exactly 0600.
void TestStatsStore::fileIsPrivate_data() {
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("existingMode"); // 0: no file yet

    QTest::newRow("new, umask 022") << 022 << 0;
    QTest::newRow("new, umask 000") << 0 << 0;
    QTest::newRow("empty file 0644") << 022 << 0644;
    QTest::newRow("empty file 0666") << 0 << 0666;
}

void TestStatsStore::fileIsPrivate() {
    QFETCH(int, umask);
    QFETCH(int, existingMode);
    // The pre-made file gets its mode from chmod, because the mode of a file created by open is
    // narrowed by the umask.
    if (existingMode != 0) {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(::chmod(QFile::encodeName(path()).constData(), mode_t(existingMode)), 0);
    }
    // The umask belongs to the whole process, so it is set only around the store's lifetime and
    // put back before the checks.
    const mode_t old = ::umask(mode_t(umask));
    {
        // The block ends the store's life, so the mode and the folder listing are checked on a
        // closed database.
        StatsStore store(path());
        // The fields are the log name, 100 bytes read, the tail "x", no skipped lines and not
        // finished.
        add(store, Sample, {QStringLiteral("2026-12.log"), 100, "x", 0, false});
    }
    ::umask(old);
    QCOMPARE(modeOf(path()), mode_t(0600));
    // No journal or other file of the database stays beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files),
             QStringList{QStringLiteral("kurz-stats-test.sqlite")});
}

void TestStatsStore::updatesAddUp() {
    StatsStore store(path());
    // The first update gives Ab3 one person at 14:00 and one robot.
    add(store, "2026-12-16T14\tAb3\tp\tnews.example.org\n2026-12-16T15\tAb3\tr\t\n");
    // A later update with an earlier hour of the same day keeps the later last click.
    add(store, "2026-12-16T09\tAb3\tp\tnews.example.org\n2026-12-16T23\tAb3\tr\t\n");
    // Counts add across updates: 1+1 people and 1+1 robots. The second update's person clicked at
    // 09:00, earlier than 14:00, and its robot at 23:00 does not count as a last click.
    QCOMPARE(totalsText(store.totals()), QStringLiteral("Ab3 2 2 2026-12-16T14:00UTC"));
    // The only host is news.example.org, with one person from each update. The robot lines have
    // empty referrers, and these add no host.
    QCOMPARE(hostsText(store.topReferrers(std::nullopt, 10)),
             QStringLiteral("news.example.org 2/0"));
}

// The rows go into the database many to a statement: counts on both sides of a full statement
// (and the rows left after the last one) land whole, the first time and added the second.
void TestStatsStore::manyRowsAddUp() {
    QByteArray lines;
    // 3 codes × 45 days = 135 (code, day) rows and 3 × 45 referrer rows: two full statements
    // and a rest of 7.
    for (const char* code : {"a", "b", "c"}) {
        for (int day = 0; day < 45; ++day) {
            // Each code gets one person at 10:00 on each day from 2026-10-01 to 2026-11-14, which
            // is 1 October plus 44 days, each from its own host.
            const QDate date = QDate(2026, 10, 1).addDays(day);
            lines += date.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + "T10\t" + code +
                     "\tp\tsite" + QByteArray::number(day) + ".example\n";
        }
    }
    StatsStore store(path());
    add(store, lines);
    // The same lines go in twice, so each code has 2 × 45 = 90 people and each day has 3 codes × 2
    // = 6.
    add(store, lines);
    QCOMPARE(totalsText(store.totals()),
             QStringLiteral("a 90 0 2026-11-14T10:00UTC|b 90 0 2026-11-14T10:00UTC|"
                            "c 90 0 2026-11-14T10:00UTC"));
    // A 45-day window ending on 2026-11-14 starts on 2026-10-01, so it covers exactly the days
    // written.
    const std::vector<kurz::DayClicks> days = store.perDay(std::nullopt, QDate(2026, 11, 14), 45);
    QCOMPARE(days.size(), std::size_t(45));
    for (const kurz::DayClicks& day : days) {
        QCOMPARE(day.people, 6);
    }
    // The last rows written: those of c.
    for (const kurz::DayClicks& day : store.perDay(QStringLiteral("c"), QDate(2026, 11, 14), 45)) {
        QCOMPARE(day.people, 2);
    }
    // c has 45 distinct hosts, and a limit of 100 lets all of them through.
    QCOMPARE(store.topReferrers(QStringLiteral("c"), 100).size(), std::size_t(45));
}

void TestStatsStore::countsAndLogsSurviveReopening() {
    // The two logs differ in every field, so a mix-up of fields or of logs during the round trip
    // would show.
    const LogState december{QStringLiteral("2026-12.log"), 1234, QByteArray(64, 'x'), 3, false};
    const LogState november{QStringLiteral("2026-11.log"), 99, "tail\n", 0, true};
    {
        StatsStore store(path());
        store.beginUpdate();
        store.commitUpdate(tallyOf(Sample), {december, november});
    }
    StatsStore store(path());
    // Codes come back in byte order: "Ab3", "bot-only", "x.y". Ab3's last click stays at its
    // person's 14:00, even though its robot came at 20:00.
    QCOMPARE(totalsText(store.totals()),
             QStringLiteral("Ab3 2 2 2026-12-16T14:00UTC|bot-only 0 3 -|x.y 2 0 "
                            "2026-12-16T12:00UTC"));
    const auto logs = store.logStates();
    QCOMPARE(logs.size(), 2);
    for (const LogState& expected : {december, november}) {
        const LogState found = logs.value(expected.name);
        QCOMPARE(found.readBytes, expected.readBytes);
        QCOMPARE(found.tail, expected.tail);
        QCOMPARE(found.skipped, expected.skipped);
        QCOMPARE(found.finished, expected.finished);
    }
    // Sample has no bad lines, so the 3 can only come from the logs' skipped counts, which are 3
    // and 0.
    QCOMPARE(store.skippedLines(), 3);
}

void TestStatsStore::rollbackLeavesNothing() {
    StatsStore store(path());
    // The first update writes Sample and a log that has read 10 bytes.
    add(store, Sample, {QStringLiteral("2026-12.log"), 10, "a", 1, false});
    store.beginUpdate();
    // The rolled-back update wrote nothing, so nothing of the first update may be lost.
    store.rollbackUpdate();
    // After a rollback the store takes the next update as usual.
    add(store, "2026-12-16T14\tAb3\tp\t\n");
    // Ab3 has 2 people from Sample and 1 from the last update, which gives 3.
    QCOMPARE(store.totalsOf(QStringLiteral("Ab3")).people, 3);
    // The last update passes no log state, so the 10 read bytes from the first update must
    // survive.
    QCOMPARE(store.logStates().value(QStringLiteral("2026-12.log")).readBytes, 10);
}

void TestStatsStore::oneWriterAtATime() {
    // Two windows (or a window and the command line) on the same web space: the second waits
    // for the first one's update and then gives up, instead of counting the same bytes twice.
    StatsStore first(path());
    // Two stores open the same file through two separate connections.
    StatsStore second(path());
    add(first, Sample);
    first.beginUpdate();
    // first holds an open update, so second cannot start one of its own. A forgetCode, which also
    // writes, is refused with the same error.
    QVERIFY_THROWS_EXCEPTION(kurz::StatsBusyError, second.beginUpdate());
    QVERIFY_THROWS_EXCEPTION(kurz::StatsBusyError, second.forgetCode(QStringLiteral("Ab3")));
    // Reading goes on meanwhile.
    QCOMPARE(second.totalsOf(QStringLiteral("Ab3")).people, 2);
    // The commit ends first's update, and only after that can second begin.
    first.commitUpdate(tallyOf("2026-12-16T14\tAb3\tp\t\n"), {});
    second.beginUpdate();
    second.commitUpdate(tallyOf("2026-12-16T14\tAb3\tp\t\n"), {});
    // The count is 2 from Sample plus one from each store's update, which gives 4. Reading it
    // through first shows that second's write landed in the same file.
    QCOMPARE(first.totalsOf(QStringLiteral("Ab3")).people, 4);
}

void TestStatsStore::filesItCannotTake_data() {
    QTest::addColumn<QByteArray>("content");
    // A version of -1 means the content is written as the file. Any other number is set as
    // user_version in a database the store made first.
    QTest::addColumn<int>("version"); // set in a database made first; -1: content is the file

    QTest::newRow("not a database") << QByteArray("kurz.ini\n[Settings]\nHost=x\n") << -1;
    QTest::newRow("a newer kurz's database") << QByteArray() << 2;
}

void TestStatsStore::filesItCannotTake() {
    QFETCH(QByteArray, content);
    QFETCH(int, version);
    if (version < 0) {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    } else {
        { StatsStore store(path()); }
        // A named connection leaves Qt's default connection alone. db is reset to an empty handle
        // before removeDatabase, because Qt warns when a connection is removed while a handle to
        // it still exists.
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(path());
        QVERIFY(db.open());
        QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    }
    // These are the file's bytes before the refused open. Comparing them afterwards shows the
    // store neither rewrote nor upgraded the file.
    const QByteArray before = [this] {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    try {
        // The constructor has to throw. Reaching the next line fails the row.
        StatsStore store(path());
        QFAIL("the file was taken");
    } catch (const kurz::StatsError& error) {
        // The message must name the file and start with the program's German wording.
        QVERIFY2(error.message().contains(path()), qPrintable(error.message()));
        QVERIFY2(error.message().startsWith(QStringLiteral("Die Klickstatistik")),
                 qPrintable(error.message()));
    }
    QFile file(path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestStatsStore::totals() {
    StatsStore store(path());
    // A new store has no totals, so the rendering is an empty string.
    QCOMPARE(totalsText(store.totals()), QString());
    add(store, Sample);
    // The last click is a person's: robots that come later do not move it; a code only robots
    // fetched has none.
    QCOMPARE(totalsText(store.totals()),
             QStringLiteral("Ab3 2 2 2026-12-16T14:00UTC|bot-only 0 3 -|x.y 2 0 "
                            "2026-12-16T12:00UTC"));
    QCOMPARE(totalsText({store.totalsOf(QStringLiteral("x.y"))}),
             QStringLiteral("x.y 2 0 2026-12-16T12:00UTC"));
    // Codes are case-sensitive, so X.y matches nothing. totalsOf still returns a zeroed row
    // carrying the asked code and no last click.
    QCOMPARE(totalsText({store.totalsOf(QStringLiteral("X.y"))}), QStringLiteral("X.y 0 0 -"));
}

void TestStatsStore::perDay_data() {
    QTest::addColumn<QString>("code"); // empty: all
    QTest::addColumn<QDate>("lastDay");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("expected");

    // The result has `days` entries ending at lastDay, and days without clicks appear as 0/0. On
    // 12-16, the three people are Ab3's one and x.y's two.
    QTest::newRow("all, the whole range")
        << QString() << QDate(2026, 12, 18) << 5
        << QStringLiteral("12-14 1/1|12-15 0/0|12-16 3/1|12-17 0/0|12-18 0/3");
    QTest::newRow("one code") << QStringLiteral("Ab3") << QDate(2026, 12, 18) << 5
                              << QStringLiteral(
                                     "12-14 1/1|12-15 0/0|12-16 1/1|12-17 0/0|12-18 0/0");
    // Two days ending on 12-17 start at 12-16, so 12-14 and 12-18 fall outside the window.
    QTest::newRow("window ends before the last click")
        << QString() << QDate(2026, 12, 17) << 2 << QStringLiteral("12-16 3/1|12-17 0/0");
    QTest::newRow("window begins after the first click")
        << QStringLiteral("Ab3") << QDate(2026, 12, 20) << 3
        << QStringLiteral("12-18 0/0|12-19 0/0|12-20 0/0");
    QTest::newRow("one day") << QString() << QDate(2026, 12, 14) << 1
                             << QStringLiteral("12-14 1/1");
    // Zero days give an empty list.
    QTest::newRow("no days") << QString() << QDate(2026, 12, 14) << 0 << QString();
    // An unknown code still gives every day of the window, all at 0/0.
    QTest::newRow("unknown code") << QStringLiteral("nope") << QDate(2026, 12, 15) << 2
                                  << QStringLiteral("12-14 0/0|12-15 0/0");
}

void TestStatsStore::perDay() {
    QFETCH(QString, code);
    QFETCH(QDate, lastDay);
    QFETCH(int, days);
    StatsStore store(path());
    add(store, Sample);
    // An empty code in the data table stands for all codes and is passed as nullopt.
    QTEST(
        daysText(store.perDay(code.isEmpty() ? std::nullopt : std::optional(code), lastDay, days)),
        "expected");
}

void TestStatsStore::topReferrers_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("expected");

    // news.example.org has 3 people (Ab3's one and x.y's two). crawler.example comes last even
    // though it has the most robot clicks, so robots alone do not lift a host above one that
    // people came from.
    QTest::newRow("all") << QString() << 10
                         << QStringLiteral("news.example.org 3/0|forum.example.net 1/1|"
                                           "crawler.example 0/3");
    // A limit of 2 cuts the list after the top two hosts.
    QTest::newRow("the top two") << QString() << 2
                                 << QStringLiteral("news.example.org 3/0|forum.example.net 1/1");
    // Both hosts tie at one person for Ab3, and forum.example.net, which also has a robot, comes
    // first. Ab3's robot line has an empty referrer and does not show up as a host.
    QTest::newRow("one code") << QStringLiteral("Ab3") << 10
                              << QStringLiteral("forum.example.net 1/1|news.example.org 1/0");
    // A code with no rows gives an empty list, not an error.
    QTest::newRow("a code without referrers") << QStringLiteral("nope") << 10 << QString();
}

void TestStatsStore::topReferrers() {
    QFETCH(QString, code);
    QFETCH(int, limit);
    StatsStore store(path());
    add(store, Sample);
    QTEST(hostsText(store.topReferrers(code.isEmpty() ? std::nullopt : std::optional(code), limit)),
          "expected");
}

void TestStatsStore::forgetCode() {
    StatsStore store(path());
    // The log has read all of Sample, keeps its last 64 bytes as the tail and has 2 skipped lines.
    add(store, Sample, {QStringLiteral("2026-12.log"), Sample.size(), Sample.right(64), 2, false});
    store.forgetCode(QStringLiteral("Ab3"));
    QCOMPARE(totalsText(store.totals()),
             QStringLiteral("bot-only 0 3 -|x.y 2 0 2026-12-16T12:00UTC"));
    // forum.example.net disappears because only Ab3 came from it. news.example.org keeps only
    // x.y's two people.
    QCOMPARE(hostsText(store.topReferrers(std::nullopt, 10)),
             QStringLiteral("news.example.org 2/0|crawler.example 0/3"));
    // 12-14 drops to 0/0 because only Ab3 clicked that day.
    QCOMPARE(daysText(store.perDay(std::nullopt, QDate(2026, 12, 18), 5)),
             QStringLiteral("12-14 0/0|12-15 0/0|12-16 2/0|12-17 0/0|12-18 0/3"));
    // A site only the forgotten code was reached from is gone from the list.
    store.forgetCode(QStringLiteral("bot-only"));
    QCOMPARE(hostsText(store.topReferrers(std::nullopt, 10)),
             QStringLiteral("news.example.org 2/0"));
    QCOMPARE(totalsText(store.totals()), QStringLiteral("x.y 2 0 2026-12-16T12:00UTC"));
    // Counts that come after the forgetting start from nothing.
    add(store, "2026-12-18T05\tAb3\tp\tforum.example.net\n");
    QCOMPARE(totalsText({store.totalsOf(QStringLiteral("Ab3"))}),
             QStringLiteral("Ab3 1 0 2026-12-18T05:00UTC"));
    // This window is three days ending on 12-18. bot-only's three robots on 12-18 are gone with
    // it, which leaves the new person alone.
    QCOMPARE(daysText(store.perDay(std::nullopt, QDate(2026, 12, 18), 3)),
             QStringLiteral("12-16 2/0|12-17 0/0|12-18 1/0"));
    // What was read stays read: the next refresh does not count the code's old clicks again.
    QCOMPARE(store.logStates().value(QStringLiteral("2026-12.log")).readBytes, Sample.size());
    // The 2 comes from the log state, which forgetting a code does not touch.
    QCOMPARE(store.skippedLines(), 2);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestStatsStore)
#include "tst_statsstore.moc"
