// "Statistik aktualisieren" as a job on the one worker against the in-memory web space: what it
// counts, that a second run reads only what is new, and that a cancel at any point leaves the
// store as it was and unlocked. The job against real servers is tests/cli (kurz-cli stats).
#include "RemoteErrors.h"
#include "StatsRefresh.h"
#include "StatsStore.h"
#include "WebSpaceFixture.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace kurz;
using namespace kurz::test;

namespace {

const QString Log = QStringLiteral("config.php.stats/2026-12.log");
const QByteArray ThreeClicks = "2026-12-01T10\talt\tp\t\n"
                               "2026-12-01T11\talt\tr\t\n"
                               "2026-12-02T09\talt\tp\tforum.example.net\n";
const QByteArray OneMore = "2026-12-03T08\talt\tp\t\n";

Login spaceLogin() {
    Login login = WebSpaceFixture::login();
    login.host.host = QStringLiteral("ftp.example.de");
    login.host.folder = QStringLiteral("k/");
    return login;
}

QString describe(std::exception_ptr failure) {
    if (!failure) {
        return QStringLiteral("no failure");
    }
    try {
        std::rethrow_exception(failure);
    } catch (const KurzError& error) {
        return error.message();
    } catch (...) {
        return QStringLiteral("another failure");
    }
}

} // namespace

class TestStatsRefresh : public QObject {
    Q_OBJECT

  private slots:
    void countsOnlyWhatIsNew();
    void cancelLeavesTheStoreAsItWas_data();
    void cancelLeavesTheStoreAsItWas();

  private:
    std::exception_ptr refresh(WebSpaceFixture& fixture, const QString& iniPath,
                               StatsFetchResult& result,
                               const std::function<void(PublishRun&)>& meanwhile = {});
};

std::exception_ptr TestStatsRefresh::refresh(WebSpaceFixture& fixture, const QString& iniPath,
                                             StatsFetchResult& result,
                                             const std::function<void(PublishRun&)>& meanwhile) {
    auto shared = std::make_shared<StatsFetchResult>();
    PublishRun run(StatsRefreshJob(fixture.services(), iniPath, spaceLogin(), shared), {});
    if (meanwhile) {
        meanwhile(run);
    }
    const std::exception_ptr failure = run.wait();
    result = *shared;
    return failure;
}

void TestStatsRefresh::countsOnlyWhatIsNew() {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("kurz.ini"));
    WebSpaceFixture fixture;
    fixture.web.files.insert(Log, ThreeClicks);
    StatsFetchResult result;
    QVERIFY2(!refresh(fixture, ini, result), "first refresh failed");
    QCOMPARE(fixture.web.login.username, spaceLogin().username);
    QCOMPARE(result.records, 3);
    QCOMPARE(result.bytesRead, ThreeClicks.size());

    fixture.web.files[Log] += OneMore;
    QVERIFY2(!refresh(fixture, ini, result), "second refresh failed");
    // The stored tail again, then only the new record.
    QCOMPARE(result.records, 1);
    QCOMPARE(result.bytesRead, StatsStore::TailBytes + OneMore.size());
    QCOMPARE(fixture.web.transfers().last(), QStringLiteral("disconnect"));

    // The store beside kurz.ini, closed by the worker: this thread may write it.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("kurz-stats-*")}, QDir::Files).size(), 1);
    StatsStore store(StatsFileOf(ini, spaceLogin()));
    const CodeTotals totals = store.totalsOf(QStringLiteral("alt"));
    QCOMPARE(totals.people, 3);
    QCOMPARE(totals.robots, 1);
    store.beginUpdate();
    store.rollbackUpdate();
}

void TestStatsRefresh::cancelLeavesTheStoreAsItWas_data() {
    QTest::addColumn<QString>("at");
    QTest::newRow("while connecting") << "connect";
    QTest::newRow("while downloading a log") << "downloadFrom";
    // The bytes are in; the fetch stops before counting them (StatsCancelled on the way).
    QTest::newRow("after a log arrived") << "counting";
}

void TestStatsRefresh::cancelLeavesTheStoreAsItWas() {
    QFETCH(QString, at);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("kurz.ini"));
    WebSpaceFixture fixture;
    fixture.web.files.insert(Log, ThreeClicks);
    StatsFetchResult result;
    // Counted once before, so that there is a state to keep.
    QVERIFY(!refresh(fixture, ini, result));
    fixture.web.files[Log] += OneMore;

    const std::exception_ptr failure = refresh(fixture, ini, result, [&](PublishRun& run) {
        if (at == u"counting") {
            fixture.web.progressed = [&run] { run.cancel(); };
        } else {
            fixture.web.hangAt = at;
            QTimer::singleShot(0, &run, [&run] { run.cancel(); });
        }
    });
    QVERIFY2(IsCancel(failure), qPrintable(describe(failure)));
    QCOMPARE(fixture.web.transfers().last(), QStringLiteral("disconnect"));
    {
        const StatsStore store(StatsFileOf(ini, spaceLogin()));
        QCOMPARE(store.totalsOf(QStringLiteral("alt")).people, 2);
    }

    // Nothing half-written and nothing left locked: the next refresh counts the new click once.
    fixture.web.hangAt.clear();
    fixture.web.progressed = {};
    QVERIFY2(!refresh(fixture, ini, result), "refresh after the cancel failed");
    QCOMPARE(result.records, 1);
    const StatsStore store(StatsFileOf(ini, spaceLogin()));
    QCOMPARE(store.totalsOf(QStringLiteral("alt")).people, 3);
}

QTEST_GUILESS_MAIN(TestStatsRefresh)
#include "tst_statsrefresh.moc"
