// "Prüfen" on the settings card: the whole chain of a short link checked with the values in the
// fields, against a real server (pyftpdlib plain and FTPES, SFTP) whose web space PHP's built-in
// web server serves with the real server/ resolver. Each case checks the box the user sees and
// that nothing on the server changed. The judgement of a web server's answer has a table of its
// own.
#include "PhpWebServer.h"
#include "PyFtpServer.h"
#include "SettingsFile.h"
#include "SetupCheck.h"
#include "SftpTestServer.h"
#include "ShortWaits.h"
#include "TestWindow.h"
#include "UserFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <memory>

using kurz::MessageButton;
using kurz::MessageType;
using namespace kurz::test;

namespace {

const QByteArray Table = "<?php\r\n$conf['alt'] = \"https://example.org/alt\";\r\n"
                         "$conf['neu1'] = \"https://example.org/neu?a=1&b=2\";\r\n?>\r\n";

// The texts of the steps that depend on the servers.
QString loggedIn(const FtpTestServer& ftp, const QString& kind) {
    return QStringLiteral("✓ Anmeldung: Angemeldet als „%1“ bei 127.0.0.1 (%2).")
        .arg(ftp.user(), kind);
}
const QString TableRead =
    QStringLiteral("✓ Link-Tabelle: config.php gelesen: 2 Links, für den Server lesbar.");
QString redirected(const QString& base) {
    return QStringLiteral("✓ Weiterleitung: „%1neu1“ leitet auf "
                          "„https://example.org/neu?a=1&b=2“ weiter.")
        .arg(base);
}
const QString NotChecked = QStringLiteral("nicht geprüft.");

// The table as UTF-16 LE with its byte-order mark, as an editor saves it.
QByteArray utf16Le(const QByteArray& utf8) {
    QByteArray bytes("\xFF\xFE");
    for (QChar c : QString::fromUtf8(utf8)) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// A data connection the server never opens costs two seconds.
kurz::RemoteOptions shortOptions(const QString& caFile = {}) {
    kurz::RemoteOptions options = kurz::test::ShortWaits();
    options.listenMs = 2000;
    options.caFile = caFile;
    return options;
}

enum class Server { Ftp, FtpesCa, FtpesSelfSigned, Sftp };

std::unique_ptr<FtpTestServer> makeServer(Server kind) {
    switch (kind) {
    case Server::Ftp:
        return std::make_unique<PyFtpServer>();
    case Server::FtpesCa:
        return std::make_unique<PyFtpServer>(PyFtpServer::Tls::Ca);
    case Server::FtpesSelfSigned:
        return std::make_unique<PyFtpServer>(PyFtpServer::Tls::SelfSigned);
    case Server::Sftp:
        return std::make_unique<SftpTestServer>();
    }
    return nullptr;
}

// The server's web space with the resolver in it, served by php -S; the window's settings card
// open with the fields filled for both (passive FTP; tests change the Host field for other kinds).
class CheckSite {
  public:
    explicit CheckSite(Server kind = Server::Ftp)
        : m_server(makeServer(kind)), ftp(*m_server),
          window(WithRemoteOptions(shortOptions(
              kind == Server::FtpesCa ? ftp.filePath(QStringLiteral("ca.pem")) : QString()))) {}

    // False with a message when a server does not come up.
    bool start(QString& error) {
        if (!ftp.isRunning()) {
            error = ftp.errorString();
            return false;
        }
        ftp.putResolver(Table);
        if (!web.start(ftp.webDir())) {
            error = web.errorString();
            return false;
        }
        base = QStringLiteral("http://127.0.0.1:%1/").arg(web.port());
        window.click("btKonfig");
        fill(ftp.user(), ftp.password(), QStringLiteral("ftp://") + ftp.host() + QLatin1Char('/'),
             base);
        return true;
    }

    void fill(const QString& login, const QString& password, const QString& host,
              const QString& baseAddress) const {
        window.edit("edBenutzer")->setText(login);
        window.edit("edPasswort")->setText(password);
        window.edit("edHost")->setText(host);
        window.edit("edBasis")->setText(baseAddress);
    }

    // Clicks "Prüfen" and returns when the check is over.
    void check() const { window.click("btPruefen"); }

    // What the server holds, to compare before and after a check.
    QString serverState() const {
        QString state = ftp.files().join(QLatin1Char(' '));
        if (ftp.hasFile(QStringLiteral("config.php"))) {
            state += QLatin1Char('\n') +
                     QString::fromLatin1(ftp.fileContent(QStringLiteral("config.php")).toHex());
        }
        return state;
    }
    // The commands that would change something on the server.
    QStringList changingCommands() const {
        QStringList changing;
        for (const QString& command : ftp.commands()) {
            for (const char* verb : {"STOR", "APPE", "DELE", "RNFR", "RNTO", "MKD", "RMD"}) {
                if (command.startsWith(QLatin1String(verb))) {
                    changing.append(command);
                }
            }
        }
        return changing;
    }

  private:
    std::unique_ptr<FtpTestServer> m_server;

  public:
    FtpTestServer& ftp;
    PhpWebServer web;
    TestWindow window;
    QString base;
};

QString lines(const QStringList& steps) {
    return steps.join(QStringLiteral("\r\r"));
}

} // namespace

Q_DECLARE_METATYPE(Server)

class TestSetupCheck : public QObject {
    Q_OBJECT

  private slots:
    void goodSetup_data();
    void goodSetup();
    void faultsNamed_data();
    void faultsNamed();
    void emptyTableIsNoFault();
    void baseAddressEndNamedOnEmptyTable();
    void changedHostKeyIsAnError();
    void newestServedEntryChecked_data();
    void newestServedEntryChecked();
    void httpsCertificateVerified_data();
    void httpsCertificateVerified();
    void untrustedCertificateAsked();
    void escStopsAHangingCheck();
    void redirectJudged_data();
    void redirectJudged();
};

void TestSetupCheck::goodSetup_data() {
    QTest::addColumn<Server>("server");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("questions"); // a new host key is asked for once
    QTest::newRow("passive FTP") << Server::Ftp << "ftp://"
                                 << "FTP, passiv" << 0;
    QTest::newRow("classic FTP") << Server::Ftp << ""
                                 << "FTP, aktiv" << 0;
    QTest::newRow("FTPES") << Server::FtpesCa << "ftpes://"
                           << "FTPES" << 0;
    QTest::newRow("SFTP") << Server::Sftp << "sftp://"
                          << "SFTP" << 1;
}

// Every step ✓, in an information box; the fields were never saved, and the server is as it was.
void TestSetupCheck::goodSetup() {
    QFETCH(Server, server);
    QFETCH(QString, prefix);
    QFETCH(QString, kind);
    QFETCH(int, questions);
    CheckSite site(server);
    QString error;
    QVERIFY2(site.start(error), qPrintable(error));
    site.window.edit("edHost")->setText(prefix + site.ftp.host());
    site.window.dialogs.questionAnswer = true;
    const QString before = site.serverState();
    const QByteArray iniBefore = site.window.iniBytes();

    site.check();

    QCOMPARE(
        site.window.dialogs.single(),
        RecordingDialogs::box(MessageType::Information, MessageButton::Ok,
                              lines({loggedIn(site.ftp, kind), TableRead, redirected(site.base)})));
    QCOMPARE(site.window.dialogs.asked.size(), questions);
    QCOMPARE(site.serverState(), before);
    QCOMPARE(site.changingCommands(), QStringList());
    QCOMPARE(site.window.iniBytes(), iniBefore);
    QVERIFY(site.window.button("btPruefen")->isEnabled());
    QCOMPARE(site.window.button("btPruefen")->text(), QStringLiteral("Prüfen"));
}

void TestSetupCheck::faultsNamed_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("failedStep"); // 0 login, 1 table, 2 redirect
    QTest::addColumn<QString>("reason"); // a part of the failed step's line
    QTest::newRow("wrong password") << "password" << 0 << "Anmeldung abgelehnt";
    QTest::newRow("Host setting refused") << "host" << 0 << "Verbindungsart";
    QTest::newRow("missing config.php")
        << "no table" << 1 << "config.php gibt es im Anmeldeordner nicht";
    QTest::newRow("wrong folder") << "folder" << 1 << "config.php gibt es im Ordner „k/“ nicht";
    QTest::newRow("UTF-16 table") << "utf16" << 1 << "UTF-16";
    QTest::newRow("no <?php") << "no php" << 1 << "<?php";
    QTest::newRow("wrong base address (404)") << "base" << 2 << "gibt es nicht (404)";
    QTest::newRow("base address without scheme") << "no scheme" << 2 << "keine Web-Adresse";
    QTest::newRow("web server down") << "web down" << 2 << "nimmt keine Verbindung an";
    QTest::newRow("base address without closing slash")
        << "no slash" << 2 << "endet nicht auf „/“, „?“, „=“ oder „#“";
    QTest::newRow("user and password in the base address")
        << "credentials" << 2 << "Die Basisadresse darf keinen Benutzernamen und kein Passwort";
}

// The failed step ✗ with its reason, the steps before it ✓, those after it not checked; a
// warning box; the server as it was.
void TestSetupCheck::faultsNamed() {
    QFETCH(QString, fault);
    QFETCH(int, failedStep);
    QFETCH(QString, reason);
    CheckSite site;
    QString error;
    QVERIFY2(site.start(error), qPrintable(error));
    QTcpServer closedPort;
    if (fault == QLatin1String("password")) {
        site.window.edit("edPasswort")->setText(QStringLiteral("falsch"));
    } else if (fault == QLatin1String("host")) {
        site.window.edit("edHost")->setText(QStringLiteral("http://") + site.ftp.host());
    } else if (fault == QLatin1String("no table")) {
        QVERIFY(QFile::remove(QDir(site.ftp.webDir()).filePath(QStringLiteral("config.php"))));
    } else if (fault == QLatin1String("folder")) {
        site.window.edit("edHost")->setText(QStringLiteral("ftp://") + site.ftp.host() +
                                            QStringLiteral("/k/"));
    } else if (fault == QLatin1String("utf16")) {
        site.ftp.setFileContent(QStringLiteral("config.php"), utf16Le(Table));
    } else if (fault == QLatin1String("no php")) {
        site.ftp.setFileContent(QStringLiteral("config.php"),
                                QByteArray(Table).replace("<?php\r\n", ""));
    } else if (fault == QLatin1String("base")) {
        site.window.edit("edBasis")->setText(site.base + QStringLiteral("falsch/"));
    } else if (fault == QLatin1String("no slash")) {
        site.window.edit("edBasis")->setText(site.base.chopped(1));
    } else if (fault == QLatin1String("no scheme")) {
        site.window.edit("edBasis")->setText(QStringLiteral("127.0.0.1/"));
    } else if (fault == QLatin1String("credentials")) {
        // Never sent to the web server as Basic authentication.
        site.window.edit("edBasis")->setText(site.base.replace(
            QStringLiteral("//"), QStringLiteral("//") + site.ftp.user() + QLatin1Char(':') +
                                      site.ftp.password() + QLatin1Char('@')));
    } else if (fault == QLatin1String("web down")) {
        // A port taken and then freed: nobody listens there.
        QVERIFY(closedPort.listen(QHostAddress::LocalHost));
        const quint16 port = closedPort.serverPort();
        closedPort.close();
        site.window.edit("edBasis")->setText(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    }
    const QString before = site.serverState();

    site.check();

    QCOMPARE(site.window.dialogs.shown.size(), 1);
    const RecordingDialogs::Shown& box = site.window.dialogs.shown.first();
    QCOMPARE(box.type, MessageType::Warning);
    const QStringList steps = box.text.split(QStringLiteral("\r\r"));
    QCOMPARE(steps.size(), 3);
    const QStringList names = {QStringLiteral("Anmeldung"), QStringLiteral("Link-Tabelle"),
                               QStringLiteral("Weiterleitung")};
    for (int i = 0; i < 3; ++i) {
        const QString mark = i < failedStep    ? QStringLiteral("✓ ")
                             : i == failedStep ? QStringLiteral("✗ ")
                                               : QStringLiteral("– ");
        QVERIFY2(steps[i].startsWith(mark + names[i] + QStringLiteral(": ")), qPrintable(box.text));
        if (i > failedStep) {
            QVERIFY2(steps[i].endsWith(NotChecked), qPrintable(steps[i]));
        }
    }
    QVERIFY2(steps[failedStep].contains(reason), qPrintable(steps[failedStep]));
    QVERIFY2(!box.text.contains(site.ftp.password()), qPrintable(box.text));
    QCOMPARE(site.serverState(), before);
    QCOMPARE(site.changingCommands(), QStringList());
}

// A fresh web space has no link yet: what can be checked passed, the redirect waits for the
// first upload, and the box is no warning.
void TestSetupCheck::emptyTableIsNoFault() {
    CheckSite site;
    QString error;
    QVERIFY2(site.start(error), qPrintable(error));
    site.ftp.setFileContent(QStringLiteral("config.php"), "<?php\n$conf = array();\n?>\n");

    site.check();

    QCOMPARE(site.window.dialogs.single(),
             RecordingDialogs::box(
                 MessageType::Information, MessageButton::Ok,
                 lines({loggedIn(site.ftp, QStringLiteral("FTP, passiv")),
                        QStringLiteral("✓ Link-Tabelle: config.php gelesen: 0 Links, für den "
                                       "Server lesbar."),
                        QStringLiteral("– Weiterleitung: Die config.php enthält noch keinen "
                                       "Link; die Weiterleitung lässt sich nach dem ersten "
                                       "Hochladen prüfen.")})));
}

// A base address that would break every short link is named before the first link exists.
void TestSetupCheck::baseAddressEndNamedOnEmptyTable() {
    CheckSite site;
    QString error;
    QVERIFY2(site.start(error), qPrintable(error));
    site.ftp.setFileContent(QStringLiteral("config.php"), "<?php\n$conf = array();\n?>\n");
    const QString base = site.base.chopped(1);
    site.window.edit("edBasis")->setText(base);

    site.check();

    QCOMPARE(
        site.window.dialogs.single(),
        RecordingDialogs::box(
            MessageType::Warning, MessageButton::Ok,
            lines({loggedIn(site.ftp, QStringLiteral("FTP, passiv")),
                   QStringLiteral("✓ Link-Tabelle: config.php gelesen: 0 Links, für den "
                                  "Server lesbar."),
                   QStringLiteral("✗ Weiterleitung: ") + *kurz::BaseAddressEndWarning(base)})));
}

// The SFTP server shows another key than the one trusted on the first check: the login step is
// refused, nothing is sent, and the box is an error that speaks of an attack.
void TestSetupCheck::changedHostKeyIsAnError() {
    CheckSite site(Server::Sftp);
    QString error;
    QVERIFY2(site.start(error), qPrintable(error));
    site.window.edit("edHost")->setText(QStringLiteral("sftp://") + site.ftp.host());
    site.window.dialogs.questionAnswer = true;
    site.check();
    QCOMPARE(site.window.dialogs.shown.size(), 1);
    QCOMPARE(site.window.dialogs.shown.first().type, MessageType::Information);
    site.window.dialogs.shown.clear();
    site.window.dialogs.asked.clear();

    // Another server's key in place of the trusted one.
    SftpTestServer other;
    QVERIFY2(other.isRunning(), qPrintable(other.errorString()));
    const QString trustFile = kurz::KnownHostsFileBeside(site.window.iniPath());
    QFile file(trustFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray trusted = file.readAll();
    file.close();
    const QByteArray ownKey =
        static_cast<SftpTestServer&>(site.ftp).publicKey().section(' ', 1).toLatin1();
    QVERIFY2(trusted.contains(ownKey), trusted.constData());
    trusted.replace(ownKey, other.publicKey().section(' ', 1).toLatin1());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(trusted);
    file.close();

    site.check();

    QCOMPARE(site.window.dialogs.shown.size(), 1);
    const RecordingDialogs::Shown& box = site.window.dialogs.shown.first();
    QCOMPARE(box.type, MessageType::Error);
    QVERIFY2(box.text.startsWith(QStringLiteral("✗ Anmeldung: Der Schlüssel des Servers")),
             qPrintable(box.text));
    QVERIFY2(box.text.contains(QStringLiteral("Angriff")), qPrintable(box.text));
    QVERIFY(site.window.dialogs.asked.isEmpty());
}

void TestSetupCheck::newestServedEntryChecked_data() {
    QTest::addColumn<QByteArray>("table");
    const QString text = QStringLiteral("<?php\n"
                                        "$conf['alt'] = \"https://example.org/alt\";\n"
                                        "$conf[\"gruss\"] = 'https://example.org/Straße'; # Hand\n"
                                        "$conf['grüße'] = 'https://example.org/';\n"
                                        "$conf['js'] = 'javascript:alert(1)';\n"
                                        "?>\n");
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF" + text.toUtf8());
    QTest::newRow("windows-1252") << text.toLatin1();
}

// Hand-written entries: the newest one that the resolver redirects is asked for (a code or link
// it refuses would only give a 404), and a link with an umlaut arrives as the resolver sends it,
// percent-encoded UTF-8, in a table of either encoding.
void TestSetupCheck::newestServedEntryChecked() {
    QFETCH(QByteArray, table);
    CheckSite site;
    QString error;
    QVERIFY2(site.start(error), qPrintable(error));
    site.ftp.setFileContent(QStringLiteral("config.php"), table);

    site.check();

    QCOMPARE(site.window.dialogs.single(),
             RecordingDialogs::box(
                 MessageType::Information, MessageButton::Ok,
                 lines({loggedIn(site.ftp, QStringLiteral("FTP, passiv")),
                        QStringLiteral("✓ Link-Tabelle: config.php gelesen: 4 Links, für den "
                                       "Server lesbar."),
                        QStringLiteral("✓ Weiterleitung: „%1gruss“ leitet auf "
                                       "„https://example.org/Straße“ weiter.")
                            .arg(site.base)})));
}

void TestSetupCheck::httpsCertificateVerified_data() {
    QTest::addColumn<Server>("server");
    QTest::addColumn<QString>("redirect"); // how the third step begins
    QTest::newRow("signed by a known CA") << Server::FtpesCa << "✓ Weiterleitung: „https://";
    QTest::newRow("self-signed") << Server::FtpesSelfSigned
                                 << "✗ Weiterleitung: Das Zertifikat des Webservers „127.0.0.1“ "
                                    "ist nicht gültig";
}

// The redirect over HTTPS, from a web server with the FTPES server's certificate: one the CA
// store vouches for (here the test CA) passes, a self-signed one is refused, whatever was
// trusted for FTPES.
void TestSetupCheck::httpsCertificateVerified() {
    QFETCH(Server, server);
    QFETCH(QString, redirect);
    CheckSite site(server);
    QString error;
    QVERIFY2(site.start(error), qPrintable(error));
    site.window.edit("edHost")->setText(QStringLiteral("ftpes://") + site.ftp.host() + '/');
    site.window.dialogs.questionAnswer = true;
    QProcess https;
    https.start(qEnvironmentVariable("KURZ_PYTHON", QStringLiteral("/usr/bin/python3")),
                {qEnvironmentVariable("KURZ_SOURCE_DIR") +
                     QStringLiteral("/tests/support/redirectserver.py"),
                 site.ftp.filePath(QStringLiteral("server.pem")),
                 site.ftp.filePath(QStringLiteral("server.key")),
                 QStringLiteral("https://example.org/neu?a=1&b=2")});
    QVERIFY2(https.waitForReadyRead(20000), qPrintable(https.errorString()));
    const QByteArray port = https.readLine().trimmed();
    QVERIFY2(port.startsWith("PORT "), port.constData());
    site.window.edit("edBasis")->setText(
        QStringLiteral("https://127.0.0.1:%1/").arg(QString::fromLatin1(port.mid(5))));

    site.check();

    https.closeWriteChannel();
    QVERIFY(https.waitForFinished(10000));
    QCOMPARE(site.window.dialogs.shown.size(), 1);
    const QStringList steps = site.window.dialogs.shown.first().text.split(QStringLiteral("\r\r"));
    QCOMPARE(steps.size(), 3);
    QVERIFY2(steps[0].startsWith(QStringLiteral("✓ Anmeldung: ")), qPrintable(steps[0]));
    QVERIFY2(steps[2].startsWith(redirect), qPrintable(steps[2]));
}

// A certificate kurz cannot vouch for is put to the user before the password is sent; "Abbrechen"
// ends the check at the login.
void TestSetupCheck::untrustedCertificateAsked() {
    CheckSite site(Server::FtpesSelfSigned);
    QString error;
    QVERIFY2(site.start(error), qPrintable(error));
    site.window.edit("edHost")->setText(QStringLiteral("ftpes://") + site.ftp.host());
    site.window.dialogs.questionAnswer = false;

    site.check();

    QVERIFY2(site.window.dialogs.asked.size() == 1,
             qPrintable(site.window.dialogs.texts().join(QLatin1Char('|'))));
    QVERIFY2(site.window.dialogs.asked.first().contains(QStringLiteral("[&Vertrauen|Abbrechen]")),
             qPrintable(site.window.dialogs.asked.first()));
    QCOMPARE(site.window.dialogs.shown.size(), 1);
    QVERIFY2(site.window.dialogs.shown.first().text.startsWith(QStringLiteral("✗ Anmeldung: ")),
             qPrintable(site.window.dialogs.shown.first().text));
    QVERIFY(!site.ftp.commands().join(QLatin1Char(' ')).contains(QStringLiteral("PASS")));
}

// A web server that takes the connection and never answers: while the check waits, the card
// refuses input and says it is checking; Esc stops it at once, without a box.
void TestSetupCheck::escStopsAHangingCheck() {
    CheckSite site;
    QString error;
    QVERIFY2(site.start(error), qPrintable(error));
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    site.window.edit("edBasis")->setText(
        QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
    QWidget* card = site.window.child<QWidget>("Card2");
    QPushButton* button = site.window.button("btPruefen");
    bool seenBusy = false;
    QTimer probe;
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!silent.hasPendingConnections() || !site.window.window->isCheckingSettings()) {
            return;
        }
        // The request is waiting for its answer now.
        seenBusy = !card->isEnabled() && button->text() == QStringLiteral("Prüfe …");
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(site.window.window.get(), &esc);
        probe.stop();
    });
    probe.start();
    QElapsedTimer took;
    took.start();

    site.check();

    QVERIFY(seenBusy);
    QVERIFY2(took.elapsed() < 4000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(site.window.dialogs.texts(), QStringList());
    QVERIFY(card->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("Prüfen"));
}

void TestSetupCheck::redirectJudged_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("link");  // in the table
    QTest::addColumn<QString>("fault"); // empty: the redirect is the right one
    const QString link = QStringLiteral("https://example.org/ziel");
    const QString umlaut = QStringLiteral("https://example.org/Straße");
    QTest::newRow("302 to the link") << 302 << link << link << "";
    QTest::newRow("301 to the link") << 301 << link << link << "";
    QTest::newRow("308 to the link") << 308 << link << link << "";
    QTest::newRow("umlaut sent as UTF-8 escapes")
        << 302 << "https://example.org/Stra%C3%9Fe" << umlaut << "";
    QTest::newRow("umlaut sent raw")
        << 302 << umlaut << umlaut << "statt auf „https://example.org/Stra%C3%9Fe“";
    QTest::newRow("302 elsewhere") << 302 << "https://example.org/anders" << link
                                   << "leitet auf „https://example.org/anders“ weiter statt auf";
    QTest::newRow("302 to the link with more")
        << 302 << link + QStringLiteral("/") << link << "weiter statt auf";
    QTest::newRow("404") << 404 << "" << link << "gibt es nicht (404)";
    QTest::newRow("200 page") << 200 << "" << link << "zeigt eine Seite (200)";
    QTest::newRow("403") << 403 << "" << link << "verweigert";
    QTest::newRow("500") << 500 << "" << link << "Fehler (500)";
    QTest::newRow("418") << 418 << "" << link << "mit dem Status 418";
    QTest::newRow("304 is no redirect") << 304 << link << link << "mit dem Status 304";
}

void TestSetupCheck::redirectJudged() {
    QFETCH(int, status);
    QFETCH(QString, location);
    QFETCH(QString, link);
    QFETCH(QString, fault);
    const std::optional<QString> judged = kurz::RedirectFault(
        kurz::WebAnswer{status, location}, QStringLiteral("https://k.example/abc"), link);
    if (fault.isEmpty()) {
        QCOMPARE(judged, std::nullopt);
    } else {
        QVERIFY(judged);
        QVERIFY2(judged->contains(fault), qPrintable(*judged));
    }
}

QTEST_MAIN(TestSetupCheck)
#include "tst_setupcheck.moc"
