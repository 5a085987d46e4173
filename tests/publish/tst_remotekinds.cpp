// Passive FTP, FTPES and SFTP against real servers on 127.0.0.1, every case on every server ×
// kind: the test servers (pyftpdlib, asyncssh) and the servers hosters run (vsftpd, ProFTPD,
// Pure-FTPd, OpenSSH). A publish byte for byte, the failures a user meets (wrong password,
// missing table, server gone in the middle of the upload, a cancel), the folder of the Host
// setting, and the folder and rename operations of the lock. Proxy variables point at a dead
// address throughout: no kind may use them.
#include "FailureOf.h"
#include "KurzError.h"
#include "RemoteSite.h"
#include "RemoteTable.h"
#include "ScriptedFtpServer.h"
#include "TextLineList.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

using namespace kurz;
using namespace kurz::test;

Q_DECLARE_METATYPE(ConnectionKind)
Q_DECLARE_METATYPE(kurz::test::ServerKind)

namespace {

const QString Table = QStringLiteral("config.php");
const QString Entry = QStringLiteral("$conf['neu'] = \"https://example.org/neu\";");
const QByteArray OldTable = "<?php\r\n$conf['alt'] = \"https://example.org/alt\";\r\n?>\r\n";

void addServerKinds(const QList<ServerKind>& kinds = EveryServerKind()) {
    QTest::addColumn<ServerKind>("serverKind");
    for (const ServerKind& site : kinds)
        QTest::newRow(site.label().constData()) << site;
}

bool is(const ServerKind& site, RealFtpServer::Software software) {
    return site.real() == software;
}

// What the server stores of bytes uploaded under TYPE A. pyftpdlib, ProFTPD and Pure-FTPd store
// CR LF as LF; vsftpd ignores TYPE A and stores the bytes as sent, like every SFTP server.
QByteArray storedForm(const ServerKind& site, QByteArray bytes) {
    if (site.kind != ConnectionKind::Sftp && !is(site, RealFtpServer::Software::Vsftpd))
        bytes.replace("\r\n", "\n");
    return bytes;
}

// What a download gives of a stored file under TYPE A. pyftpdlib, ProFTPD and Pure-FTPd send
// every line end as CR LF (Pure-FTPd puts a CR before every LF, even after a CR; kurz takes its
// CR CR LF as one line end); vsftpd sends the bytes as stored, like every SFTP server.
QByteArray sentForm(const ServerKind& site, QByteArray bytes) {
    if (site.kind == ConnectionKind::Sftp || is(site, RealFtpServer::Software::Vsftpd))
        return bytes;
    return bytes.replace("\r\n", "\n").replace("\n", "\r\n");
}

// A month's click log as the resolver appends it: LF line ends, with a CR LF, a lone CR and
// bytes above 127 in it, which a transfer as text would change.
const QByteArray ClickLog = "2026-12-01 10\tabc\tP\n2026-12-01 11\tdef\tR\texample.org\r\n"
                            "2026-12-02 09\t\xC3\xA4\tP\r2026-12-02 10\tabc\tP\n";
const QString Stats = QStringLiteral("config.php.stats");
const QString MonthLog = QStringLiteral("config.php.stats/2026-12.log");

// A table of about 8 MB: its upload is still running when the first progress report comes.
QByteArray bigTable() {
    QByteArray table = "<?php\r\n";
    const QByteArray line =
        "$conf['x'] = \"https://example.org/a/rather/long/link/for/filling\";\r\n";
    while (table.size() < 8 * 1024 * 1024)
        table += line;
    return table + "?>\r\n";
}

} // namespace

class TestRemoteKinds : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // A proxy taken from the environment would make every connection fail.
        for (const char* name : {"ftp_proxy", "FTP_PROXY", "all_proxy", "ALL_PROXY", "https_proxy",
                                 "http_proxy", "HTTPS_PROXY"})
            qputenv(name, "http://127.0.0.1:9");
        qunsetenv("no_proxy");
        qunsetenv("NO_PROXY");
    }

    void publishesByteForByte_data() {
        QTest::addColumn<ServerKind>("serverKind");
        QTest::addColumn<QByteArray>("table");
        const QList<QPair<const char*, QByteArray>> tables = {
            {"UTF-8 with mark, CR LF", "\xEF\xBB\xBF<?php\r\n$conf['\xC3\xA4'] = "
                                       "\"https://example.org/\xC3\xBC\";\r\n?>\r\n"},
            {"windows-1252, CR LF",
             "<?php\r\n$conf['\xE4'] = \"https://example.org/\xFC\";\r\n?>\r\n"},
            {"windows-1252, LF", "<?php\n$conf['a'] = \"https://example.org/a\";\n?>\n"},
        };
        for (const ServerKind& site : EveryServerKind()) {
            for (const auto& table : tables)
                QTest::addRow("%s, %s", site.label().constData(), table.first)
                    << site << table.second;
        }
    }
    // Download, one entry before the last line, upload: as the window publishes. FTP kinds
    // transfer in type A (what the server does with line ends is its own: storedForm,
    // sentForm); SFTP moves the exact bytes both ways.
    void publishesByteForByte() {
        QFETCH(ServerKind, serverKind);
        QFETCH(QByteArray, table);
        const ConnectionKind kind = serverKind.kind;
        RemoteSite site(serverKind);
        QVERIFY2(site.server->isRunning(), qPrintable(site.server->errorString()));
        site.server->setFileContent(Table, table);

        auto remote = site.remote();
        remote->connect();
        const QByteArray downloaded = remote->download(Table);
        remote->disconnect();
        QCOMPARE(downloaded, sentForm(serverKind, table));

        TextLineList lines;
        lines.loadFromBytes(downloaded);
        QCOMPARE(lines.count(), 3); // no empty line from the line ends the server sent
        lines.insert(lines.count() - 1, Entry);
        const QByteArray upload = lines.saveToBytes();
        remote->connect();
        remote->replace(upload, Table);
        remote->disconnect();

        QCOMPARE(site.server->fileContent(Table), storedForm(serverKind, upload));
        QCOMPARE(site.server->files(), QStringList{Table});
        // A certificate of a known authority and a new SSH host key: only the key is asked for.
        QCOMPARE(site.asked.size(), kind == ConnectionKind::Sftp ? 1 : 0);
    }

    void wrongPassword_data() { addServerKinds(); }
    void wrongPassword() {
        QFETCH(ServerKind, serverKind);
        RemoteSite site(serverKind);
        QVERIFY2(site.server->isRunning(), qPrintable(site.server->errorString()));
        site.password = QStringLiteral("falsch");
        auto remote = site.remote();
        const QString failure = failureOf([&] { remote->connect(); });
        QVERIFY2(failure.startsWith(QStringLiteral("Anmeldung abgelehnt")), qPrintable(failure));
        QVERIFY(!failure.contains(QStringLiteral("falsch")));
    }

    void missingTable_data() { addServerKinds(); }
    void missingTable() {
        QFETCH(ServerKind, serverKind);
        RemoteSite site(serverKind);
        QVERIFY2(site.server->isRunning(), qPrintable(site.server->errorString()));
        auto remote = site.remote();
        remote->connect();
        const QString failure = failureOf([&] { remote->download(Table); });
        QVERIFY2(
            failure.startsWith(QStringLiteral("Die Datei „config.php“ kann nicht gelesen werden")),
            qPrintable(failure));
        QVERIFY(!remote->stamp(Table).has_value());
    }

    // The server is killed while the new table is on its way: the remote table is the old one,
    // whole, and the upload fails with a message.
    void serverGoneDuringUpload_data() { addServerKinds(); }
    void serverGoneDuringUpload() {
        QFETCH(ServerKind, serverKind);
        RemoteSite site(serverKind);
        QVERIFY2(site.server->isRunning(), qPrintable(site.server->errorString()));
        site.server->setFileContent(Table, OldTable);
        auto remote = site.remote();
        remote->connect();
        site.onProgress = [&](qint64 done, qint64) {
            if (done > 0 && site.server->isRunning())
                site.server->kill();
        };
        const QString failure = failureOf([&] { remote->replace(bigTable(), Table); });
        QVERIFY2(!failure.isEmpty(), "the upload must fail");
        remote->disconnect();
        QCOMPARE(site.server->fileContent(Table), OldTable);
    }

    // A cancel during the upload ends it with PublishCancelled; the table stays the old one.
    void cancelDuringUpload_data() { addServerKinds(); }
    void cancelDuringUpload() {
        QFETCH(ServerKind, serverKind);
        RemoteSite site(serverKind);
        QVERIFY2(site.server->isRunning(), qPrintable(site.server->errorString()));
        site.server->setFileContent(Table, OldTable);
        auto remote = site.remote();
        remote->connect();
        site.onProgress = [&](qint64 done, qint64) {
            if (done > 0)
                site.cancelled->store(true);
        };
        QVERIFY_THROWS_EXCEPTION(PublishCancelled, remote->replace(bigTable(), Table));
        remote->disconnect();
        QCOMPARE(site.server->fileContent(Table), OldTable);
        // The part of the table that was on its way is removed again.
        QCOMPARE(site.server->files(), QStringList{Table});
    }

    // "/k/" in the Host setting: the table in folder k is published, the one in the login
    // folder stays untouched.
    void folderInHostSetting_data() { addServerKinds(); }
    void folderInHostSetting() {
        QFETCH(ServerKind, serverKind);
        RemoteSite site(serverKind);
        QVERIFY2(site.server->isRunning(), qPrintable(site.server->errorString()));
        QVERIFY(QDir(site.server->webDir()).mkdir(QStringLiteral("k")));
        site.server->setFileContent(Table, OldTable);
        site.server->setFileContent(QStringLiteral("k/") + Table, "<?php\r\n?>\r\n");
        auto remote = site.remote(QStringLiteral("k/"));
        remote->connect();
        QCOMPARE(remote->download(Table), QByteArray("<?php\r\n?>\r\n"));
        remote->replace("<?php\r\n$conf['k'] = \"x\";\r\n?>\r\n", Table);
        remote->disconnect();
        QCOMPARE(site.server->fileContent(QStringLiteral("k/") + Table),
                 storedForm(serverKind, "<?php\r\n$conf['k'] = \"x\";\r\n?>\r\n"));
        QCOMPARE(site.server->fileContent(Table), OldTable);
    }

    // A log read in parts, as the click statistics read it: from an offset on, byte for byte
    // (never as text), empty at its end, nullopt before its end when it was replaced by a
    // shorter one; new lines appended are read alone. A missing file fails with the download's
    // message. In between, the table still downloads as text on the same connection.
    void downloadFromOffset_data() { addServerKinds(EveryServerKindWithClassic()); }
    void downloadFromOffset() {
        QFETCH(ServerKind, serverKind);
        RemoteSite site(serverKind);
        QVERIFY2(site.server->isRunning(), qPrintable(site.server->errorString()));
        QVERIFY(QDir(site.server->webDir()).mkdir(Stats));
        site.server->setFileContent(Table, OldTable);
        site.server->setFileContent(MonthLog, ClickLog);
        auto remote = site.remote();
        remote->connect();

        const struct {
            qint64 offset;
            std::optional<QByteArray> expected;
        } reads[] = {
            {0, ClickLog},
            {1, ClickLog.mid(1)},
            {50, ClickLog.mid(50)},
            {ClickLog.size() - 1, ClickLog.right(1)},
            {ClickLog.size(), QByteArray()},
            {ClickLog.size() + 1, std::nullopt},
            {ClickLog.size() + 4096, std::nullopt},
        };
        for (const auto& read : reads) {
            const std::optional<QByteArray> got = remote->downloadFrom(MonthLog, read.offset);
            QVERIFY2(got == read.expected,
                     qPrintable(QStringLiteral("offset %1: %2")
                                    .arg(read.offset)
                                    .arg(got ? QString::fromLatin1(got->toHex())
                                             : QStringLiteral("nullopt"))));
        }
        // The statistics ask stamp for the size first, with the same path.
        const std::optional<RemoteStamp> stamped = remote->stamp(MonthLog);
        QVERIFY(stamped.has_value());
        QCOMPARE(stamped->size, qint64(ClickLog.size()));
        QVERIFY(!remote->stamp(Stats + "/2026-11.log").has_value());
        QCOMPARE(remote->download(Table), sentForm(serverKind, OldTable));

        const QByteArray more = "2026-12-03 08\tneu\tP\n";
        site.server->setFileContent(MonthLog, ClickLog + more);
        QCOMPARE(remote->downloadFrom(MonthLog, ClickLog.size()), std::optional<QByteArray>(more));

        const QString missing = failureOf([&] { remote->downloadFrom(Stats + "/2026-11.log", 0); });
        QVERIFY2(missing.startsWith(QStringLiteral(
                     "Die Datei „config.php.stats/2026-11.log“ kann nicht gelesen werden")),
                 qPrintable(missing));
        QCOMPARE(remote->download(Table), sentForm(serverKind, OldTable));
        remote->disconnect();
    }

    // A log that grows between SIZE and RETR (a click meanwhile): the read ends where SIZE
    // said, a whole prefix and no failure, and the next read from there brings the new record.
    // Scripted: no real server lets a test append at that moment (the script appends after
    // every SIZE).
    void downloadFromGrowingLog() {
        ScriptedFtpServer server(QStringLiteral("grows-after-size"));
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        const QString log = QStringLiteral("2026-12.log");
        server.setFileContent(log, ClickLog);
        RemoteOptions options;
        options.listenMs = 2000;
        options.replyMs = 5000;
        auto remote = MakeRemote(
            Login{ParseHostSetting(server.host()), server.user(), server.password()}, options, {});
        remote->connect();
        QCOMPARE(remote->downloadFrom(log, 10), std::optional<QByteArray>(ClickLog.mid(10)));
        QCOMPARE(remote->downloadFrom(log, ClickLog.size()),
                 std::optional<QByteArray>("2026-12-03 08\tneu\tP\n"));
        remote->disconnect();
        QVERIFY(server.commands().contains(QStringLiteral("REST 10")));
    }

    // The names in a folder beside the table: every file, "." and ".." left out, nothing of
    // the folder's path; an empty or missing folder gives none, and the connection goes on.
    void namesInFolder_data() { addServerKinds(EveryServerKindWithClassic()); }
    void namesInFolder() {
        QFETCH(ServerKind, serverKind);
        RemoteSite site(serverKind);
        QVERIFY2(site.server->isRunning(), qPrintable(site.server->errorString()));
        QVERIFY(QDir(site.server->webDir()).mkdir(Stats));
        QVERIFY(QDir(site.server->webDir()).mkdir(QStringLiteral("leer")));
        site.server->setFileContent(Table, OldTable);
        const QStringList logs{QStringLiteral("2026-11.log"), QStringLiteral("2026-12.log"),
                               QStringLiteral("alt und \u00e4.log")};
        for (const QString& log : logs)
            site.server->setFileContent(Stats + QLatin1Char('/') + log, ClickLog);
        auto remote = site.remote();
        remote->connect();

        QStringList names = remote->namesIn(Stats);
        names.sort();
        QCOMPARE(names, logs);
        QCOMPARE(remote->namesIn(QStringLiteral("leer")), QStringList());
        QCOMPARE(remote->namesIn(QStringLiteral("fehlt")), QStringList());
        QCOMPARE(remote->download(Table), sentForm(serverKind, OldTable));
        remote->disconnect();
    }

    // Names that would leave the table's folder are refused before anything is sent.
    void pathTricksRefused_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("name");
        for (const char* operation : {"downloadFrom", "namesIn", "stamp"}) {
            for (const char* name :
                 {"..", ".", "", "/etc", "config.php.stats/../..", "a//b", "a/\n/b"})
                QTest::addRow("%s \"%s\"", operation,
                              QByteArray(name).replace('\n', "\\n").constData())
                    << operation << name;
        }
        QTest::addRow("namesIn a/b") << "namesIn"
                                     << "config.php.stats/2026";
    }
    void pathTricksRefused() {
        QFETCH(QString, operation);
        QFETCH(QString, name);
        RemoteSite site(ConnectionKind::PassiveFtp);
        QVERIFY2(site.server->isRunning(), qPrintable(site.server->errorString()));
        auto remote = site.remote();
        remote->connect();
        try {
            if (operation == QLatin1String("namesIn"))
                remote->namesIn(name);
            else if (operation == QLatin1String("stamp"))
                remote->stamp(name);
            else
                remote->downloadFrom(name, 0);
            QFAIL("sent");
        } catch (const TransferError& refused) {
            QVERIFY(refused.message().startsWith(QStringLiteral("Der Dateiname")));
        }
        remote->disconnect();
        const QStringList sent = site.server->commands();
        for (const char* command : {"NLST", "RETR", "SIZE", "REST", "MLST", "MDTM"})
            QVERIFY2(sent.filter(QRegularExpression(QStringLiteral("^") + command)).isEmpty(),
                     qPrintable(sent.join(QLatin1Char('|'))));
    }

    // What the lock builds on: a folder made once only, its server time, rename, removal.
    void lockOperations_data() { addServerKinds(); }
    void lockOperations() {
        QFETCH(ServerKind, serverKind);
        RemoteSite site(serverKind);
        QVERIFY2(site.server->isRunning(), qPrintable(site.server->errorString()));
        site.server->setFileContent(Table, OldTable);
        const QString lock = QStringLiteral("config.php.lock");
        auto remote = site.remote();
        remote->connect();
        QVERIFY(remote->makeFolder(lock));
        QVERIFY(!remote->makeFolder(lock));
        const std::optional<RemoteStamp> folder = remote->stamp(lock);
        // vsftpd tells a folder's time only in LIST: to the minute, in its local time.
        QVERIFY(folder.has_value());
        QVERIFY(folder->modified.isValid());
        QVERIFY(qAbs(folder->modified.secsTo(QDateTime::currentDateTimeUtc())) < 14 * 3600);
        const std::optional<RemoteStamp> file = remote->stamp(Table);
        QVERIFY(file.has_value());
        QCOMPARE(file->size, qint64(OldTable.size()));
        QVERIFY(remote->rename(lock, QStringLiteral("config.php.lock-alt")));
        QVERIFY(!remote->rename(lock, QStringLiteral("config.php.lock-alt2")));
        QVERIFY(!remote->stamp(lock).has_value());
        QVERIFY(remote->removeFolder(QStringLiteral("config.php.lock-alt")));
        QVERIFY(!remote->removeFolder(QStringLiteral("config.php.lock-alt")));
        remote->disconnect();
        QCOMPARE(site.server->files(), QStringList{Table});
        QCOMPARE(QDir(site.server->webDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(TestRemoteKinds)
#include "tst_remotekinds.moc"
