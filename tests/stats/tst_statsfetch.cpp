// "Statistik aktualisieren" against month logs in memory: only new bytes are read, a log that
// was begun anew is counted from its start, a month that is over is read once more and never
// again, and a cancelled or failed fetch leaves the store as it was.
#include "MemoryStatsSource.h"
#include "StatsErrors.h"
#include "StatsFetch.h"

#include <QTemporaryDir>
#include <QtTest>

using kurz::LogState;
using kurz::StatsFetch;
using kurz::StatsFetchOptions;
using kurz::StatsFetchResult;
using kurz::StatsStore;
using kurz::test::MemoryStatsSource;

namespace {

const QString December = QStringLiteral("2026-12.log");
const QString January = QStringLiteral("2027-01.log");

QDateTime utc(int year, int month, int day, int hour, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

// count lines of the person clicks on code at the given day and hour.
QByteArray clicks(int count, const QByteArray& code = "Ab3",
                  const QByteArray& stamp = "2026-12-16T14", char kind = 'p') {
    QByteArray lines;
    for (int i = 0; i < count; ++i) {
        lines += stamp + '\t' + code + '\t' + kind + "\tnews.example.org\n";
    }
    return lines;
}

qint64 people(const StatsStore& store, const QString& code = QStringLiteral("Ab3")) {
    return store.totalsOf(code).people;
}

// Everything a view could show of the store, and what was read of the logs.
QString snapshot(const StatsStore& store) {
    QStringList text;
    for (const auto& code : store.totals()) {
        text << QStringLiteral("%1:%2/%3").arg(code.code).arg(code.people).arg(code.robots);
    }
    for (const auto& host : store.topReferrers(std::nullopt, 100)) {
        text << QStringLiteral("%1:%2/%3").arg(host.host).arg(host.people).arg(host.robots);
    }
    const auto logs = store.logStates();
    for (const LogState& log : logs) {
        text << QStringLiteral("%1:%2:%3:%4:%5")
                    .arg(log.name)
                    .arg(log.readBytes)
                    .arg(QString::fromLatin1(log.tail.toHex()))
                    .arg(log.skipped)
                    .arg(log.finished);
    }
    text.sort();
    return text.join(QLatin1Char(' '));
}

// The referring hosts of each of codes, as "code host people robots".
QStringList referrersOf(const StatsStore& store, const QStringList& codes) {
    QStringList text;
    for (const QString& code : codes) {
        for (const auto& host : store.topReferrers(code, 100)) {
            text << QStringLiteral("%1 %2 %3 %4")
                        .arg(code, host.host)
                        .arg(host.people)
                        .arg(host.robots);
        }
    }
    return text;
}

} // namespace

class TestStatsFetch : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void wholeLinesOnly();
    void bigPiecesCountedOnTwoThreads();
    void onlyNewBytesAreRead();
    void newLogUnderTheOldName_data();
    void newLogUnderTheOldName();
    void monthChange_data();
    void monthChange();
    void finishedLogsLastPieceIsSkipped();
    void onlyMonthLogsAreRead();
    void skippedLinesCountOnce();
    void cancel_data();
    void cancel();
    void failedSourceLeavesStore();
    void anotherFetchIsRunning();
    void progress();

  private:
    StatsFetchResult fetch(QDateTime now = utc(2026, 12, 16, 15));
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StatsStore> m_store;
    MemoryStatsSource m_source;
    StatsFetchOptions m_options;
};

void TestStatsFetch::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = std::make_unique<StatsStore>(m_dir->filePath(QStringLiteral("stats.sqlite")));
    m_source = MemoryStatsSource();
    m_options = StatsFetchOptions();
}

StatsFetchResult TestStatsFetch::fetch(QDateTime now) {
    m_options.now = now;
    return StatsFetch(*m_store, m_source, m_options).run();
}

void TestStatsFetch::wholeLinesOnly() {
    // The server may be writing the last line right now: it is counted on the next fetch.
    const QByteArray line = clicks(1);
    m_source.files[December] = clicks(3) + line.left(10);
    QCOMPARE(fetch().records, 3);
    QCOMPARE(people(*m_store), 3);
    QCOMPARE(m_store->logStates().value(December).readBytes, 3 * line.size());
    m_source.files[December] += line.mid(10) + clicks(1);
    QCOMPARE(fetch().records, 2);
    QCOMPARE(people(*m_store), 5);
    QCOMPARE(m_store->skippedLines(), 0);
}

void TestStatsFetch::bigPiecesCountedOnTwoThreads() {
    // A big log is counted in two halves on two threads: the same store as when it is counted
    // in small pieces on one, with days and hosts on both sides of the middle and a bad line.
    QByteArray log;
    for (int i = 0; i < 20000; ++i) {
        const QByteArray day = QByteArray::number(10 + i % 7);
        log += "2026-12-" + day + "T1" + QByteArray::number(i % 10) + "\tc" +
               QByteArray::number(i % 37) + (i % 4 == 0 ? "\tr\t" : "\tp\t") +
               (i % 3 == 0 ? QByteArray() : "s" + QByteArray::number(i % 5) + ".example") + '\n';
        if (i == 10001) {
            log += "not a record\n";
        }
    }
    QVERIFY(log.size() > 512 * 1024); // twice the least piece split in two
    m_source.files[December] = log;
    const StatsFetchResult whole = fetch();
    QCOMPARE(whole.records, 20000);
    QCOMPARE(whole.skipped, 1);
    const QString twoThreads = snapshot(*m_store);
    const auto days = m_store->perDay(QStringLiteral("c5"), QDate(2026, 12, 16), 7);
    const QStringList hosts = referrersOf(*m_store, {"c0", "c5", "c36"});

    init();
    m_source.files[December] = log;
    m_options.chunkBytes = 64 * 1024; // too small to be worth a second thread
    QCOMPARE(fetch().records, 20000);
    QCOMPARE(snapshot(*m_store), twoThreads);
    QCOMPARE(referrersOf(*m_store, {"c0", "c5", "c36"}), hosts);
    const auto oneThreadDays = m_store->perDay(QStringLiteral("c5"), QDate(2026, 12, 16), 7);
    for (std::size_t i = 0; i < days.size(); ++i) {
        QCOMPARE(days[i].people, oneThreadDays[i].people);
        QCOMPARE(days[i].robots, oneThreadDays[i].robots);
    }
    QCOMPARE(m_store->totalsOf(QStringLiteral("c5")).lastClick, utc(2026, 12, 16, 19));
}

void TestStatsFetch::onlyNewBytesAreRead() {
    m_source.files[December] = clicks(1000);
    fetch();
    QCOMPARE(m_source.takeReads(),
             QStringList{December + QStringLiteral("@0+") + QString::number(clicks(1000).size())});
    const qint64 end = clicks(1000).size();
    const QByteArray added = clicks(10, "x.y");
    m_source.files[December] += added;
    const StatsFetchResult result = fetch();
    // The 64 bytes before the end read last time, to tell the log is the same, and the new ones.
    QCOMPARE(
        m_source.takeReads(),
        QStringList{QStringLiteral("%1@%2+%3").arg(December).arg(end - 64).arg(64 + added.size())});
    QCOMPARE(result.bytesRead, 64 + added.size());
    QCOMPARE(result.records, 10);
    QCOMPARE(people(*m_store), 1000);
    QCOMPARE(people(*m_store, QStringLiteral("x.y")), 10);
    // Nothing new: nothing changes.
    const QString before = snapshot(*m_store);
    QCOMPARE(fetch().records, 0);
    QCOMPARE(snapshot(*m_store), before);
}

void TestStatsFetch::newLogUnderTheOldName_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");  // the log's bytes at the second fetch
    QTest::addColumn<qint64>("people");     // of Ab3 and x.y after the second fetch
    QTest::addColumn<QStringList>("reads"); // of the second fetch

    const QByteArray old = clicks(100);
    const qint64 end = old.size();
    const auto at = [](qint64 offset, qint64 bytes) {
        return QStringLiteral("2026-12.log@%1+%2").arg(offset).arg(bytes);
    };
    // Deleted on the web space, then begun anew by the next clicks.
    QTest::newRow("shorter") << old << clicks(5, "x.y") << qint64(105)
                             << QStringList{at(end - 64, -1), at(0, clicks(5, "x.y").size())};
    // Replaced by another log of the same size or larger: the bytes before the end differ.
    const QByteArray other = clicks(100, "x.z") + clicks(3, "x.y");
    QTest::newRow("changed before the end")
        << old << other << qint64(103)
        << QStringList{at(end - 64, other.size() - end + 64), at(0, other.size())};
    const QByteArray sameSize = clicks(99) + clicks(1, "x.y", "2026-12-16T15");
    QTest::newRow("changed in the last line")
        << old << sameSize << qint64(200) << QStringList{at(end - 64, 64), at(0, end)};
    // Less than 64 bytes were read: the whole log comes in the first read.
    const QByteArray one = clicks(1);
    QTest::newRow("short log begun anew") << one << clicks(2, "x.y", "2026-12-17T01") << qint64(3)
                                          << QStringList{at(0, clicks(2).size())};
    // The same log with more lines: no new log.
    QTest::newRow("appended") << old << old + clicks(2, "x.y") << qint64(102)
                              << QStringList{at(end - 64, 64 + clicks(2, "x.y").size())};
    // Gone (the folder deleted): its counts stay, nothing else happens.
    QTest::newRow("gone") << old << QByteArray() << qint64(100) << QStringList();
}

void TestStatsFetch::newLogUnderTheOldName() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    m_source.files[December] = before;
    fetch();
    m_source.takeReads();
    if (after.isEmpty()) {
        m_source.files.remove(December);
    } else {
        m_source.files[December] = after;
    }
    fetch();
    QTEST(m_source.takeReads(), "reads");
    QTEST(people(*m_store) + people(*m_store, QStringLiteral("x.y")), "people");
    // The new log is followed from where it now ends.
    if (!after.isEmpty()) {
        QCOMPARE(m_store->logStates().value(December).readBytes, after.size());
        QCOMPARE(m_store->logStates().value(December).tail, after.right(64));
        const QString settled = snapshot(*m_store);
        fetch();
        QCOMPARE(snapshot(*m_store), settled);
    }
}

void TestStatsFetch::monthChange_data() {
    QTest::addColumn<bool>("januaryLog");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("decemberFinished");

    QTest::newRow("December, in December") << false << utc(2026, 12, 31, 23, 59) << false;
    QTest::newRow("January's log, first hour of January")
        << true << utc(2027, 1, 1, 0, 30) << false;
    QTest::newRow("January's log, later in January") << true << utc(2027, 1, 1, 1, 0) << true;
    // Nobody clicked since: the server's clock has not shown that December is over.
    QTest::newRow("no January log, in February") << false << utc(2027, 2, 3, 12) << false;
    // A desktop clock behind the server's.
    QTest::newRow("January's log, desktop still in December")
        << true << utc(2026, 12, 31, 22) << false;
}

void TestStatsFetch::monthChange() {
    QFETCH(bool, januaryLog);
    QFETCH(QDateTime, now);
    QFETCH(bool, decemberFinished);
    m_source.files[December] = clicks(3);
    fetch(utc(2026, 12, 31, 20));
    // A click in flight at midnight lands in December's log after January's began.
    m_source.files[December] += clicks(1, "Ab3", "2026-12-31T23");
    if (januaryLog) {
        m_source.files[January] = clicks(2, "Ab3", "2027-01-01T00");
    }
    m_source.takeReads();
    fetch(now);
    QCOMPARE(people(*m_store), januaryLog ? 6 : 4);
    QCOMPARE(m_store->logStates().value(December).finished, decemberFinished);
    QCOMPARE(m_store->logStates().value(January).finished, false);
    // A finished month is not asked for again; the current one always is.
    m_source.takeReads();
    fetch(now.addDays(1));
    const QStringList names = [this] {
        QStringList names;
        for (const auto& read : m_source.reads) {
            names << read.name;
        }
        return names;
    }();
    QCOMPARE(names.contains(December), !decemberFinished);
    QCOMPARE(names.contains(January), januaryLog);
}

void TestStatsFetch::finishedLogsLastPieceIsSkipped() {
    // A log cut off within a line (a full disk) will never end that line once its month is over.
    m_source.files[December] = clicks(2) + "2026-12-31T23\tAb";
    m_source.files[January] = clicks(1, "Ab3", "2027-01-02T10");
    fetch(utc(2026, 12, 31, 23));
    QCOMPARE(m_store->skippedLines(), 0);
    fetch(utc(2027, 1, 2, 12));
    QCOMPARE(m_store->skippedLines(), 1);
    QCOMPARE(m_store->logStates().value(December).readBytes, m_source.files[December].size());
    QCOMPARE(people(*m_store), 3);
}

void TestStatsFetch::onlyMonthLogsAreRead() {
    m_source.files[December] = clicks(1);
    for (const char* name :
         {"index.html", "2026-13.log", "2026-00.log", "2026-1.log", "2026-12.log.bak",
          "0000-01.log", "2026-12.LOG", ".2026-12.log", "2026-12.log-journal", "12-2026.log"}) {
        m_source.files[QString::fromLatin1(name)] = clicks(5);
    }
    fetch();
    QCOMPARE(m_source.takeReads(),
             QStringList{December + QStringLiteral("@0+") + QString::number(clicks(1).size())});
    QCOMPARE(people(*m_store), 1);
}

void TestStatsFetch::skippedLinesCountOnce() {
    m_source.files[December] = clicks(1) + "garbage\n" + clicks(1);
    m_source.files[QStringLiteral("2026-11.log")] = "\n" + clicks(1, "x.y", "2026-11-30T10");
    QCOMPARE(fetch().skipped, 2);
    m_source.files[December] += "2026-12-16T14\tAb3\tq\t\n" + clicks(1);
    QCOMPARE(fetch().skipped, 1);
    QCOMPARE(m_store->skippedLines(), 3);
    QCOMPARE(m_store->logStates().value(December).skipped, 2);
    QCOMPARE(people(*m_store), 3);
}

void TestStatsFetch::cancel_data() {
    QTest::addColumn<QString>("when");

    QTest::newRow("before the fetch") << QStringLiteral("start");
    QTest::newRow("while a log is read") << QStringLiteral("read");
    QTest::newRow("between two logs") << QStringLiteral("progress");
}

void TestStatsFetch::cancel() {
    QFETCH(QString, when);
    // November's log is not over yet: a click of its last moment may still come.
    const QDateTime now = utc(2026, 12, 1, 0, 30);
    m_source.files[QStringLiteral("2026-11.log")] = clicks(100, "x.y", "2026-11-20T10");
    m_source.files[December] = clicks(10);
    fetch(now);
    m_source.files[QStringLiteral("2026-11.log")] += clicks(50, "x.y", "2026-11-21T10");
    m_source.files[December] += clicks(2000);
    const QString before = snapshot(*m_store);

    m_options.chunkBytes = 100; // many looks at the flag within one log
    if (when == QStringLiteral("start")) {
        m_options.cancelled->store(true);
    } else if (when == QStringLiteral("read")) {
        m_source.beforeRead = [this](const QString& name, qint64) {
            if (name == December) {
                m_options.cancelled->store(true);
            }
        };
    } else {
        m_options.progress = [this](const kurz::StatsFetchProgress& progress) {
            if (progress.logsDone == 1) {
                m_options.cancelled->store(true);
            }
        };
    }
    QVERIFY_THROWS_EXCEPTION(kurz::StatsCancelled, fetch(now));
    QCOMPARE(snapshot(*m_store), before);

    // The next fetch counts every click once.
    m_source.beforeRead = nullptr;
    m_options.progress = nullptr;
    m_options.cancelled->store(false);
    fetch(now);
    QCOMPARE(people(*m_store), 2010);
    QCOMPARE(people(*m_store, QStringLiteral("x.y")), 150);
}

void TestStatsFetch::failedSourceLeavesStore() {
    const QDateTime now = utc(2026, 12, 1, 0, 30);
    m_source.files[QStringLiteral("2026-11.log")] = clicks(3, "x.y", "2026-11-20T10");
    m_source.files[December] = clicks(10);
    fetch(now);
    m_source.files[QStringLiteral("2026-11.log")] += clicks(5, "x.y", "2026-11-21T10");
    m_source.files[December] += clicks(10);
    const QString before = snapshot(*m_store);
    m_source.beforeRead = [](const QString& name, qint64) {
        if (name == December) {
            throw kurz::KurzError(QStringLiteral("Die Verbindung wurde getrennt."));
        }
    };
    QVERIFY_THROWS_EXCEPTION(kurz::KurzError, fetch(now));
    QCOMPARE(snapshot(*m_store), before);
    m_source.beforeRead = nullptr;
    fetch(now);
    QCOMPARE(people(*m_store), 20);
    QCOMPARE(people(*m_store, QStringLiteral("x.y")), 8);
}

void TestStatsFetch::anotherFetchIsRunning() {
    m_source.files[December] = clicks(10);
    StatsStore other(m_dir->filePath(QStringLiteral("stats.sqlite")));
    other.beginUpdate();
    QVERIFY_THROWS_EXCEPTION(kurz::StatsBusyError, fetch());
    QCOMPARE(m_source.takeReads(), QStringList());
    other.rollbackUpdate();
    fetch();
    QCOMPARE(people(*m_store), 10);
}

void TestStatsFetch::progress() {
    m_source.files[QStringLiteral("2026-11.log")] = clicks(3, "x.y", "2026-11-20T10");
    m_source.files[December] = clicks(10);
    m_source.files[January] = QByteArray();
    QStringList seen;
    m_options.progress = [&seen](const kurz::StatsFetchProgress& progress) {
        seen << QStringLiteral("%1/%2 %3")
                    .arg(progress.logsDone)
                    .arg(progress.logsTotal)
                    .arg(progress.bytesRead);
    };
    fetch(utc(2026, 12, 20, 12));
    const qint64 november = clicks(3, "x.y").size();
    const qint64 all = november + clicks(10).size();
    QCOMPARE(seen,
             (QStringList{QStringLiteral("0/3 0"), QStringLiteral("1/3 %1").arg(november),
                          QStringLiteral("2/3 %1").arg(all), QStringLiteral("3/3 %1").arg(all)}));
}

QTEST_GUILESS_MAIN(TestStatsFetch)
#include "tst_statsfetch.moc"
