// kurz-cli as a user runs it: the built program, linked beside a program file "kurz" in a folder
// of its own (as installed), with its kurz.ini, kurz-known-hosts and kurz-options.ini there,
// against real FTP, FTPES and SFTP servers whose web space php -S serves with the real server/
// resolver. What it prints, its exit status, and what it leaves on the server and on disk.
#include "KeyringSettings.h"
#include "LinkCsv.h"
#include "PhpWebServer.h"
#include "RemoteSite.h"
#include "ScriptedFtpServer.h"
#include "SecretServiceStore.h"
#include "SettingsFile.h"
#include "SettingsPlace.h"
#include "ShortCode.h"
#include "TableEdit.h"
#include "TextLineList.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <csignal>
#include <unistd.h>

using namespace kurz;
using namespace kurz::test;

namespace {

const QByteArray Table = "<?php\r\n$conf['alt'] = \"https://example.org/alt\";\r\n?>\r\n";
const QString Link = QStringLiteral("https://example.org/neu?a=1&b=2");
const QString OtherLink = QStringLiteral("https://example.org/zwei");
const QString NewTarget = QStringLiteral("https://example.org/drei");
constexpr int Bound = 120000;

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

// The program as installed: a hard link (a copy where none can be made) in a folder of its own,
// beside where the window's program file would be; a home folder of its own, so that no
// ~/.ssh/known_hosts of the machine counts.
class Cli {
  public:
    Cli()
        : m_bin(QFileInfo(QStringLiteral(KURZ_CLI_PROGRAM)).absolutePath() +
                QStringLiteral("/tst_cli-XXXXXX")) {
        const QString program = m_bin.filePath(QStringLiteral("kurz-cli"));
        if (::link(KURZ_CLI_PROGRAM, QFile::encodeName(program).constData()) != 0) {
            QFile::copy(QStringLiteral(KURZ_CLI_PROGRAM), program);
        }
    }

    QString program() const { return m_bin.filePath(QStringLiteral("kurz-cli")); }
    QString file(const QString& name) const { return m_bin.filePath(name); }
    QString iniPath() const { return file(QStringLiteral("kurz.ini")); }
    QString trustFile() const { return file(QStringLiteral("kurz-known-hosts")); }
    QByteArray trusted() const {
        QFile known(trustFile());
        return known.open(QIODevice::ReadOnly) ? known.readAll() : QByteArray();
    }

    void settings(const QString& login, const QString& password, const QString& host,
                  const QString& base) const {
        SaveSettings(iniPath(), login, password, host, base);
    }
    void options(const QByteArray& text) const {
        QFile file(this->file(QStringLiteral("kurz-options.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        // No display of any kind.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(QString::fromLatin1(name));
        }
        return environment;
    }

    Outcome run(const QStringList& arguments, const QByteArray& input = {},
                const QProcessEnvironment& environment = {}) const {
        QProcess process;
        process.setProcessEnvironment(environment.isEmpty() ? this->environment() : environment);
        process.start(program(), arguments);
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(Bound)) {
            process.kill();
            process.waitForFinished();
        }
        return finished(process);
    }

    // Runs the program on a terminal of its own that types answer when it asks.
    Outcome runOnTerminal(const QString& answer, const QStringList& arguments) const {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(qEnvironmentVariable("KURZ_PYTHON", QStringLiteral("/usr/bin/python3")),
                      QStringList{QStringLiteral(KURZ_ON_TERMINAL), answer, program()} + arguments);
        if (!process.waitForFinished(Bound)) {
            process.kill();
            process.waitForFinished();
        }
        return finished(process);
    }

    static Outcome finished(QProcess& process) {
        return Outcome{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                       QString::fromUtf8(process.readAllStandardOutput()),
                       QString::fromUtf8(process.readAllStandardError())};
    }

  private:
    QTemporaryDir m_bin;
    QTemporaryDir m_home;
};

// A server of a kind with the resolver and Table in its web space, which php -S serves.
struct Site {
    explicit Site(ServerKind kind, PyFtpServer::Tls tls = PyFtpServer::Tls::Ca)
        : remote(kind, tls) {}

    bool start(QString& error) {
        if (!remote.server->isRunning()) {
            error = remote.server->errorString();
            return false;
        }
        remote.server->putResolver(Table);
        if (!web.start(remote.server->webDir())) {
            error = web.errorString();
            return false;
        }
        base = QStringLiteral("http://127.0.0.1:%1/").arg(web.port());
        return true;
    }
    FtpTestServer& server() const { return *remote.server; }
    QByteArray table() const { return server().fileContent(QStringLiteral("config.php")); }
    // The Host setting of the server's login folder, or of a folder in it (not for the classic
    // kind, whose setting has no folder).
    QString hostSetting(const QString& folder = {}) const {
        return remote.kind == ConnectionKind::ClassicFtp ? server().host()
                                                         : remote.hostSetting(folder);
    }
    // kurz.ini for this server; base address as given, or this site's.
    void settings(const Cli& cli, const QString& baseAddress = {},
                  const QString& folder = {}) const {
        cli.settings(server().user(), server().password(), hostSetting(folder),
                     baseAddress.isNull() ? base : baseAddress);
    }
    bool needsTrust() const {
        return remote.kind == ConnectionKind::Ftpes || remote.kind == ConnectionKind::Sftp;
    }
    QString trustKey() const { return ParseHostSetting(hostSetting()).trustKey(); }
    // Whether the server was sent a password (the test servers log it as "PASS ****").
    bool gotPassword() const {
        const QStringList commands = server().commands();
        return std::any_of(commands.begin(), commands.end(),
                           [](const QString& command) { return command.startsWith("PASS"); });
    }

    RemoteSite remote;
    PhpWebServer web;
    QString base;
};

// The fingerprint a refusal names on standard error.
QString namedFingerprint(const QString& err) {
    static const QRegularExpression Named(
        QStringLiteral("Fingerabdruck(?: \\(SHA-256\\))?: (\\S+)"));
    return Named.match(err).captured(1);
}

// The SHA-256 of the certificate in a PEM file as hex pairs, as kurz shows it.
QString certificateFingerprint(const QString& pemFile) {
    QFile file(pemFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray pem = file.readAll();
    const qsizetype begin = pem.indexOf('\n', pem.indexOf("-----BEGIN CERTIFICATE-----")) + 1;
    const qsizetype end = pem.indexOf("-----END CERTIFICATE-----");
    const QByteArray der = QByteArray::fromBase64(pem.mid(begin, end - begin));
    return QString::fromLatin1(
        QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex(':').toUpper());
}

// The fingerprint of the site's server where the test knows it (its host key, the certificate
// pyftpdlib made); else the one named.
QString knownFingerprint(const Site& site, const QString& named) {
    if (site.remote.kind == ConnectionKind::Sftp) {
        if (const auto* real = dynamic_cast<const RealFtpServer*>(&site.server())) {
            return real->fingerprint();
        }
        return static_cast<const SftpTestServer&>(site.server()).fingerprint();
    }
    const QString pem = site.server().filePath(QStringLiteral("server.pem"));
    return QFile::exists(pem) ? certificateFingerprint(pem) : named;
}

// The link the table on the server gives code.
std::optional<QString> linkOf(const QByteArray& table, const QString& code) {
    TextLineList lines;
    lines.loadFromBytes(table);
    return EntryLink(lines, code);
}

QStringList lockFolders(const FtpTestServer& server) {
    return QDir(server.webDir())
        .entryList({QStringLiteral("config.php.lock*")}, QDir::Dirs | QDir::Hidden);
}

QString describe(const Outcome& outcome) {
    return QStringLiteral("status %1\nstdout: %2\nstderr: %3")
        .arg(outcome.status)
        .arg(outcome.out, outcome.err);
}

// A click on base + code as a browser or robot makes it, one HTTP/1.0 request on a connection of
// its own (no client retry can count it twice): the resolver under php -S counts it into its
// month log. Returns the HTTP status (302 for a redirect).
int click(const QString& base, const QString& code, const QByteArray& userAgent,
          const QByteArray& referer = {}) {
    const QUrl url(base + code);
    QTcpSocket socket;
    socket.connectToHost(url.host(), quint16(url.port()));
    if (!socket.waitForConnected(Bound)) {
        return -1;
    }
    QByteArray request = "GET " + url.path(QUrl::FullyEncoded).toLatin1() +
                         " HTTP/1.0\r\nHost: " + url.authority().toLatin1() +
                         "\r\nUser-Agent: " + userAgent + "\r\n";
    if (!referer.isEmpty()) {
        request += "Referer: " + referer + "\r\n";
    }
    socket.write(request + "\r\n");
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(Bound)) {
        answer += socket.readAll();
    }
    answer += socket.readAll();
    // "HTTP/1.0 302 Found"
    return answer.mid(answer.indexOf(' ') + 1, 3).toInt();
}

const QByteArray Person = "Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0";
const QByteArray Robot = "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)";

// The month logs the resolver wrote into the site's web space, by name.
QStringList monthLogs(const Site& site) {
    return QDir(site.server().webDir() + QStringLiteral("/config.php.stats"))
        .entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name);
}

// The UTC hour at the start of a record, in local time as kurz-cli shows it.
QString shownHour(const QByteArray& record, const QString& format) {
    const QDate day = QDate::fromString(QString::fromLatin1(record.left(10)), Qt::ISODate);
    const QTime hour(record.mid(11, 2).toInt(), 0);
    return QDateTime(day, hour, QTimeZone::utc()).toLocalTime().toString(format);
}

QStringList statsFiles(const Cli& cli) {
    return QDir(cli.file(QString())).entryList({QStringLiteral("kurz-stats-*")}, QDir::Files);
}

} // namespace

#define EXPECT_STATUS(outcome, expected)                                                           \
    QVERIFY2((outcome).status == (expected), qPrintable(describe(outcome)))

class TestCli : public QObject {
    Q_OBJECT

  private slots:
    void everyCommandOnEveryServer_data();
    void everyCommandOnEveryServer();
    void exitStatus_data();
    void exitStatus();
    void unknownServerRefused_data();
    void unknownServerRefused();
    void trustByFingerprint_data();
    void trustByFingerprint();
    void trustOnTerminal_data();
    void trustOnTerminal();
    void changedHostKeyRefused();
    void trustListAndRemove_data();
    void trustListAndRemove();
    void unsafeTrustFileRefused_data();
    void unsafeTrustFileRefused();
    void interruptReleasesNothingOfOthers_data();
    void interruptReleasesNothingOfOthers();
    void interruptReleasesOwnLock();
    void passwordFromKeyring_data();
    void passwordFromKeyring();
    void settingsOfTheWindow();
    void clickStatistics_data();
    void clickStatistics();
};

void TestCli::everyCommandOnEveryServer_data() {
    QTest::addColumn<int>("software");
    QTest::addColumn<int>("kind");
    QList<ServerKind> kinds = {{-1, ConnectionKind::ClassicFtp},
                               {-1, ConnectionKind::PassiveFtp},
                               {-1, ConnectionKind::Ftpes},
                               {-1, ConnectionKind::Sftp}};
    if (geteuid() == 0) {
        using Software = RealFtpServer::Software;
        kinds += {{int(Software::Vsftpd), ConnectionKind::Ftpes},
                  {int(Software::PureFtpd), ConnectionKind::PassiveFtp},
                  {int(Software::Proftpd), ConnectionKind::Sftp},
                  {int(Software::OpenSsh), ConnectionKind::Sftp}};
    } else {
        qWarning("not root: vsftpd, ProFTPD, Pure-FTPd and OpenSSH are left out");
    }
    for (const ServerKind& kind : kinds) {
        QTest::newRow(kind.label().constData()) << kind.software << int(kind.kind);
    }
}

// One web space through every command: an unknown server refused with its fingerprint, trusted
// by that fingerprint, then publish (a code from the clock and a chosen one), a taken code, list
// in both forms, set-target, delete, check. The resolver under php -S answers every change, so
// exit status 0 also says that the short links redirect.
void TestCli::everyCommandOnEveryServer() {
    QFETCH(int, software);
    QFETCH(int, kind);
    Site site(ServerKind{software, ConnectionKind(kind)});
    QString error;
    QVERIFY2(site.start(error), qPrintable(error));
    Cli cli;
    site.settings(cli);

    if (site.needsTrust()) {
        const Outcome refused = cli.run({"publish", Link});
        EXPECT_STATUS(refused, 1);
        const QString fingerprint = namedFingerprint(refused.err);
        QVERIFY2(!fingerprint.isEmpty(), qPrintable(refused.err));
        QCOMPARE(fingerprint, knownFingerprint(site, fingerprint));
        QCOMPARE(site.table(), Table);
        QVERIFY(!QFile::exists(cli.trustFile()));
        const Outcome trusted = cli.run({"trust", "--fingerprint", fingerprint});
        EXPECT_STATUS(trusted, 0);
        QVERIFY2(cli.trusted().contains(site.trustKey().toUtf8()), cli.trusted().constData());
    }

    const QDateTime before = QDateTime::currentDateTime().addSecs(-10);
    const Outcome published = cli.run({"publish", Link});
    EXPECT_STATUS(published, 0);
    QVERIFY2(published.out.startsWith(site.base) && published.out.endsWith('\n'),
             qPrintable(published.out));
    const QString code = published.out.mid(site.base.size()).chopped(1);
    // The code of "Verkürzen": it stands for now.
    const std::optional<QDateTime> coded = TimeOfShortCode(code);
    QVERIFY2(coded && *coded >= before && *coded <= QDateTime::currentDateTime(), qPrintable(code));
    QCOMPARE(linkOf(site.table(), code), Link);

    const Outcome chosen = cli.run({"publish", OtherLink, "--code", "eigen"});
    EXPECT_STATUS(chosen, 0);
    QCOMPARE(chosen.out, site.base + "eigen\n");
    const Outcome taken = cli.run({"publish", Link, "--code=eigen"});
    EXPECT_STATUS(taken, 1);
    QVERIFY2(taken.err.contains("„eigen“ ist bereits vergeben"), qPrintable(taken.err));
    QCOMPARE(linkOf(site.table(), "eigen"), OtherLink);

    const Outcome listed = cli.run({"list"});
    EXPECT_STATUS(listed, 0);
    const QStringList rows = listed.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0], "alt\thttps://example.org/alt\t");
    QCOMPARE(rows[1],
             code + '\t' + Link + '\t' + coded->toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    QCOMPARE(rows[2], "eigen\t" + OtherLink + '\t');
    const Outcome csv = cli.run({"list", "--csv"});
    EXPECT_STATUS(csv, 0);
    TextLineList lines;
    lines.loadFromBytes(site.table());
    QCOMPARE(csv.out.toUtf8(), LinksCsv(TableEntries(lines), site.base));

    const Outcome changed = cli.run({"set-target", "eigen", NewTarget});
    EXPECT_STATUS(changed, 0);
    QCOMPARE(changed.out, "Ziel von " + site.base + "eigen geändert.\n");
    QCOMPARE(linkOf(site.table(), "eigen"), NewTarget);
    const Outcome deleted = cli.run({"delete", "eigen"});
    EXPECT_STATUS(deleted, 0);
    QCOMPARE(deleted.out, site.base + "eigen gelöscht.\n");
    QCOMPARE(linkOf(site.table(), "eigen"), std::nullopt);
    const Outcome again = cli.run({"delete", "eigen"});
    EXPECT_STATUS(again, 1);
    QVERIFY2(again.err.contains("„eigen“ gibt es in der Link-Tabelle nicht"),
             qPrintable(again.err));

    // The local history knows every change above and the link deleted last.
    const Outcome history = cli.run({"history"});
    EXPECT_STATUS(history, 0);
    QVERIFY2(history.out.contains("eigen gelöscht") && history.out.contains("Gelöschte Links:") &&
                 history.out.contains("eigen  " + NewTarget),
             qPrintable(history.out));
    const Outcome restored = cli.run({"restore", "eigen"});
    EXPECT_STATUS(restored, 0);
    QCOMPARE(restored.out, site.base + "eigen wiederhergestellt: " + NewTarget + "\n");
    QCOMPARE(linkOf(site.table(), "eigen"), NewTarget);
    const Outcome twice = cli.run({"restore", "eigen"});
    EXPECT_STATUS(twice, 1);
    QCOMPARE(linkOf(site.table(), "eigen"), NewTarget);

    const Outcome checked = cli.run({"check"});
    EXPECT_STATUS(checked, 0);
    for (const char* step : {"✓ Anmeldung", "✓ Link-Tabelle", "✓ Weiterleitung"}) {
        QVERIFY2(checked.out.contains(QString::fromUtf8(step)), qPrintable(checked.out));
    }
    QCOMPARE(lockFolders(site.server()), QStringList());
    for (const Outcome& outcome : {published, listed, checked}) {
        QVERIFY(!(outcome.out + outcome.err).contains(site.server().password()));
    }
}

void TestCli::exitStatus_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // a part of standard output
    QTest::addColumn<QString>("err"); // a part of standard error

    const QString none = QStringLiteral("no kurz.ini");
    const QString good = QStringLiteral("good");
    QTest::newRow("no arguments") << none << QStringList{} << 1 << ""
                                  << "Es fehlt ein Befehl. Hilfe: kurz-cli --help";
    QTest::newRow("unknown command") << none << QStringList{"frobnicate"} << 1 << ""
                                     << "Unbekannter Befehl „frobnicate“";
    QTest::newRow("unknown option") << none << QStringList{"list", "--bogus"} << 1 << ""
                                    << "Unbekannte Option „--bogus“ für „list“";
    QTest::newRow("option of another command") << none << QStringList{"check", "--csv"} << 1 << ""
                                               << "Unbekannte Option „--csv“ für „check“";
    QTest::newRow("publish without link") << none << QStringList{"publish"} << 1 << ""
                                          << "Für „publish“ fehlt der Link";
    QTest::newRow("set-target without link") << none << QStringList{"set-target", "alt"} << 1 << ""
                                             << "Für „set-target“ fehlt der neue Link";
    QTest::newRow("extra argument") << none << QStringList{"check", "mehr"} << 1 << ""
                                    << "Zu viele Argumente für „check“: „mehr“";
    QTest::newRow("--code without value")
        << none << QStringList{"publish", Link, "--code"} << 1 << ""
        << "Nach --code fehlt der Wert";
    QTest::newRow("two trust options")
        << none << QStringList{"trust", "--list", "--remove", "x"} << 1 << ""
        << "nur eine der Optionen";
    QTest::newRow("help") << none << QStringList{"--help"} << 0 << "publish LINK [--code CODE]"
                          << "";
    QTest::newRow("help after a command")
        << none << QStringList{"publish", "-h"} << 0 << "Exit-Status: 0 erledigt"
        << "";
    QTest::newRow("version") << none << QStringList{"--version"} << 0 << "kurz-cli 2.0\n"
                             << "";
    QTest::newRow("code the resolver never serves")
        << none << QStringList{"publish", Link, "--code", "a/b"} << 1 << ""
        << "Der Kurzlink darf das Zeichen „/“ nicht enthalten.";
    QTest::newRow("link that is no web address")
        << none << QStringList{"publish", "javascript:alert(1)"} << 1 << ""
        << "Der Link muss mit „http://“, „https://“ oder „/“ beginnen.";
    QTest::newRow("set-target to a link that is no web address")
        << good << QStringList{"set-target", "alt", "ftp://example.org/"} << 1 << ""
        << "Der Link muss mit „http://“, „https://“ oder „/“ beginnen.";
    QTest::newRow("no kurz.ini") << none << QStringList{"publish", Link} << 1 << ""
                                 << "Bitte eine Konfiguration anlegen!";
    QTest::newRow("no kurz.ini, list") << none << QStringList{"list"} << 1 << ""
                                       << "Bitte eine Konfiguration anlegen!";
    QTest::newRow("Host setting in no known form") << "bad host" << QStringList{"list"} << 1 << ""
                                                   << "gopher://";
    QTest::newRow("kurz-options.ini with a line it does not understand")
        << "bad options" << QStringList{"publish", Link} << 1 << ""
        << "kurz-options.ini";
    QTest::newRow("server down") << "down" << QStringList{"publish", Link} << 2 << ""
                                 << "";
    QTest::newRow("server down, list") << "down" << QStringList{"list"} << 2 << ""
                                       << "";
    QTest::newRow("server down, check") << "down" << QStringList{"check"} << 1 << "✗ Anmeldung"
                                        << "";
    QTest::newRow("wrong password") << "wrong password" << QStringList{"delete", "alt"} << 2 << ""
                                    << "";
    QTest::newRow("taken code") << good << QStringList{"publish", Link, "--code", "alt"} << 1 << ""
                                << "Der Kurzlink „alt“ ist bereits vergeben.";
    QTest::newRow("restore of a code never deleted")
        << good << QStringList{"restore", "alt"} << 1 << ""
        << "„alt“ steht nicht unter den gelöschten Links";
    QTest::newRow("stats with two codes") << none << QStringList{"stats", "a", "b"} << 1 << ""
                                          << "Zu viele Argumente für „stats“: „b“";
    QTest::newRow("no kurz.ini, stats") << none << QStringList{"stats"} << 1 << ""
                                        << "Bitte eine Konfiguration anlegen!";
    QTest::newRow("server down, stats --refresh")
        << "down" << QStringList{"stats", "--refresh"} << 2 << ""
        << "";
    QTest::newRow("wrong password, stats --refresh")
        << "wrong password" << QStringList{"stats", "alt", "--refresh"} << 2 << ""
        << "";
    QTest::newRow("restore without code") << none << QStringList{"restore"} << 1 << ""
                                          << "Für „restore“ fehlt der Code.";
    QTest::newRow("unknown code") << good << QStringList{"set-target", "nix", NewTarget} << 1 << ""
                                  << "Den Kurzlink „nix“ gibt es in der Link-Tabelle nicht.";
    QTest::newRow("table the resolver reads otherwise, publish")
        << "unreadable table" << QStringList{"publish", Link} << 1 << ""
        << "Zeile 3";
    QTest::newRow("table the resolver reads otherwise, delete")
        << "unreadable table" << QStringList{"delete", "alt"} << 1 << ""
        << "Zeile 3";
    QTest::newRow("table the resolver reads otherwise, list")
        << "unreadable table" << QStringList{"list"} << 0 << "alt\thttps://example.org/alt\t"
        << "Nur lesbar";
    QTest::newRow("resolver does not redirect after publish")
        << "base of no resolver" << QStringList{"publish", Link, "--code", "neu"} << 1
        << "falsch/neu\n"
        << "Die Link-Tabelle ist hochgeladen, aber der Kurzlink leitet nicht richtig weiter";
    QTest::newRow("resolver of another table still redirects after delete")
        << "resolver of another table" << QStringList{"delete", "alt"} << 1 << "/alt gelöscht.\n"
        << "leitet noch auf „https://example.org/alt“ weiter, obwohl der Kurzlink gelöscht ist";
    QTest::newRow("resolver of another table, set-target")
        << "resolver of another table" << QStringList{"set-target", "alt", NewTarget} << 1
        << "Ziel von "
        << "weiter statt auf „https://example.org/drei“";
    QTest::newRow("trust over plain FTP") << good << QStringList{"trust"} << 1 << ""
                                          << "verbindet ohne Verschlüsselung";
    QTest::newRow("list of a hand-edited table: no escape sequence reaches the terminal")
        << "hostile table" << QStringList{"list"} << 0
        << "alt\thttps://example.org/%1B[2J%07%7Fx\t\n"
        << "";
    QTest::newRow("resolver check switched off")
        << "base of no resolver, check off" << QStringList{"publish", Link, "--code", "neu"} << 0
        << "falsch/neu\n"
        << "";
    QTest::newRow("check finds no resolver")
        << "base of no resolver" << QStringList{"check"} << 1 << "✗ Weiterleitung"
        << "";
}

// Each outcome as its exit status: 0 done, 1 refused (nothing changed, or a change that is up
// whose short link the resolver does not answer), 2 failed on the way. Against pyftpdlib
// (passive FTP) and php -S; the password shows nowhere.
void TestCli::exitStatus() {
    QFETCH(QString, setup);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    Site site(ServerKind{-1, ConnectionKind::PassiveFtp});
    QString error;
    QVERIFY2(site.start(error), qPrintable(error));
    Cli cli;
    QByteArray table = Table;
    if (setup == "unreadable table") {
        // PHP ends its mode at the ?> in the comment: the next line would be text, not an entry.
        table = "<?php\r\n$conf['alt'] = \"https://example.org/alt\";\r\n// ?>\r\n?>\r\n";
    }
    if (setup == "hostile table") {
        // The escape sequence that clears a terminal, a bell, a delete.
        table = "<?php\r\n$conf['alt'] = \"https://example.org/\x1b[2J\x07\x7fx\";\r\n?>\r\n";
    }
    site.server().setFileContent(QStringLiteral("config.php"), table);
    if (setup == "good" || setup == "unreadable table" || setup == "hostile table") {
        site.settings(cli);
    } else if (setup.startsWith("base of no resolver")) {
        site.settings(cli, site.base + "falsch/");
        if (setup.endsWith("check off")) {
            cli.options("Weiterleitung prüfen = nein\n");
        }
    } else if (setup == "resolver of another table") {
        // The command changes the table in k/; the resolver at the base address reads the one in
        // the web space's root, which keeps the old entry.
        QVERIFY(QDir(site.server().webDir()).mkdir(QStringLiteral("k")));
        site.server().setFileContent(QStringLiteral("k/config.php"), Table);
        site.settings(cli, {}, QStringLiteral("k/"));
    } else if (setup == "bad host") {
        cli.settings("kurz", "geheim", "gopher://127.0.0.1/", site.base);
    } else if (setup == "bad options") {
        site.settings(cli);
        cli.options("Weiterleitung prüfen = vielleicht\n");
    } else if (setup == "down") {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        cli.settings("kurz", "geheim", QStringLiteral("ftp://127.0.0.1:%1/").arg(port), site.base);
    } else if (setup == "wrong password") {
        cli.settings(site.server().user(), "falsch", site.hostSetting(), site.base);
    }

    const Outcome outcome = cli.run(arguments);

    const QString command = arguments.value(0);
    EXPECT_STATUS(outcome, status);
    QVERIFY2(outcome.out.contains(out), qPrintable(describe(outcome)));
    QVERIFY2(outcome.err.contains(err), qPrintable(describe(outcome)));
    // A refusal or failure says why: on standard error, or in the report of "check".
    if (status != 0) {
        QVERIFY2(!(outcome.out + outcome.err).trimmed().isEmpty(), qPrintable(describe(outcome)));
    }
    const bool changes = status == 0 || outcome.err.contains("hochgeladen");
    if (!changes || command == "list" || command == "check") {
        QCOMPARE(site.table(), table);
    }
    QVERIFY(!(outcome.out + outcome.err).contains(site.server().password()));
    QCOMPARE(lockFolders(site.server()), QStringList());
}

void TestCli::unknownServerRefused_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("tls");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    struct Server {
        const char* name;
        ConnectionKind kind;
        PyFtpServer::Tls tls;
    };
    const QList<QPair<const char*, QStringList>> commands = {
        {"publish", {"publish", Link}},
        {"check", {"check"}},
        {"list", {"list", "--csv"}},
        {"delete", {"delete", "alt"}},
        {"set-target", {"set-target", "alt", NewTarget}},
        {"trust, \"ja\" piped in", {"trust"}},
        {"trust, another fingerprint",
         {"trust", "--fingerprint", "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}},
    };
    for (const Server& server :
         {Server{"FTPES, CA unknown", ConnectionKind::Ftpes, PyFtpServer::Tls::Ca},
          Server{"FTPES, self-signed", ConnectionKind::Ftpes, PyFtpServer::Tls::SelfSigned},
          Server{"SFTP", ConnectionKind::Sftp, PyFtpServer::Tls::None}}) {
        for (const auto& [name, arguments] : commands) {
            QTest::addRow("%s: %s", server.name, name)
                << int(server.kind) << int(server.tls) << arguments << QByteArray("ja\n");
        }
    }
}

// A server kurz cannot vouch for is never trusted silently: every command refuses it with its
// fingerprint on standard error and exit status 1, sends no password, stores nothing, changes
// nothing; "trust" too when nobody confirms on a terminal ("ja" from a pipe is no one) or the
// fingerprint given is another.
void TestCli::unknownServerRefused() {
    QFETCH(int, kind);
    QFETCH(int, tls);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    Site site(ServerKind{-1, ConnectionKind(kind)}, PyFtpServer::Tls(tls));
    QString error;
    QVERIFY2(site.start(error), qPrintable(error));
    Cli cli;
    site.settings(cli);

    const Outcome outcome = cli.run(arguments, input);

    EXPECT_STATUS(outcome, 1);
    const QString expected = knownFingerprint(site, {});
    QVERIFY(!expected.isEmpty());
    QCOMPARE(namedFingerprint(outcome.err), expected);
    QVERIFY(!QFile::exists(cli.trustFile()));
    QVERIFY(!site.gotPassword());
    QCOMPARE(site.table(), Table);
    // Only "check" has something to report: the refused login.
    if (arguments.first() == "check") {
        QVERIFY2(outcome.out.startsWith("✗ Anmeldung: Dem"), qPrintable(outcome.out));
    } else {
        QCOMPARE(outcome.out, QString());
    }
}

void TestCli::trustByFingerprint_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("form"); // how the fingerprint is written
    QTest::newRow("SFTP, SHA256:base64") << int(ConnectionKind::Sftp) << "as shown";
    QTest::newRow("SFTP, without SHA256:") << int(ConnectionKind::Sftp) << "bare";
    QTest::newRow("SFTP, with base64 padding") << int(ConnectionKind::Sftp) << "padded";
    QTest::newRow("FTPES, hex pairs as shown") << int(ConnectionKind::Ftpes) << "as shown";
    QTest::newRow("FTPES, SHA256: and lower-case hex without colons")
        << int(ConnectionKind::Ftpes) << "lower hex";
    QTest::newRow("FTPES, SHA256:base64") << int(ConnectionKind::Ftpes) << "base64";
}

// "trust --fingerprint" in the forms people copy it in: stored once it matches, then every
// command works without a question, and "trust" again changes nothing.
void TestCli::trustByFingerprint() {
    QFETCH(int, kind);
    QFETCH(QString, form);
    Site site(ServerKind{-1, ConnectionKind(kind)}, PyFtpServer::Tls::SelfSigned);
    QString error;
    QVERIFY2(site.start(error), qPrintable(error));
    Cli cli;
    site.settings(cli);
    QString fingerprint = knownFingerprint(site, {});
    const QByteArray digest = kind == int(ConnectionKind::Sftp)
                                  ? QByteArray::fromBase64(fingerprint.mid(7).toLatin1() + '=')
                                  : QByteArray::fromHex(fingerprint.toLatin1().replace(':', ""));
    if (form == "bare") {
        fingerprint = fingerprint.mid(7);
    } else if (form == "padded") {
        fingerprint += '=';
    } else if (form == "lower hex") {
        fingerprint = "SHA256:" + QString::fromLatin1(digest.toHex());
    } else if (form == "base64") {
        fingerprint = "SHA256:" + QString::fromLatin1(digest.toBase64());
    }

    const Outcome trusted = cli.run({"trust", "--fingerprint", fingerprint});
    EXPECT_STATUS(trusted, 0);
    QVERIFY2(trusted.out.contains("Gespeichert: kurz vertraut " + site.trustKey()),
             qPrintable(trusted.out));
    QVERIFY(cli.trusted().contains(site.trustKey().toUtf8()));
    const Outcome listed = cli.run({"list"});
    EXPECT_STATUS(listed, 0);
    QVERIFY(listed.err.isEmpty());
    const QByteArray stored = cli.trusted();
    const Outcome again = cli.run({"trust"});
    EXPECT_STATUS(again, 0);
    QVERIFY2(again.out.contains("bereits"), qPrintable(again.out));
    QCOMPARE(cli.trusted(), stored);
}

void TestCli::trustOnTerminal_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("status");
    QTest::newRow("ja") << "ja" << 0;
    QTest::newRow("Ja") << "Ja" << 0;
    QTest::newRow("nein") << "nein" << 1;
    QTest::newRow("y") << "y" << 1;
    QTest::newRow("nothing typed") << "" << 1;
}

// On a terminal, "trust" shows the question with the fingerprint and stores only after "ja".
void TestCli::trustOnTerminal() {
    QFETCH(QString, answer);
    QFETCH(int, status);
    Site site(ServerKind{-1, ConnectionKind::Sftp});
    QString error;
    QVERIFY2(site.start(error), qPrintable(error));
    Cli cli;
    site.settings(cli);

    const Outcome outcome = cli.runOnTerminal(answer, {"trust"});

    EXPECT_STATUS(outcome, status);
    const QString fingerprint = static_cast<const SftpTestServer&>(site.server()).fingerprint();
    QVERIFY2(outcome.out.contains("Fingerabdruck: " + fingerprint), qPrintable(outcome.out));
    QCOMPARE(cli.trusted().contains(site.trustKey().toUtf8()), status == 0);
    QCOMPARE(site.gotPassword(), status == 0);
}

// An SFTP server that shows another key than the one trusted: refused as a possible attack, with
// exit status 1, whatever the command; no password sent, the trust file kept.
void TestCli::changedHostKeyRefused() {
    Site site(ServerKind{-1, ConnectionKind::Sftp});
    QString error;
    QVERIFY2(site.start(error), qPrintable(error));
    Cli cli;
    site.settings(cli);
    const QByteArray stored =
        site.trustKey().toUtf8() +
        " ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl\n";
    {
        QFile known(cli.trustFile());
        QVERIFY(known.open(QIODevice::WriteOnly));
        known.write(stored);
        known.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    for (const QStringList& arguments :
         {QStringList{"publish", Link}, QStringList{"list"}, QStringList{"trust"}}) {
        const Outcome outcome = cli.run(arguments);
        EXPECT_STATUS(outcome, 1);
        QVERIFY2(outcome.err.contains("hat sich geändert. Das kann ein Angriff sein"),
                 qPrintable(outcome.err));
    }
    QCOMPARE(cli.trusted(), stored);
    QVERIFY(!site.gotPassword());
    QCOMPARE(site.table(), Table);
}

void TestCli::trustListAndRemove_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("kept"); // trust keys left, in order
    const QStringList all = {"ftpes://example.org:21", "sftp://example.org:22",
                             "ftpes://example.org.evil:21", "sftp://[::1]:2222"};
    QTest::newRow("name: every kind and port") << "example.org" << 0 << QStringList{all[2], all[3]};
    QTest::newRow("name in other case") << "Example.ORG" << 0 << QStringList{all[2], all[3]};
    QTest::newRow("name:port") << "example.org:22" << 0 << QStringList{all[0], all[2], all[3]};
    QTest::newRow("trust key") << "ftpes://example.org:21" << 0
                               << QStringList{all[1], all[2], all[3]};
    QTest::newRow("IPv6 address") << "::1" << 0 << all.mid(0, 3);
    QTest::newRow("IPv6 address in brackets") << "[::1]" << 0 << all.mid(0, 3);
    QTest::newRow("IPv6 with port") << "[::1]:2222" << 0 << all.mid(0, 3);
    QTest::newRow("part of a name") << "example" << 1 << all;
    QTest::newRow("another port") << "example.org:2121" << 1 << all;
}

// "trust --list" names the file and every entry by its fingerprint; "trust --remove HOST" takes
// out exactly that server's entries and keeps the rest, comments included.
void TestCli::trustListAndRemove() {
    QFETCH(QString, host);
    QFETCH(int, status);
    QFETCH(QStringList, kept);
    Cli cli;
    const QString sshKey =
        QStringLiteral("AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl");
    TextLineList lines;
    lines.append(QStringLiteral("ftpes://example.org:21 tls-spki-sha256 cGluMQ=="));
    lines.append(QStringLiteral("sftp://example.org:22 ssh-ed25519 ") + sshKey);
    lines.append(QStringLiteral("ftpes://example.org.evil:21 tls-spki-sha256 cGluMg=="));
    lines.append(QStringLiteral("sftp://[::1]:2222 ssh-ed25519 ") + sshKey);
    lines.saveToFileUtf8(cli.trustFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const Outcome listed = cli.run({"trust", "--list"});
    EXPECT_STATUS(listed, 0);
    QVERIFY2(listed.out.startsWith("Gespeichert in " + cli.trustFile() + ":\n"),
             qPrintable(listed.out));
    QVERIFY2(listed.out.contains("  sftp://example.org:22  ssh-ed25519 SHA256:"
                                 "+DiY3wvvV6TuJJhbpZisF/zLDA0zPMSvHdkr4UvCOqU\n"),
             qPrintable(listed.out));
    QVERIFY2(listed.out.contains("  ftpes://example.org:21  Zertifikat, Schlüssel-Pin "
                                 "sha256//cGluMQ==\n"),
             qPrintable(listed.out));

    const Outcome removed = cli.run({"trust", "--remove", host});

    EXPECT_STATUS(removed, status);
    TextLineList after;
    after.loadFromFileUtf8(cli.trustFile());
    QStringList keys;
    for (const QString& line : after.lines()) {
        keys.append(line.section(' ', 0, 0));
    }
    QCOMPARE(keys, kept);
    if (status == 1) {
        QVERIFY2(removed.err.contains("nichts gespeichert"), qPrintable(removed.err));
    }
}

void TestCli::unsafeTrustFileRefused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("trust --list") << QStringList{"trust", "--list"};
    QTest::newRow("trust --remove") << QStringList{"trust", "--remove", "example.org"};
    QTest::newRow("list") << QStringList{"list"};
    QTest::newRow("publish") << QStringList{"publish", Link};
    QTest::newRow("check") << QStringList{"check"};
}

// A trust file others may write is neither read nor written (OpenSSH's StrictModes): refused with
// exit status 1 and the fix, the file left as it is.
void TestCli::unsafeTrustFileRefused() {
    QFETCH(QStringList, arguments);
    Site site(ServerKind{-1, ConnectionKind::Sftp});
    QString error;
    QVERIFY2(site.start(error), qPrintable(error));
    Cli cli;
    site.settings(cli);
    const QByteArray stored = "sftp://example.org:22 ssh-ed25519 AAAA\n";
    QFile known(cli.trustFile());
    QVERIFY(known.open(QIODevice::WriteOnly));
    known.write(stored);
    known.close();
    QVERIFY(known.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::WriteOther | QFileDevice::ReadOther));

    const Outcome outcome = cli.run(arguments);

    EXPECT_STATUS(outcome, 1);
    QVERIFY2(outcome.err.contains("chmod 600"), qPrintable(outcome.err));
    QCOMPARE(cli.trusted(), stored);
    QVERIFY(!site.gotPassword());
}

void TestCli::interruptReleasesNothingOfOthers_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("Ctrl+C") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
}

// A signal while publish waits for another upload's lock: the run is cancelled, the program ends
// with 130 and says so, the other's lock stays, no lock or temporary file of its own is left, the
// table is unchanged.
void TestCli::interruptReleasesNothingOfOthers() {
    QFETCH(int, signal);
    Site site(ServerKind{-1, ConnectionKind::PassiveFtp});
    QString error;
    QVERIFY2(site.start(error), qPrintable(error));
    Cli cli;
    site.settings(cli);
    QVERIFY(QDir(site.server().webDir()).mkdir(QStringLiteral("config.php.lock")));
    QProcess process;
    process.setProcessEnvironment(cli.environment());
    process.start(cli.program(), {"publish", Link});
    // It has found the lock taken and waits (20 s) for it.
    QVERIFY(site.server().waitForCommand(QStringLiteral("MKD config.php.lock"), Bound));
    QVERIFY(site.server().waitForCommand(QStringLiteral("MKD config.php.lock-now"), Bound));
    ::kill(pid_t(process.processId()), signal);
    QVERIFY(process.waitForFinished(Bound));
    const Outcome outcome = Cli::finished(process);

    EXPECT_STATUS(outcome, 130);
    QVERIFY2(outcome.err.contains("Abgebrochen."), qPrintable(outcome.err));
    QCOMPARE(outcome.out, QString());
    QCOMPARE(lockFolders(site.server()), QStringList{"config.php.lock"});
    QCOMPARE(site.server().files(), (QStringList{"config.php", "index.php", "kurz-cache.php"}));
    QCOMPARE(site.table(), Table);
}

// Ctrl+C while the upload hangs (the scripted server takes STOR in and never answers): the run
// is cancelled, the program's own lock is released on the same connection, the table on the
// server is the old whole one, and the program ends with 130.
void TestCli::interruptReleasesOwnLock() {
    ScriptedFtpServer server(QStringLiteral("trickling-data"));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    server.setFileContent(QStringLiteral("config.php"), Table);
    Cli cli;
    cli.settings(server.user(), server.password(), server.host(), "https://example.org/k/");
    cli.options("Weiterleitung prüfen = nein\n");
    QProcess process;
    process.setProcessEnvironment(cli.environment());
    process.start(cli.program(), {"publish", Link});
    QVERIFY(server.waitForCommand(QStringLiteral("RETR"), Bound));
    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(Bound));
    const Outcome outcome = Cli::finished(process);

    EXPECT_STATUS(outcome, 130);
    QVERIFY2(outcome.err.contains("Abgebrochen."), qPrintable(outcome.err));
    QVERIFY2(server.waitForCommand(QStringLiteral("RMD config.php.lock")),
             qPrintable(server.commands().join('\n') + describe(outcome)));
    QCOMPARE(lockFolders(server), QStringList());
    QCOMPARE(server.fileContent(QStringLiteral("config.php")), Table);
}

void TestCli::passwordFromKeyring_data() {
    QTest::addColumn<bool>("bus");
    QTest::newRow("session bus with a keyring") << true;
    QTest::newRow("no session bus") << false;
}

// kurz.ini whose password the window put into the keyring: read from the keyring where a session
// bus is; without one a clear refusal at once instead of a wait or a login without password.
void TestCli::passwordFromKeyring() {
    QFETCH(bool, bus);
    SecretServiceStore keyring;
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || !keyring.available()) {
        QSKIP("no keyring on a session bus (run through tests/support/with_keyring.sh)");
    }
    Site site(ServerKind{-1, ConnectionKind::PassiveFtp});
    QString error;
    QVERIFY2(site.start(error), qPrintable(error));
    Cli cli;
    SaveSettingsWithKeyring(cli.iniPath(), site.server().user(), site.server().password(),
                            site.hostSetting(), site.base, keyring, true);
    QCOMPARE(LoadSettings(cli.iniPath()).line(1), QString());
    QProcessEnvironment environment = cli.environment();
    if (!bus) {
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    }

    const Outcome outcome = cli.run({"list"}, {}, environment);

    EXPECT_STATUS(outcome, bus ? 0 : 1);
    if (bus) {
        QVERIFY2(outcome.out.startsWith("alt\t"), qPrintable(outcome.out));
    } else {
        QVERIFY2(outcome.err.contains("Schlüsselbund ist nicht erreichbar: Es läuft keine "
                                      "D-Bus-Sitzung"),
                 qPrintable(outcome.err));
        QVERIFY(!site.gotPassword());
    }
    keyring.remove(PasswordKey(site.server().user(), site.hostSetting()));
}

// The program finds the kurz.ini the window beside it uses: the one SettingsFilePath gives for
// the program file "kurz" in its folder, and with it the trust file.
void TestCli::settingsOfTheWindow() {
    Cli cli;
    const QString window = QFileInfo(cli.program()).absolutePath() + QStringLiteral("/kurz");
    QCOMPARE(SettingsFilePath(window), cli.iniPath());
    const Outcome help = cli.run({"--help"});
    EXPECT_STATUS(help, 0);
    QVERIFY2(help.out.contains("Einstellungen: " + cli.iniPath() + " (dieselben wie im Fenster)"),
             qPrintable(help.out));
    const Outcome trust = cli.run({"trust", "--list"});
    QVERIFY2(trust.out.contains(cli.trustFile()), qPrintable(trust.out));
}

void TestCli::clickStatistics_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("passive FTP (pyftpdlib)") << int(ConnectionKind::PassiveFtp);
    QTest::newRow("SFTP (asyncssh)") << int(ConnectionKind::Sftp);
}

// Clicks made over HTTP on the real resolver, counted by "stats --refresh" and shown by "stats":
// a plain "stats" never connects; a second refresh reads only what was added (an earlier record
// changed on the server behind kurz's back is not read again; FTP resumes with REST); a log
// replaced by a shorter one is counted from its start; "stats CODE" and both CSV forms.
void TestCli::clickStatistics() {
    QFETCH(int, kind);
    Site site(ServerKind{-1, ConnectionKind(kind)});
    QString error;
    QVERIFY2(site.start(error), qPrintable(error));
    site.server().setFileContent(QStringLiteral("config.php"),
                                 "<?php\r\n$conf['alt'] = \"https://example.org/alt\";\r\n"
                                 "$conf['zwei'] = \"https://example.org/zwei\";\r\n?>\r\n");
    Cli cli;
    site.settings(cli);
    if (site.needsTrust()) {
        const Outcome refused = cli.run({"stats", "--refresh"});
        EXPECT_STATUS(refused, 1);
        const Outcome trusted = cli.run({"trust", "--fingerprint", namedFingerprint(refused.err)});
        EXPECT_STATUS(trusted, 0);
    }

    // Without --refresh only the local database counts: none yet, and no connection.
    site.server().clearCommands();
    const Outcome none = cli.run({"stats"});
    EXPECT_STATUS(none, 0);
    QVERIFY2(none.err.contains("noch keine Klickstatistik"), qPrintable(describe(none)));
    QCOMPARE(statsFiles(cli), QStringList());
    QCOMPARE(site.server().commands(), QStringList());

    for (int i = 0; i < 2; ++i) {
        QCOMPARE(click(site.base, "alt", Person), 302);
    }
    QCOMPARE(click(site.base, "alt", Person, "https://forum.example.net/thema/1?sid=geheim"), 302);
    QCOMPARE(click(site.base, "alt", Robot), 302);
    QCOMPARE(click(site.base, "zwei", Person), 302);
    QCOMPARE(monthLogs(site).size(), 1);
    const QString logName = QStringLiteral("config.php.stats/") + monthLogs(site).first();
    const QByteArray firstLog = site.server().fileContent(logName);
    QCOMPARE(firstLog.count('\n'), 5);

    const Outcome first = cli.run({"stats", "--refresh"});
    EXPECT_STATUS(first, 0);
    const QList<QByteArray> records = firstLog.split('\n');
    const QString format = QStringLiteral("dd.MM.yyyy HH:mm");
    QCOMPARE(first.out, "Code\tKlicks\tRoboter\tLetzter Klick\n"
                        "alt\t3\t1\t" +
                            shownHour(records[2], format) +
                            "\n"
                            "zwei\t1\t0\t" +
                            shownHour(records[4], format) + "\n");
    // One database per host name and table folder, beside kurz.ini.
    QCOMPARE(statsFiles(cli).size(), 1);
    QVERIFY2(statsFiles(cli).first().startsWith("kurz-stats-127.0.0.1-"),
             qPrintable(statsFiles(cli).first()));

    // The first record now names another code; only the bytes after what was read are fetched.
    QByteArray changed = firstLog;
    const qsizetype at = changed.indexOf("\talt\tp\t");
    QVERIFY(at > 0 && at < firstLog.size() - 64);
    changed.replace(at, 7, "\tzwe\tp\t");
    site.server().setFileContent(logName, changed);
    QCOMPARE(click(site.base, "alt", Person), 302);
    site.server().clearCommands();
    const Outcome second = cli.run({"stats", "--refresh"});
    EXPECT_STATUS(second, 0);
    QVERIFY2(second.out.startsWith("Code\tKlicks\tRoboter\tLetzter Klick\nalt\t4\t1\t") &&
                 !second.out.contains("zwe\t"),
             qPrintable(describe(second)));
    if (kind != int(ConnectionKind::Sftp)) {
        const QStringList commands = site.server().commands();
        QVERIFY2(commands.contains("REST " + QString::number(firstLog.size() - 64)),
                 qPrintable(commands.join('\n')));
    }

    const QString today = QString::fromLatin1(firstLog.left(10));
    const QString germanToday = QDate::fromString(today, Qt::ISODate).toString("dd.MM.yyyy");
    const Outcome code = cli.run({"stats", "alt"});
    EXPECT_STATUS(code, 0);
    QVERIFY2(
        code.out.startsWith("alt: 4 Klicks, 1 von Robotern, letzter Klick ") &&
            code.out.contains("\n" + germanToday + "\t4\t1\n") &&
            code.out.contains("Verweisende Seiten\tKlicks\tRoboter\nforum.example.net\t1\t0\n"),
        qPrintable(describe(code)));
    QCOMPARE(code.out.count(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4}\\t",
                                               QRegularExpression::MultilineOption)),
             90);
    const Outcome dayCsv = cli.run({"stats", "alt", "--csv"});
    EXPECT_STATUS(dayCsv, 0);
    QVERIFY2(dayCsv.out.startsWith("Tag,Klicks,Roboter\r\n") &&
                 dayCsv.out.endsWith("\r\n" + today + ",4,1\r\n") && dayCsv.out.count("\r\n") == 91,
             qPrintable(describe(dayCsv)));

    // The log replaced by a shorter one (deleted and begun again): counted from its start.
    site.server().setFileContent(logName, records[4] + '\n');
    const Outcome replaced = cli.run({"stats", "--refresh", "--csv"});
    EXPECT_STATUS(replaced, 0);
    QCOMPARE(replaced.out, "Code,Klicks,Roboter,Letzter Klick\r\n"
                           "alt,4,1," +
                               shownHour(records[2], QStringLiteral("yyyy-MM-dd HH:mm")) +
                               "\r\n"
                               "zwei,2,0," +
                               shownHour(records[4], QStringLiteral("yyyy-MM-dd HH:mm")) + "\r\n");
    for (const Outcome& outcome : {first, second, code, replaced}) {
        QVERIFY(!(outcome.out + outcome.err).contains(site.server().password()));
    }
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
