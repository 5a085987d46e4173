// "Statistik aktualisieren" (StatsRefreshJob on a PublishRun, over the program's Remotes) against
// the servers hosters run: vsftpd and Pure-FTPd (FTP, FTPES), ProFTPD (FTP, FTPES, SFTP) and
// OpenSSH (SFTP). What each refresh transferred is read from the server's own transfer log
// (ServerTransfers), not from kurz: a second refresh sends only the stored tail and the new
// clicks, a finished month is never fetched again, a replaced log is fetched from its start, and
// a cancel in the middle of a big log leaves the store as it was and unlocked.
#include "RemoteErrors.h"
#include "RemoteSite.h"
#include "ServerTransfers.h"
#include "StatsRefresh.h"
#include "StatsStore.h"
#include "WebSpace.h"

#include <QDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <functional>
#include <unistd.h>

using namespace kurz;
using namespace kurz::test;

Q_DECLARE_METATYPE(kurz::test::ServerKind)

namespace {

const QString Stats = QStringLiteral("config.php.stats");
// Downloaded after every refresh: once the server has logged it, it has logged the refresh too.
const QString Marker = QStringLiteral("marke.txt");

// "YYYY-MM.log" of the month monthsBack months before today's (UTC).
QString monthLog(int monthsBack) {
    return QDateTime::currentDateTimeUtc()
               .date()
               .addMonths(-monthsBack)
               .toString(QStringLiteral("yyyy-MM")) +
           QStringLiteral(".log");
}

QString inStats(const QString& log) {
    return Stats + QLatin1Char('/') + log;
}

// Records as server/index.php appends them to log: count of them on the days of its month, every
// third one by a robot, every fourth one from another site.
QByteArray clicks(const QString& log, const char* code, int count) {
    const QDate first = QDate::fromString(log.left(7) + QStringLiteral("-01"), Qt::ISODate);
    QByteArray pattern; // the 84 lines that repeat
    for (int i = 0; i < 84; ++i) {
        pattern += first.addDays(i % 28).toString(Qt::ISODate).toLatin1() + 'T' +
                   QByteArray::number(10 + i % 10) + '\t' + code + '\t' + (i % 3 == 2 ? 'r' : 'p') +
                   '\t' + (i % 4 == 3 ? "forum.example.net" : "") + '\n';
    }
    const qsizetype lineEnds = count % 84;
    qsizetype cut = 0;
    for (qsizetype i = 0; i < lineEnds; ++i)
        cut = pattern.indexOf('\n', cut) + 1;
    return pattern.repeated(count / 84) + pattern.left(cut);
}

qint64 people(int count) {
    return count - count / 3;
}

QStringList describe(const std::vector<CodeTotals>& totals) {
    QStringList lines;
    for (const CodeTotals& code : totals)
        lines.append(QStringLiteral("%1 %2 %3 %4")
                         .arg(code.code)
                         .arg(code.people)
                         .arg(code.robots)
                         .arg(code.lastClick.toString(Qt::ISODate)));
    return lines;
}

QStringList describe(const QHash<QString, LogState>& logs) {
    QStringList lines;
    for (const LogState& log : logs)
        lines.append(QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(log.name)
                         .arg(log.readBytes)
                         .arg(QString::fromLatin1(log.tail.toHex()))
                         .arg(log.skipped)
                         .arg(log.finished));
    lines.sort();
    return lines;
}

QString describe(const QList<ServerTransfer>& transfers) {
    QStringList parts;
    for (const ServerTransfer& transfer : transfers)
        parts.append(QStringLiteral("%1 %2").arg(transfer.name).arg(transfer.bytes));
    return parts.join(QStringLiteral(", "));
}

QString describe(std::exception_ptr failure) {
    if (!failure)
        return QStringLiteral("no failure");
    try {
        std::rethrow_exception(failure);
    } catch (const KurzError& error) {
        return error.message();
    } catch (const PublishCancelled&) {
        return QStringLiteral("cancelled");
    } catch (...) {
        return QStringLiteral("another failure");
    }
}

// A web space on one of the servers hosters run, the statistics store beside a kurz.ini of its
// own, and the server's transfer log read refresh by refresh.
class ServerStats {
  public:
    explicit ServerStats(const ServerKind& serverKind)
        : site(serverKind), m_label(serverKind.label()),
          m_transfers(static_cast<const RealFtpServer&>(*site.server)) {
        if (!site.server->isRunning())
            return;
        QDir(site.server->webDir()).mkdir(Stats);
        site.server->setFileContent(Marker, "x\n");
    }

    // One "Statistik aktualisieren" as the window runs it. cancelAfter: the job's cancel flag is
    // set on the worker from the Remote's progress hook once that many bytes have arrived.
    std::exception_ptr refresh(StatsFetchResult& result, qint64 cancelAfter = -1) {
        WebSpaceServices services;
        services.makeRemote = [this, cancelAfter](const Login& login, RemoteHooks hooks) {
            if (cancelAfter >= 0) {
                hooks.progress = [cancelled = hooks.cancelled, cancelAfter](qint64 done, qint64) {
                    if (done >= cancelAfter)
                        *cancelled = true;
                };
            }
            return MakeRemote(login, site.options, std::move(hooks));
        };
        PublishReports reports;
        reports.askTrust = [](const TrustQuestion&) { return true; };
        auto shared = std::make_shared<StatsFetchResult>();
        PublishRun run(StatsRefreshJob(services, ini(), site.login(), shared), reports);
        const std::exception_ptr failure = run.wait();
        result = *shared;
        return failure;
    }

    // The downloads the server logged since the last call: a marker file is downloaded on a
    // connection of its own, and what the server logged before it is the refresh's.
    QList<ServerTransfer> transfersSinceLast() {
        auto remote = site.remote();
        remote->connect();
        remote->downloadFrom(Marker, 0);
        remote->disconnect();
        QList<ServerTransfer> all;
        qsizetype marker = -1;
        for (int tries = 0; tries < 500 && marker < 0; ++tries) {
            all = m_transfers.all();
            for (qsizetype i = m_seen; i < all.size() && marker < 0; ++i) {
                if (all[i].name == Marker)
                    marker = i;
            }
            if (marker < 0)
                QThread::msleep(20);
        }
        if (marker < 0) {
            qWarning("%s: the marker never appeared in %s", m_label.constData(),
                     m_transfers.logName());
            return {{QStringLiteral("(no marker)"), -1}};
        }
        const QList<ServerTransfer> since = all.mid(m_seen, marker - m_seen);
        m_seen = marker + 1;
        return since;
    }

    // Waits (up to 10 s) until the server has logged a download that wanted holds for, since the
    // last call of transfersSinceLast.
    bool waitForLogged(const std::function<bool(const ServerTransfer&)>& wanted) const {
        for (int tries = 0; tries < 500; ++tries) {
            const QList<ServerTransfer> all = m_transfers.all();
            if (std::any_of(all.begin() + std::min(m_seen, all.size()), all.end(), wanted))
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    void setLog(const QString& log, const QByteArray& bytes) {
        site.server->setFileContent(inStats(log), bytes);
    }
    void append(const QString& log, const QByteArray& bytes) {
        setLog(log, site.server->fileContent(inStats(log)) + bytes);
    }
    // What the server logs of one read of log from an offset on: over SFTP the size is asked
    // first, and libcurl opens the file for it (OpenSSH and ProFTPD log that open as a transfer
    // of 0 bytes); SIZE over FTP shows in no transfer log.
    QList<ServerTransfer> sizeAsked(const QString& log) const {
        if (site.kind == ConnectionKind::Sftp)
            return {{inStats(log), 0}};
        return {};
    }
    QList<ServerTransfer> read(const QString& log, qint64 bytes) const {
        return sizeAsked(log) + QList<ServerTransfer>{{inStats(log), bytes}};
    }
    QString storePath() const { return StatsFileOf(ini(), site.login()); }

    RemoteSite site;

  private:
    QString ini() const { return m_settings.filePath(QStringLiteral("kurz.ini")); }

    QByteArray m_label;
    QTemporaryDir m_settings;
    ServerTransfers m_transfers;
    qsizetype m_seen = 0;
};

// The rows: every server hosters run × the kinds it serves.
void addRealServerKinds() {
    QTest::addColumn<ServerKind>("serverKind");
    for (const ServerKind& kind : EveryServerKind()) {
        if (kind.real())
            QTest::newRow(kind.label().constData()) << kind;
    }
}

} // namespace

#define TRANSFERS(stats, expected)                                                                 \
    QCOMPARE(describe((stats).transfersSinceLast()), describe(expected))

#define REFRESH(stats, result)                                                                     \
    do {                                                                                           \
        const std::exception_ptr failure = (stats).refresh(result);                                \
        QVERIFY2(!failure, qPrintable(describe(failure)));                                         \
    } while (false)

class TestStatsRefreshServers : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        if (geteuid() != 0)
            QSKIP("the servers hosters run need root (a local account, chroot)");
        for (const char* name : {"ftp_proxy", "FTP_PROXY", "all_proxy", "ALL_PROXY"})
            qputenv(name, "http://127.0.0.1:9");
    }

    // A first refresh fetches the month's log whole; after new clicks the second fetches the
    // stored tail (to notice a replaced log) and the new bytes alone; with nothing new, the tail
    // alone.
    void fetchesOnlyTheNewBytes_data() { addRealServerKinds(); }
    void fetchesOnlyTheNewBytes() {
        QFETCH(ServerKind, serverKind);
        ServerStats stats(serverKind);
        QVERIFY2(stats.site.server->isRunning(), qPrintable(stats.site.server->errorString()));
        const QString log = monthLog(0);
        const QByteArray first = clicks(log, "alt", 30);
        stats.setLog(log, first);

        StatsFetchResult result;
        REFRESH(stats, result);
        QCOMPARE(result.records, 30);
        QCOMPARE(result.bytesRead, first.size());
        TRANSFERS(stats, stats.read(log, first.size()));

        const QByteArray more = clicks(log, "neu", 7);
        stats.append(log, more);
        REFRESH(stats, result);
        QCOMPARE(result.records, 7);
        TRANSFERS(stats, stats.read(log, StatsStore::TailBytes + more.size()));

        REFRESH(stats, result);
        QCOMPARE(result.records, 0);
        TRANSFERS(stats, stats.read(log, StatsStore::TailBytes));

        const StatsStore store(stats.storePath());
        QCOMPARE(store.totalsOf(QStringLiteral("alt")).people, people(30));
        QCOMPARE(store.totalsOf(QStringLiteral("neu")).people, people(7));
        QCOMPARE(store.totalsOf(QStringLiteral("neu")).robots, 7 - people(7));
        QCOMPARE(store.logStates().value(log).readBytes, first.size() + more.size());
    }

    // A later month's log appears: the month before is read to its end once more and finished;
    // after that the server sends none of it, whatever is appended to it.
    void finishesTheMonthBefore_data() { addRealServerKinds(); }
    void finishesTheMonthBefore() {
        QFETCH(ServerKind, serverKind);
        ServerStats stats(serverKind);
        QVERIFY2(stats.site.server->isRunning(), qPrintable(stats.site.server->errorString()));
        const QString older = monthLog(2);
        const QString newer = monthLog(1);
        const QByteArray olderClicks = clicks(older, "alt", 20);
        stats.setLog(older, olderClicks);

        StatsFetchResult result;
        REFRESH(stats, result);
        QCOMPARE(result.records, 20);
        TRANSFERS(stats, stats.read(older, olderClicks.size()));
        {
            const StatsStore store(stats.storePath());
            QVERIFY(!store.logStates().value(older).finished); // the last log: it may grow
        }

        const QByteArray late = clicks(older, "alt", 3);
        const QByteArray newerClicks = clicks(newer, "neu", 11);
        stats.append(older, late);
        stats.setLog(newer, newerClicks);
        REFRESH(stats, result);
        QCOMPARE(result.records, 3 + 11);
        TRANSFERS(stats, stats.read(older, StatsStore::TailBytes + late.size()) +
                             stats.read(newer, newerClicks.size()));
        {
            const StatsStore store(stats.storePath());
            const LogState state = store.logStates().value(older);
            QVERIFY(state.finished);
            QCOMPARE(state.readBytes, olderClicks.size() + late.size());
            QVERIFY(!store.logStates().value(newer).finished);
        }

        const QByteArray more = clicks(newer, "neu", 4);
        stats.append(older, clicks(older, "alt", 5));
        stats.append(newer, more);
        REFRESH(stats, result);
        QCOMPARE(result.records, 4);
        QCOMPARE(result.logsRead, 1);
        TRANSFERS(stats, stats.read(newer, StatsStore::TailBytes + more.size()));

        const StatsStore store(stats.storePath());
        QCOMPARE(store.totalsOf(QStringLiteral("alt")).people, people(20) + people(3));
        QCOMPARE(store.totalsOf(QStringLiteral("neu")).people, people(11) + people(4));
    }

    // A log replaced by a shorter one (the user cleared it): its size is below the stored read
    // end, so the server sends it whole; what was counted of the old one stays.
    void refetchesAReplacedLog_data() { addRealServerKinds(); }
    void refetchesAReplacedLog() {
        QFETCH(ServerKind, serverKind);
        ServerStats stats(serverKind);
        QVERIFY2(stats.site.server->isRunning(), qPrintable(stats.site.server->errorString()));
        const QString log = monthLog(0);
        const QByteArray old = clicks(log, "alt", 12);
        stats.setLog(log, old);
        StatsFetchResult result;
        REFRESH(stats, result);
        TRANSFERS(stats, stats.read(log, old.size()));

        const QByteArray replaced = clicks(log, "neu", 2);
        QVERIFY(replaced.size() < old.size() - StatsStore::TailBytes);
        stats.setLog(log, replaced);
        REFRESH(stats, result);
        QCOMPARE(result.records, 2);
        // The size is below the stored read end: nothing is sent before the read from the start.
        TRANSFERS(stats, stats.sizeAsked(log) + stats.read(log, replaced.size()));

        const StatsStore store(stats.storePath());
        QCOMPARE(store.totalsOf(QStringLiteral("alt")).people, people(12));
        QCOMPARE(store.totalsOf(QStringLiteral("alt")).robots, 12 - people(12));
        QCOMPARE(store.totalsOf(QStringLiteral("neu")).people, people(2));
        QCOMPARE(store.logStates().value(log).readBytes, replaced.size());
    }

    // A cancel while a big log comes in (the flag set from the progress hook once the first
    // bytes are there): the refresh ends as cancelled, the store holds exactly what it held,
    // nothing keeps it locked, and the next refresh counts the new clicks once.
    void cancelLeavesTheStoreAsItWas_data() { addRealServerKinds(); }
    void cancelLeavesTheStoreAsItWas() {
        QFETCH(ServerKind, serverKind);
        ServerStats stats(serverKind);
        QVERIFY2(stats.site.server->isRunning(), qPrintable(stats.site.server->errorString()));
        const QString log = monthLog(0);
        stats.setLog(log, clicks(log, "alt", 10));
        StatsFetchResult result;
        REFRESH(stats, result);
        TRANSFERS(stats, stats.read(log, clicks(log, "alt", 10).size()));

        QStringList totalsBefore, logsBefore;
        {
            const StatsStore store(stats.storePath());
            totalsBefore = describe(store.totals());
            logsBefore = describe(store.logStates());
        }
        // About 33 MB: more than the server's send buffer (4 MB at most here) and the client's
        // receive buffer (up to 32 MB) together, so that the server cannot have sent it all
        // when the client breaks off (the servers logged 0.2 to 6.7 MB sent).
        const int bigCount = 1400000;
        const QByteArray big = clicks(log, "neu", bigCount);
        stats.append(log, big);
        const qint64 remaining = StatsStore::TailBytes + big.size();

        const std::exception_ptr failure = stats.refresh(result, 64 * 1024);
        QVERIFY2(IsCancel(failure), qPrintable(describe(failure)));
        {
            StatsStore store(stats.storePath());
            QCOMPARE(describe(store.totals()), totalsBefore);
            QCOMPARE(describe(store.logStates()), logsBefore);
            store.beginUpdate(); // throws StatsBusyError while anything holds the write lock
            store.rollbackUpdate();
        }
        // The server broke off in the middle too: each of them logs the download with the bytes
        // it sent until the client closed the connection, once its session notices (waited for,
        // so that the line cannot come after the marker).
        QVERIFY2(stats.waitForLogged([&](const ServerTransfer& transfer) {
            return transfer.name == inStats(log) && transfer.bytes > 0;
        }),
                 "the server logged no broken-off download");
        const QList<ServerTransfer> cancelled = stats.transfersSinceLast();
        qInfo("logged for the cancelled fetch: %s", qPrintable(describe(cancelled)));
        QVERIFY(!cancelled.isEmpty());
        const qint64 sent = cancelled.last().bytes;
        QVERIFY2(sent > 0 && sent < remaining, qPrintable(describe(cancelled)));
        QCOMPARE(describe(cancelled), describe(stats.read(log, sent)));

        REFRESH(stats, result);
        QCOMPARE(result.records, bigCount);
        TRANSFERS(stats, stats.read(log, remaining));
        const StatsStore store(stats.storePath());
        QCOMPARE(store.totalsOf(QStringLiteral("alt")).people, people(10));
        QCOMPARE(store.totalsOf(QStringLiteral("neu")).people, people(bigCount));
    }
};

QTEST_GUILESS_MAIN(TestStatsRefreshServers)
#include "tst_statsrefreshservers.moc"
