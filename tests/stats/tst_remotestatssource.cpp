// The month logs through a Remote: the folder beside the table, and the size the server tells
// deciding "missing", "shorter" and "nothing new" before a download is asked for.
#include "RemoteStatsSource.h"

#include <QDateTime>
#include <QMap>
#include <QtTest>

namespace {

// What RemoteStatsSource asks of a Remote, answered from memory; every call is written down.
struct FakeRemote {
    // A size of -1 stands for a size the server did not report; this is set through sizeUnknown.
    struct Stamp {
        qint64 size = -1;
    };
    QMap<QString, QByteArray> files;
    bool sizeUnknown = false;
    QStringList calls;

    // Only paths under folder plus a slash are listed, with that prefix removed. For example,
    // config.php.stats/2026-12.log in config.php.stats gives 2026-12.log, and config.php is
    // skipped.
    QStringList namesIn(const QString& folder) {
        calls << QStringLiteral("namesIn ") + folder;
        QStringList names;
        for (const QString& path : files.keys()) {
            if (path.startsWith(folder + QLatin1Char('/'))) {
                names << path.mid(folder.size() + 1);
            }
        }
        return names;
    }
    // A missing file has no stamp at all.
    std::optional<Stamp> stamp(const QString& name) {
        calls << QStringLiteral("stamp ") + name;
        if (!files.contains(name)) {
            return std::nullopt;
        }
        return Stamp{sizeUnknown ? -1 : files[name].size()};
    }
    // Each download is logged with its offset, so readFrom can check whether one was asked for.
    QByteArray downloadFrom(const QString& name, qint64 offset) {
        calls << QStringLiteral("downloadFrom %1 %2").arg(name).arg(offset);
        return files[name].mid(offset);
    }
};

} // namespace

class TestRemoteStatsSource : public QObject {
    Q_OBJECT

  private slots:
    void monthLogs();
    void readFrom_data();
    void readFrom();
};

void TestRemoteStatsSource::monthLogs() {
    FakeRemote remote;
    remote.files[QStringLiteral("config.php.stats/2026-12.log")] = "x";
    remote.files[QStringLiteral("config.php")] = "<?php";
    kurz::RemoteStatsSource<FakeRemote> source(remote);
    // Only the log inside config.php.stats is listed, with a single namesIn call.
    QCOMPARE(source.monthLogs(), QStringList{QStringLiteral("2026-12.log")});
    QCOMPARE(remote.calls, QStringList{QStringLiteral("namesIn config.php.stats")});
}

void TestRemoteStatsSource::readFrom_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("sizeUnknown");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QByteArray>("expected"); // null: nullopt
    QTest::addColumn<bool>("downloads");

    // With a known size of 10, offset 10 returns empty without downloading, offset 11 and a
    // missing file return nullopt, and an unknown size falls back to downloading.
    QTest::newRow("from the start")
        << true << false << qint64(0) << QByteArray("0123456789") << true;
    QTest::newRow("the rest") << true << false << qint64(6) << QByteArray("6789") << true;
    QTest::newRow("nothing new") << true << false << qint64(10) << QByteArray("") << false;
    QTest::newRow("shorter than the offset")
        << true << false << qint64(11) << QByteArray() << false;
    QTest::newRow("missing") << false << false << qint64(0) << QByteArray() << false;
    QTest::newRow("size not told") << true << true << qint64(6) << QByteArray("6789") << true;
}

void TestRemoteStatsSource::readFrom() {
    QFETCH(bool, exists);
    QFETCH(bool, sizeUnknown);
    QFETCH(qint64, offset);
    QFETCH(QByteArray, expected);
    QFETCH(bool, downloads);
    const QString path = QStringLiteral("config.php.stats/2026-12.log");
    FakeRemote remote;
    remote.sizeUnknown = sizeUnknown;
    if (exists) {
        remote.files[path] = "0123456789";
    }
    kurz::RemoteStatsSource<FakeRemote> source(remote);
    const std::optional<QByteArray> bytes = source.readFrom(QStringLiteral("2026-12.log"), offset);
    // A null QByteArray() in the row stands for nullopt. QByteArray("") is not null, so it stands
    // for an empty result.
    QCOMPARE(bytes.has_value(), !expected.isNull());
    if (bytes) {
        QCOMPARE(*bytes, expected);
    }
    // The download must have been requested for exactly this path and offset.
    QCOMPARE(remote.calls.contains(QStringLiteral("downloadFrom %1 %2").arg(path).arg(offset)),
             downloads);
}

// QTEST_APPLESS_MAIN runs the tests with no application object.
QTEST_APPLESS_MAIN(TestRemoteStatsSource)
#include "tst_remotestatssource.moc"
