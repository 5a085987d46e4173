#include "CurlFtpClient.h"
#include "FailureOf.h"
#include "KurzError.h"
#include "PyFtpServer.h"
#include "ScriptedFtpServer.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using kurz::FtpError;
using kurz::test::CurlFtpClient;
using kurz::test::failureOf;
using kurz::test::FtpTestServer;
using kurz::test::PyFtpServer;
using kurz::test::ScriptedFtpServer;

namespace {

const QString RemoteName = QStringLiteral("config.php");
const QByteArray OldTable = "<?php\r\n$conf['alt'] = \"https://example.org/alt\";\r\n?>\r\n";
const QByteArray NewTable = "<?php\r\n$conf['alt'] = \"https://example.org/alt\";\r\n"
                            "$conf['neu'] = \"https://example.org/neu\";\r\n?>\r\n";

// Short time-outs so that the fault tests run fast; the program keeps 10 s and 60 s.
const CurlFtpClient::Timeouts TestTimeouts{500, 1000};

// A port on 127.0.0.1 where nobody listens.
quint16 closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// The commands with what changes from run to run made fixed: the PORT argument and the unique
// part of the temporary upload name.
QStringList normalized(QStringList commands) {
    static const QRegularExpression port(QStringLiteral("^PORT 127,0,0,1,\\d+,\\d+$"));
    static const QRegularExpression temp(QStringLiteral("config\\.php\\.kurz-[0-9a-f]+\\.tmp"));
    for (QString& command : commands) {
        if (port.match(command).hasMatch())
            command = QStringLiteral("PORT 127,0,0,1,p1,p2");
        command.replace(temp, QStringLiteral("config.php.TEMP"));
    }
    return commands;
}

QByteArray utf16(const QString& text, bool littleEndian) {
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (QChar c : text) {
        const char low = char(c.unicode() & 0xFF);
        const char high = char(c.unicode() >> 8);
        bytes += littleEndian ? QByteArray{&low, 1} + QByteArray{&high, 1}
                              : QByteArray{&high, 1} + QByteArray{&low, 1};
    }
    return bytes;
}

QByteArray allBytes() {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    return bytes;
}

} // namespace

class TestFtpClient : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<PyFtpServer> m_real;

    void connectTo(CurlFtpClient& client, const FtpTestServer& server) {
        server.configure(client);
        client.Connect();
    }

  private slots:
    void initTestCase() {
        m_real = std::make_unique<PyFtpServer>();
        QVERIFY2(m_real->isRunning(), qPrintable(m_real->errorString()));
    }
    void init() {
        for (const QString& name : m_real->files())
            QFile::remove(m_real->webDir() + QLatin1Char('/') + name);
        m_real->clearCommands();
    }
    void cleanupTestCase() { m_real.reset(); }

    // ---- against a real server (pyftpdlib) ----------------------------------------------------

    // Under type A a real server sends every line end as CR LF; the client hands over exactly
    // what arrived.
    void getFromRealServer_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("received");
        QTest::newRow("CR LF table") << OldTable << OldTable;
        QTest::newRow("LF table arrives with CR LF")
            << QByteArray("<?php\n$conf['a'] = \"x\";\n?>\n")
            << QByteArray("<?php\r\n$conf['a'] = \"x\";\r\n?>\r\n");
        QTest::newRow("no final line break")
            << QByteArray("<?php\n?>") << QByteArray("<?php\r\n?>");
        QTest::newRow("empty file") << QByteArray() << QByteArray();
        QTest::newRow("windows-1252 umlauts") << QByteArray("$conf['\xE4'] = \"\xFC\";\r\n")
                                              << QByteArray("$conf['\xE4'] = \"\xFC\";\r\n");
    }
    void getFromRealServer() {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, received);
        m_real->setFileContent(RemoteName, stored);
        CurlFtpClient client;
        connectTo(client, *m_real);
        QCOMPARE(client.Get(RemoteName), received);
        client.Disconnect();
        QVERIFY(!client.isConnected());
    }

    // The new table replaces the old one through a temporary file and a rename; the server
    // stores the CR LF line ends in its own convention (LF).
    void putReplacesFileOnRealServer() {
        m_real->setFileContent(RemoteName, "old\nfile\n");
        CurlFtpClient client;
        connectTo(client, *m_real);
        client.Put(NewTable, RemoteName);
        client.Disconnect();
        QByteArray expected = NewTable;
        expected.replace("\r\n", "\n");
        QCOMPARE(m_real->fileContent(RemoteName), expected);
        QCOMPARE(m_real->files(), QStringList{RemoteName});
    }

    // A table that the stamp taken right before the download shows larger than the download
    // limit is refused without a transfer; one a byte smaller arrives whole.
    void tableOverLimitRefusedBeforeTransfer_data() {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a byte too large") << qint64(OldTable.size() - 1) << true;
        QTest::newRow("exactly the limit") << qint64(OldTable.size()) << false;
    }
    void tableOverLimitRefusedBeforeTransfer() {
        QFETCH(qint64, limit);
        QFETCH(bool, refused);
        m_real->setFileContent(RemoteName, OldTable);
        kurz::RemoteOptions options;
        options.maxDownloadBytes = limit;
        const std::unique_ptr<kurz::Remote> remote = kurz::MakeRemote(
            {kurz::ParseHostSetting(m_real->host()), m_real->user(), m_real->password()}, options,
            kurz::RemoteHooks());
        remote->connect();
        QCOMPARE(remote->stamp(RemoteName)->size, qint64(OldTable.size()));
        QByteArray received;
        const QString failure = failureOf([&] { received = remote->download(RemoteName); });
        remote->disconnect();
        QCOMPARE(failure,
                 refused ? QStringLiteral("Die Datei „config.php“ ist zu groß.") : QString());
        QCOMPARE(received, refused ? QByteArray() : OldTable);
        QVERIFY(m_real->waitForCommand(QStringLiteral("QUIT")));
        QCOMPARE(m_real->commands().contains(QStringLiteral("RETR config.php")), !refused);
    }

    // The whole publish as the window runs it, command by command. libcurl announces its own
    // binary mode (TYPE I) before the transfer; TYPE A follows it, so the server transfers in
    // type A, and the client itself converts nothing.
    void publishCommandSequence() {
        m_real->setFileContent(RemoteName, OldTable);
        CurlFtpClient client;
        connectTo(client, *m_real);
        const QByteArray table = client.Get(RemoteName);
        client.Disconnect();
        client.Connect();
        client.Put(table, RemoteName);
        client.Disconnect();
        QVERIFY(m_real->waitForCommand(QStringLiteral("RNTO")));
        QTRY_COMPARE(m_real->commands().count(QStringLiteral("QUIT")), 2);
        const QStringList login{"USER kurz", "PASS ****", "PWD", "TYPE A"};
        const QStringList expected =
            login +
            QStringList{"PORT 127,0,0,1,p1,p2", "TYPE I", "TYPE A", "RETR config.php", "QUIT"} +
            login +
            QStringList{"PORT 127,0,0,1,p1,p2", "TYPE I",          "TYPE A", "STOR config.php.TEMP",
                        "RNFR config.php.TEMP", "RNTO config.php", "QUIT"};
        QCOMPARE(normalized(m_real->commands()), expected);
    }

    // Names reach the server literally: nothing in them is decoded or split.
    void remoteNameSentLiterally() {
        const QString name = QStringLiteral("a b%20c;type=i.php");
        m_real->setFileContent(name, "x\r\n");
        CurlFtpClient client;
        connectTo(client, *m_real);
        QCOMPARE(client.Get(name), QByteArray("x\r\n"));
        client.Disconnect();
        QVERIFY(m_real->commands().contains(QStringLiteral("RETR ") + name));
    }

    // ---- bytes through the scripted server, which converts nothing -----------------------------

    void bytesPassThroughUnchanged_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QStringLiteral("<?php\r\n$conf['Ċ'] = \"ਊ\";\r\n?>\r\n");
        QTest::newRow("UTF-16LE with BOM") << utf16(text, true);
        QTest::newRow("UTF-16BE with BOM") << utf16(text, false);
        QTest::newRow("LF only") << QByteArray("<?php\n?>\n");
        QTest::newRow("lone CR and LF CR") << QByteArray("a\rb\n\rc\r\n");
        QTest::newRow("every byte value") << allBytes();
        QTest::newRow("1 MiB, CR LF across buffers")
            << QByteArray(1024 * 1024 / 8, 'x').replace("xxxxxxxx", "abcdef\r\n");
    }
    void bytesPassThroughUnchanged() {
        QFETCH(QByteArray, bytes);
        ScriptedFtpServer server(QStringLiteral("normal"));
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        server.setFileContent(RemoteName, bytes);
        CurlFtpClient client(TestTimeouts);
        connectTo(client, server);
        QCOMPARE(client.Get(RemoteName), bytes);
        client.Disconnect();
        server.setFileContent(RemoteName, OldTable);
        client.Connect();
        client.Put(bytes, RemoteName);
        client.Disconnect();
        QCOMPARE(server.fileContent(RemoteName), bytes);
    }

    // ---- faults --------------------------------------------------------------------------------

    // Each fault fails the operation it belongs to with its message, the remote table stays the
    // old one, whole, and Disconnect afterwards never fails.
    void faults_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("tableExists");
        QTest::addColumn<QString>("message");
        QTest::newRow("log-in refused")
            << "login-refused"
            << "Connect" << true << "Anmeldung abgelehnt: 530 Login incorrect.";
        QTest::newRow("account required")
            << "account-required"
            << "Connect" << true << "Anmeldung abgelehnt: 332 Need account for login.";
        QTest::newRow("TYPE refused")
            << "type-refused"
            << "Connect" << true
            << "Der Server lehnt die Übertragungsart ASCII ab: 504 Type not implemented for that "
               "parameter.";
        QTest::newRow("no greeting") << "no-greeting"
                                     << "Connect" << true << "Der Server antwortet nicht.";
        QTest::newRow("endless greeting") << "endless-greeting"
                                          << "Connect" << true << "Der Server antwortet nicht.";
        QTest::newRow("greeting refused")
            << "greeting-refused"
            << "Connect" << true << "Der Server hat die Verbindung beendet: 421 Too many users.";
        // libcurl takes nothing but 220 as the greeting; a 1xx reply before it fails.
        QTest::newRow("120 before 220")
            << "preliminary-greeting"
            << "Connect" << true
            << "Der Server hat die Verbindung abgewiesen: 120 Service ready in a moment.";
        QTest::newRow("table missing")
            << "normal"
            << "Get" << false
            << "Die Datei „config.php“ kann nicht gelesen werden: 550 config.php: No such file or "
               "directory.";
        QTest::newRow("table not readable")
            << "retr-refused"
            << "Get" << true
            << "Die Datei „config.php“ kann nicht gelesen werden: 550 config.php: Permission "
               "denied.";
        QTest::newRow("multi-line replies")
            << "multiline"
            << "Get" << true
            << "Die Datei „config.php“ kann nicht gelesen werden: 550 config.php: The file is not "
               "here. No such file or directory.";
        QTest::newRow("PORT refused")
            << "port-refused"
            << "Get" << true
            << "Der Server lehnt die aktive Datenverbindung ab: 500 Illegal PORT command.";
        // Active mode: a third party on another address reaches the listening data port before
        // the server does and hands in its own table.
        QTest::newRow("data connection from a rival")
            << "rival-data-connection"
            << "Get" << true
            << "Eine fremde Datenverbindung von 127.0.0.2 wurde abgewiesen; sie kam nicht vom "
               "Server 127.0.0.1.";
        QTest::newRow("no data connection for RETR")
            << "no-data-connection"
            << "Get" << true << "Zeitüberschreitung bei der Annahme.";
        QTest::newRow("no data connection for STOR")
            << "no-data-connection"
            << "Put" << true << "Zeitüberschreitung bei der Annahme.";
        QTest::newRow("STOR refused")
            << "stor-refused"
            << "Put" << true
            << "Die Datei „config.php“ kann nicht gespeichert werden: 553 Could not create file.";
        // No store over the table when the space is used up: that could leave it cut off.
        QTest::newRow("temporary upload over quota")
            << "temp-stor-quota"
            << "Put" << true
            << "Die Datei „config.php“ kann nicht gespeichert werden: 552 Storage allocation "
               "exceeded.";
        QTest::newRow("dropped during download")
            << "drop-download"
            << "Get" << true << "Die Verbindung zum Server wurde unterbrochen.";
        QTest::newRow("dropped during upload")
            << "drop-upload"
            << "Put" << true << "Die Verbindung zum Server wurde unterbrochen.";
    }
    void faults() {
        QFETCH(QString, scenario);
        QFETCH(QString, step);
        QFETCH(bool, tableExists);
        QFETCH(QString, message);
        ScriptedFtpServer server(scenario);
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        if (tableExists)
            server.setFileContent(RemoteName, OldTable);
        CurlFtpClient client(TestTimeouts);
        server.configure(client);

        const QString connectFailure = failureOf([&] { client.Connect(); });
        if (step == QLatin1String("Connect")) {
            QCOMPARE(connectFailure, message);
            QVERIFY(!client.isConnected());
        } else {
            QCOMPARE(connectFailure, QString());
            const QString failure = failureOf([&] {
                if (step == QLatin1String("Get"))
                    client.Get(RemoteName);
                else
                    client.Put(NewTable, RemoteName);
            });
            QCOMPARE(failure, message);
        }
        client.Disconnect();
        QVERIFY(!client.isConnected());
        if (tableExists)
            QCOMPARE(server.fileContent(RemoteName), OldTable);
        // The table is stored under its own name only as the fallback for a refused temporary
        // upload, which that server refuses as well.
        QCOMPARE(server.commands().contains(QStringLiteral("STOR config.php")),
                 scenario == QLatin1String("stor-refused"));
    }

    // The reply codes around a transfer, and where libcurl decides: it takes 125 and 150 before
    // RETR (154 fails), anything below 400 before STOR, and 226 or 250 after a transfer (225
    // fails as a cut transfer). TYPE A is taken with 200 only.
    void replyCodes_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("getFailure");
        QTest::addColumn<QString>("putFailure");
        const QString cut = QStringLiteral("Die Verbindung zum Server wurde unterbrochen.");
        QTest::newRow("125, 226") << "transfer-125-226"
                                  << ""
                                  << "";
        QTest::newRow("150, 250") << "transfer-150-250"
                                  << ""
                                  << "";
        QTest::newRow("154 before RETR (libcurl)")
            << "transfer-154-226"
            << "Die Datei „config.php“ kann nicht gelesen werden: 154 Opening data connection for "
               "config.php."
            << "";
        QTest::newRow("225 after the transfer (libcurl)") << "transfer-150-225" << cut << cut;
    }
    void replyCodes() {
        QFETCH(QString, scenario);
        QFETCH(QString, getFailure);
        QFETCH(QString, putFailure);
        ScriptedFtpServer server(scenario);
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        server.setFileContent(RemoteName, OldTable);
        CurlFtpClient client(TestTimeouts);
        connectTo(client, server);
        QCOMPARE(failureOf([&] { client.Get(RemoteName); }), getFailure);
        client.Disconnect();
        client.Connect();
        QCOMPARE(failureOf([&] { client.Put(NewTable, RemoteName); }), putFailure);
        client.Disconnect();
        QCOMPARE(server.fileContent(RemoteName), putFailure.isEmpty() ? NewTable : OldTable);
    }

    void typeAcceptedWith200Only() {
        ScriptedFtpServer server(QStringLiteral("type-202"));
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        CurlFtpClient client(TestTimeouts);
        server.configure(client);
        QCOMPARE(
            failureOf([&] { client.Connect(); }),
            QStringLiteral("Der Server lehnt die Übertragungsart ASCII ab: 202 Type ignored."));
        QVERIFY(!client.isConnected());
    }

    // A failed Connect closes its own connection (with or without QUIT).
    void failedConnectClosesConnection_data() {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("log-in refused") << "login-refused";
        QTest::newRow("TYPE refused") << "type-refused";
    }
    void failedConnectClosesConnection() {
        QFETCH(QString, scenario);
        ScriptedFtpServer server(scenario);
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        CurlFtpClient client(TestTimeouts);
        server.configure(client);
        QVERIFY(!failureOf([&] { client.Connect(); }).isEmpty());
        QTRY_VERIFY(server.commands().endsWith(QStringLiteral("QUIT")) ||
                    server.commands().endsWith(QStringLiteral("(closed)")));
    }

    // Disconnect sends QUIT and gives up waiting for the reply soon; it never fails.
    void disconnectWithoutReplyToQuit() {
        ScriptedFtpServer server(QStringLiteral("silent-quit"));
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        CurlFtpClient client(TestTimeouts);
        connectTo(client, server);
        client.Disconnect();
        QVERIFY(!client.isConnected());
        QTRY_COMPARE(server.commands().mid(4), (QStringList{"QUIT"}));
    }

    // A server that will not rename over an existing file, or an account that may overwrite the
    // table but not create files (553 to the STOR of the temporary name), gets the table stored
    // directly, and the temporary file is removed again.
    void refusalFallsBackToDirectStore_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("refused");
        QTest::newRow("rename refused") << "rename-refused"
                                        << "RNTO config.php";
        QTest::newRow("temporary name refused") << "temp-stor-refused"
                                                << "STOR config.php.TEMP";
    }
    void refusalFallsBackToDirectStore() {
        QFETCH(QString, scenario);
        QFETCH(QString, refused);
        ScriptedFtpServer server(scenario);
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        server.setFileContent(RemoteName, OldTable);
        CurlFtpClient client(TestTimeouts);
        connectTo(client, server);
        client.Put(NewTable, RemoteName);
        client.Disconnect();
        QCOMPARE(server.fileContent(RemoteName), NewTable);
        QCOMPARE(server.files(), QStringList{RemoteName});
        QVERIFY(server.waitForCommand(QStringLiteral("QUIT")));
        const QStringList commands = normalized(server.commands());
        const qsizetype at = commands.indexOf(refused);
        QVERIFY(at > 0);
        QCOMPARE(commands.mid(at + 1, 5),
                 (QStringList{"PORT 127,0,0,1,p1,p2", "TYPE A", "STOR config.php",
                              "DELE config.php.TEMP", "QUIT"}));
    }

    // A download that trickles in (2 bytes a second, never stalling) and an upload the server
    // takes in as slowly end at the transfer's deadline, here shortened to a second plus one per
    // 4 KiB; the reply time-out is longer, so the deadline ends them. Nothing is stored.
    void tricklingTransferEndsAtDeadline_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("step");
        QTest::newRow("download") << "trickling-data"
                                  << "Get";
        QTest::newRow("upload") << "trickling-upload"
                                << "Put";
    }
    void tricklingTransferEndsAtDeadline() {
        QFETCH(QString, scenario);
        QFETCH(QString, step);
        ScriptedFtpServer server(scenario);
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        server.setFileContent(RemoteName, OldTable);
        kurz::RemoteOptions options;
        options.listenMs = TestTimeouts.listenMs;
        options.replyMs = 10000;
        options.transferBaseMs = 1000;
        CurlFtpClient client(options);
        connectTo(client, server);
        QCOMPARE(failureOf([&] {
                     if (step == QLatin1String("Get"))
                         client.Get(RemoteName);
                     else
                         client.Put(NewTable, RemoteName);
                 }),
                 QStringLiteral("Die Übertragung von „config.php“ dauert zu lange und wurde "
                                "abgebrochen."));
        client.Disconnect();
        QCOMPARE(server.fileContent(RemoteName), OldTable);
        if (step == QLatin1String("Get")) {
            QVERIFY2(server.waitForCommand(QStringLiteral("(client left)"), 35000),
                     qPrintable(server.commands().join(u',')));
        }
    }

    // An upload that fails while the connection stands leaves no temporary file behind.
    void failedUploadRemovesTemporaryFile() {
        ScriptedFtpServer server(QStringLiteral("no-data-connection"));
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        server.setFileContent(RemoteName, OldTable);
        CurlFtpClient client(TestTimeouts);
        connectTo(client, server);
        QCOMPARE(failureOf([&] { client.Put(NewTable, RemoteName); }),
                 QStringLiteral("Zeitüberschreitung bei der Annahme."));
        client.Disconnect();
        QVERIFY(server.waitForCommand(QStringLiteral("DELE config.php.kurz-")));
        QCOMPARE(server.files(), QStringList{RemoteName});
        QCOMPARE(server.fileContent(RemoteName), OldTable);
    }

    // Replies in many tiny packets and multi-line greetings are taken like any other.
    void awkwardButValidReplies_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("retrWorks");
        QTest::newRow("tiny packets") << "tiny-packets" << true;
        QTest::newRow("multi-line greeting") << "multiline" << false;
    }
    void awkwardButValidReplies() {
        QFETCH(QString, scenario);
        QFETCH(bool, retrWorks);
        ScriptedFtpServer server(scenario);
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        server.setFileContent(RemoteName, OldTable);
        CurlFtpClient client(TestTimeouts);
        connectTo(client, server);
        if (retrWorks)
            QCOMPARE(client.Get(RemoteName), OldTable);
        client.Disconnect();
    }

    // An endless reply line is cut short in the message.
    void oversizedReplyIsCut() {
        ScriptedFtpServer server(QStringLiteral("long-reply"));
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        CurlFtpClient client(TestTimeouts);
        connectTo(client, server);
        const QString failure = failureOf([&] { client.Get(RemoteName); });
        QVERIFY2(failure.startsWith(
                     QStringLiteral("Die Datei „config.php“ kann nicht gelesen werden: 550 xxx")),
                 qPrintable(failure.left(200)));
        QVERIFY2(failure.size() < 400, qPrintable(QString::number(failure.size())));
        client.Disconnect();
    }

    // A server that sends data without end is cut off at the download limit.
    void endlessDownloadIsCutOff() {
        ScriptedFtpServer server(QStringLiteral("endless-data"));
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        CurlFtpClient client(TestTimeouts, 1024 * 1024);
        connectTo(client, server);
        QCOMPARE(failureOf([&] { client.Get(RemoteName); }),
                 QStringLiteral("Die Datei „config.php“ ist zu groß."));
        client.Disconnect();
    }

    // The password never goes into a message, and nothing in a message is rewritten to hide
    // it: with a short password the server's reply comes through letter for letter.
    void passwordNeverInMessage_data() {
        QTest::addColumn<QString>("password");
        QTest::newRow("p") << "p";
        QTest::newRow("a") << "a";
        QTest::newRow("530") << "530";
    }
    void passwordNeverInMessage() {
        QFETCH(QString, password);
        ScriptedFtpServer server(QStringLiteral("login-refused"), QStringLiteral("kurz"), password);
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        CurlFtpClient client(TestTimeouts);
        server.configure(client);
        QCOMPARE(failureOf([&] { client.Connect(); }),
                 QStringLiteral("Anmeldung abgelehnt: 530 Login incorrect."));
    }

    // ---- hosts and input that must not get through ----------------------------------------------

    void connectFailures_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("message");
        const QString closed = QStringLiteral("127.0.0.1:%1").arg(closedPort());
        QTest::newRow("name not found") << "kurz-test.invalid"
                                        << "Der Host „kurz-test.invalid“ wurde nicht gefunden.";
        QTest::newRow("nobody listens")
            << closed << QStringLiteral("Verbindung zu %1 abgelehnt.").arg(closed);
        QTest::newRow("path in host") << "example.org/x"
                                      << "Der Host „example.org/x“ ist ungültig.";
        QTest::newRow("user in host") << "a@example.org"
                                      << "Der Host darf keinen Anmeldenamen und kein Passwort "
                                         "enthalten; dafür gibt es die eigenen Felder.";
        QTest::newRow("port out of range")
            << "example.org:65536"
            << "Der Host „example.org:65536“ ist ungültig: der Port muss eine Zahl von 1 bis 65535 "
               "sein.";
        QTest::newRow("empty") << ""
                               << "Der Host „“ ist ungültig: der Name des Servers fehlt.";
    }
    void connectFailures() {
        QFETCH(QString, host);
        QFETCH(QString, message);
        CurlFtpClient client(TestTimeouts);
        client.setHost(host);
        client.setUsername(QStringLiteral("kurz"));
        client.setPassword(QStringLiteral("geheim"));
        QCOMPARE(failureOf([&] { client.Connect(); }), message);
        QVERIFY(!client.isConnected());
    }

    // Line breaks in the log-in or in the file name could smuggle in commands: refused before
    // anything is sent.
    void commandInjectionRefused() {
        ScriptedFtpServer server(QStringLiteral("normal"));
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        server.setFileContent(RemoteName, OldTable);
        CurlFtpClient client(TestTimeouts);
        server.configure(client);
        client.setUsername(QStringLiteral("kurz\r\nDELE config.php"));
        QCOMPARE(failureOf([&] { client.Connect(); }),
                 QStringLiteral("Anmeldename oder Passwort enthält unzulässige Zeichen."));
        server.configure(client);
        client.Connect();
        QCOMPARE(failureOf([&] { client.Get(QStringLiteral("x\r\nDELE config.php")); }),
                 QStringLiteral("Der Dateiname „x\r\nDELE config.php“ ist ungültig."));
        client.Disconnect();
        QVERIFY(server.hasFile(RemoteName));
        QVERIFY(!server.commands().join('\n').contains(QStringLiteral("DELE")));
    }
};

QTEST_GUILESS_MAIN(TestFtpClient)
#include "tst_ftpclient.moc"
