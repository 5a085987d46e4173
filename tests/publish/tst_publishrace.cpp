// Several publishers at once against real servers, each a process of its own (kurz_publisher),
// on every server × kind: the test servers (pyftpdlib, asyncssh) and the servers hosters run
// (vsftpd, ProFTPD, Pure-FTPd, OpenSSH). With the lock every entry arrives; without it entries
// are lost. Crashed publishers leave a lock that the next one breaks, exactly once.
#include "RemoteSite.h"
#include "RemoteTable.h"
#include "TableChangeTexts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <utime.h>

using kurz::ConnectionKind;
using kurz::test::RealFtpServer;
using kurz::test::ServerKind;

Q_DECLARE_METATYPE(kurz::test::ServerKind)

namespace {

const QString Table = QStringLiteral("config.php");
const QString Lock = QStringLiteral("config.php.lock");
constexpr int ProcessTimeoutMs = 120000;

// The web space of one server × kind, served on 127.0.0.1.
class WebSpace {
  public:
    explicit WebSpace(const ServerKind& site) {
        if (site.real()) {
            m_server = std::make_unique<RealFtpServer>(*site.real(), site.kind);
        } else if (site.kind == ConnectionKind::Sftp) {
            m_server = std::make_unique<kurz::test::SftpTestServer>();
        } else {
            m_server = std::make_unique<kurz::test::PyFtpServer>(
                site.kind == ConnectionKind::Ftpes ? kurz::test::PyFtpServer::Tls::Ca
                                                   : kurz::test::PyFtpServer::Tls::None);
        }
        static const char* const prefixes[] = {"", "ftp://", "ftpes://", "sftp://"};
        m_prefix = QString::fromLatin1(prefixes[int(site.kind)]);
        m_tls = site.kind == ConnectionKind::Ftpes;
    }
    QString error() const { return m_server->isRunning() ? QString() : m_server->errorString(); }
    QString host() const { return m_prefix + m_server->host() + QLatin1Char('/'); }
    QString user() const { return m_server->user(); }
    QString password() const { return m_server->password(); }
    // The test CA for FTPES; empty otherwise.
    QString caFile() const {
        return m_tls ? m_server->filePath(QStringLiteral("ca.pem")) : QString();
    }
    QString dir() const { return m_server->webDir(); }
    QString path(const QString& name) const { return dir() + QLatin1Char('/') + name; }
    // A known-hosts file of its own for each publisher, outside the web space.
    QString knownHosts(const QString& publisher) const {
        return m_folder.filePath(publisher + QStringLiteral(".known-hosts"));
    }
    // Everything in the web space but the table: locks, temporary files, folders.
    QStringList leftovers() const {
        QStringList names =
            QDir(dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll(Table);
        return names;
    }

  private:
    std::unique_ptr<kurz::test::FtpTestServer> m_server;
    QString m_prefix;
    bool m_tls = false;
    QTemporaryDir m_folder;
};

void addServerKinds() {
    QTest::addColumn<ServerKind>("serverKind");
    for (const ServerKind& site : kurz::test::EveryServerKind())
        QTest::newRow(site.label().constData()) << site;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts the starter table of server/ into the web space; returns its bytes.
QByteArray putStarterTable(const WebSpace& space) {
    const QByteArray table =
        readFile(qEnvironmentVariable("KURZ_SOURCE_DIR") + QStringLiteral("/server/config.php"));
    QFile file(space.path(Table));
    if (!file.open(QIODevice::WriteOnly) || file.write(table) != table.size()) {
        return {};
    }
    return table;
}

QStringList caOption(const WebSpace& space) {
    if (space.caFile().isEmpty()) {
        return {};
    }
    return {QStringLiteral("--ca"), space.caFile()};
}

// One kurz_publisher process.
class Publisher {
  public:
    Publisher(const WebSpace& space, const QString& prefix, int count, const QStringList& extra) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KURZ_PUBLISH_PASSWORD"), space.password());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(KURZ_PUBLISHER),
                        QStringList{"--host", space.host(), "--user", space.user(), "--prefix",
                                    prefix, "--count", QString::number(count), "--trust",
                                    "--known-hosts", space.knownHosts(prefix)} +
                            caOption(space) + extra);
    }
    ~Publisher() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Waits for a line of output; false when the process ended or the time ran out first.
    bool waitForLine(const QString& line, int timeoutMs = 30000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!readLines().contains(line)) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
                return false;
            }
            m_process.waitForReadyRead(50);
        }
        return true;
    }
    // Waits until the process ends; true when it ended by itself with exit code 0.
    bool finish() {
        const bool ended = m_process.waitForFinished(ProcessTimeoutMs);
        readLines();
        return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    void kill() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QStringList lines() const { return m_lines; }
    QStringList published() const { return withPrefix(QStringLiteral("PUBLISHED ")); }
    QStringList notes() const { return withPrefix(QStringLiteral("NOTE ")); }

  private:
    const QStringList& readLines() {
        while (m_process.canReadLine()) {
            m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
        }
        return m_lines;
    }
    QStringList withPrefix(const QString& prefix) const {
        QStringList rest;
        for (const QString& line : m_lines) {
            if (line.startsWith(prefix)) {
                rest.append(line.mid(prefix.size()));
            }
        }
        return rest;
    }

    QProcess m_process;
    QStringList m_lines;
};

// The codes of the table's entry lines, in order.
QStringList codesIn(const QByteArray& table) {
    static const QRegularExpression entry(QStringLiteral(R"(^\$conf\['([^']*)'\] = )"),
                                          QRegularExpression::MultilineOption);
    QStringList codes;
    for (auto it = entry.globalMatch(QString::fromUtf8(table)); it.hasNext();) {
        codes.append(it.next().captured(1));
    }
    return codes;
}

bool phpAccepts(const QString& path) {
    QProcess php;
    php.start(QStringLiteral("php"), {QStringLiteral("-l"), path});
    return php.waitForFinished(30000) && php.exitStatus() == QProcess::NormalExit &&
           php.exitCode() == 0;
}

// Makes the folder look as if made minutes ago, as a lock left by a publisher that crashed
// then: every server tells its time from the file system.
bool ageFolder(const QString& path, int minutes) {
    const time_t then = time(nullptr) - time_t(minutes) * 60;
    const struct utimbuf times { then, then };
    return utime(QFile::encodeName(path).constData(), &times) == 0;
}

QString text(const char16_t* message) {
    return QString::fromUtf16(message);
}

} // namespace

class TestPublishRace : public QObject {
    Q_OBJECT

  private slots:
    void fourPublishers_data();
    void fourPublishers();
    void crashedPublisher_data();
    void crashedPublisher();
    void lockStaysTaken_data();
    void lockStaysTaken();
    void cancelReleasesLock_data();
    void cancelReleasesLock();
};

void TestPublishRace::fourPublishers_data() {
    QTest::addColumn<ServerKind>("serverKind");
    QTest::addColumn<bool>("lock");
    for (const ServerKind& site : kurz::test::EveryServerKind()) {
        QTest::addRow("%s, with the lock", site.label().constData()) << site << true;
        // The race itself needs showing once per protocol family.
        if (!site.real() && site.kind != ConnectionKind::Ftpes) {
            QTest::addRow("%s, without the lock: entries lost", site.label().constData())
                << site << false;
        }
    }
}

// 4 processes × 25 publishes at the same time. With the lock every entry arrives once and
// nothing is left beside the table; without it (and without the check before the replace)
// entries are lost, which shows that the run does race.
void TestPublishRace::fourPublishers() {
    QFETCH(ServerKind, serverKind);
    QFETCH(bool, lock);

    WebSpace space(serverKind);
    QVERIFY2(space.error().isEmpty(), qPrintable(space.error()));
    QVERIFY(!putStarterTable(space).isEmpty());

    const QStringList extra =
        lock ? QStringList{"--retry-ms", "50", "--wait-ms", "60000"} : QStringList{"--no-lock"};
    std::vector<std::unique_ptr<Publisher>> publishers;
    for (int p = 0; p < 4; ++p) {
        publishers.push_back(
            std::make_unique<Publisher>(space, QStringLiteral("p%1x").arg(p), 25, extra));
    }
    QStringList published;
    for (const auto& publisher : publishers) {
        const bool succeeded = publisher->finish();
        // Without the lock a publisher may also fail (an SFTP replace finds the old table
        // moved aside by another); what it reported as published counts all the same.
        QVERIFY2(succeeded || !lock, qPrintable(publisher->lines().join('\n')));
        published += publisher->published();
    }
    const QStringList codes = codesIn(readFile(space.path(Table)));
    QStringList lost;
    for (const QString& code : published) {
        if (!codes.contains(code)) {
            lost.append(code);
        }
    }
    if (!lock) {
        QVERIFY2(!lost.isEmpty(), "without the lock no entry was lost: the race did not happen");
        return;
    }
    QCOMPARE(published.size(), 100);
    QCOMPARE(lost, QStringList());
    QCOMPARE(codes.size(), 100);
    QCOMPARE(QSet<QString>(codes.begin(), codes.end()).size(), 100); // each code once
    QVERIFY(phpAccepts(space.path(Table)));
    QCOMPARE(space.leftovers(), QStringList());
}

void TestPublishRace::crashedPublisher_data() {
    QTest::addColumn<ServerKind>("serverKind");
    QTest::addColumn<int>("followers");
    for (const ServerKind& site : kurz::test::EveryServerKind()) {
        QTest::addRow("%s, the next publisher breaks the stale lock", site.label().constData())
            << site << 1;
        QTest::addRow("%s, two publishers race for one stale lock", site.label().constData())
            << site << 2;
    }
}

// A publisher killed while it holds the lock leaves it behind; the next publishers wait, one
// of them removes it once it is older than the stale age (two minutes, by the server's clock),
// and both publish. The lock is aged on the file system, as if the crash were long ago: vsftpd
// tells a folder's time only to the minute.
void TestPublishRace::crashedPublisher() {
    QFETCH(ServerKind, serverKind);
    QFETCH(int, followers);

    WebSpace space(serverKind);
    QVERIFY2(space.error().isEmpty(), qPrintable(space.error()));
    QVERIFY(!putStarterTable(space).isEmpty());

    Publisher crashing(space, QStringLiteral("crash"), 1, {"--hold"});
    QVERIFY2(crashing.waitForLine(QStringLiteral("HOLDING")),
             qPrintable(crashing.lines().join('\n')));
    crashing.kill();
    QVERIFY(QFileInfo(space.path(Lock)).isDir());

    const QStringList extra{"--retry-ms", "100", "--wait-ms", "60000"};
    if (followers == 2) {
        // Both find the lock stale at their first look.
        QVERIFY(ageFolder(space.path(Lock), 10));
    }
    std::vector<std::unique_ptr<Publisher>> next;
    for (int i = 0; i < followers; ++i) {
        next.push_back(
            std::make_unique<Publisher>(space, QStringLiteral("next%1x").arg(i), 1, extra));
    }
    if (followers == 1) {
        // It finds the lock young and waits; then the crash lies long back.
        QVERIFY2(next[0]->waitForLine(QStringLiteral("NOTE ") + text(kurz::tabletext::LockWaiting)),
                 qPrintable(next[0]->lines().join('\n')));
        QVERIFY(ageFolder(space.path(Lock), 10));
    }
    int broken = 0;
    QStringList published;
    for (const auto& publisher : next) {
        QVERIFY2(publisher->finish(), qPrintable(publisher->lines().join('\n')));
        broken += publisher->notes().count(text(kurz::tabletext::StaleLockRemoved));
        published += publisher->published();
    }
    QCOMPARE(broken, 1);
    QStringList codes = codesIn(readFile(space.path(Table)));
    codes.sort();
    published.sort();
    QCOMPARE(codes, published); // the crashed publisher's entry never arrived
    QCOMPARE(space.leftovers(), QStringList());
    QVERIFY(phpAccepts(space.path(Table)));
}

void TestPublishRace::lockStaysTaken_data() {
    addServerKinds();
}

// A young lock that stays taken beyond the wait: the error of step Lock, nothing uploaded, and
// trying later can help, so the message says so.
void TestPublishRace::lockStaysTaken() {
    QFETCH(ServerKind, serverKind);
    WebSpace space(serverKind);
    QVERIFY2(space.error().isEmpty(), qPrintable(space.error()));
    const QByteArray table = putStarterTable(space);
    QVERIFY(!table.isEmpty());
    QVERIFY(QDir(space.dir()).mkdir(Lock));

    Publisher publisher(space, QStringLiteral("late"), 1,
                        {"--wait-ms", "1000", "--retry-ms", "100"});
    QVERIFY(!publisher.finish());
    QCOMPARE(publisher.lines().last(),
             QStringLiteral("FAILED %1 ").arg(int(kurz::PublishStep::Lock)) +
                 text(kurz::tabletext::LockStillTaken).arg(1).arg(Lock));
    QCOMPARE(publisher.notes(), QStringList{text(kurz::tabletext::LockWaiting)});
    QCOMPARE(space.leftovers(), QStringList{Lock});
    QCOMPARE(readFile(space.path(Table)), table);
}

void TestPublishRace::cancelReleasesLock_data() {
    addServerKinds();
}

// The user cancels while the publisher holds the lock: nothing uploaded, the lock released.
void TestPublishRace::cancelReleasesLock() {
    QFETCH(ServerKind, serverKind);

    WebSpace space(serverKind);
    QVERIFY2(space.error().isEmpty(), qPrintable(space.error()));
    const QByteArray table = putStarterTable(space);
    QVERIFY(!table.isEmpty());

    Publisher publisher(space, QStringLiteral("gone"), 1, {"--cancel"});
    QVERIFY(!publisher.finish());
    QCOMPARE(publisher.lines(), QStringList{QStringLiteral("FAILED - cancelled")});
    QCOMPARE(space.leftovers(), QStringList());
    QCOMPARE(readFile(space.path(Table)), table);
}

QTEST_GUILESS_MAIN(TestPublishRace)
#include "tst_publishrace.moc"
