// "Verkürzen" and "Hochladen" clicked in the window, with the real FTP client, against a real
// FTP server (pyftpdlib) and against a scripted one for the faults a real server will not
// produce. Every case checks what the user sees (boxes, error report, status line, clipboard,
// code field) and what is left on the server: config.php byte for byte.

#include "PyFtpServer.h"
#include "ScriptedFtpServer.h"
#include "ShortWaits.h"
#include "TestWindow.h"
#include "WindowTexts.h"

#include <QTest>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kurz::test;
using Kind = RecordingDialogs::Kind;

namespace {

const QString RemoteName = QStringLiteral("config.php");
const QString Base = QStringLiteral("https://kurz.example/");
const QString Code = QStringLiteral("neu1");
const QString Link = QStringLiteral("https://example.org/neu");
// The program file "kurz" gives the error report its caption.
const QString Caption = QStringLiteral("kurz");

// A table in LF and in CR LF, before and after the entry for Code and Link.
const QByteArray TableLf = "<?php\n$conf['alt'] = \"https://example.org/alt\";\n?>\n";
const QByteArray TableCrLf = "<?php\r\n$conf['alt'] = \"https://example.org/alt\";\r\n?>\r\n";
const QByteArray PublishedLf = "<?php\n$conf['alt'] = \"https://example.org/alt\";\n"
                               "$conf['neu1'] = \"https://example.org/neu\";\n?>\n";

// Short enough that a data connection the server never opens costs two seconds; the program
// waits 10 s and 60 s.
const kurz::RemoteOptions TestOptions = kurz::test::ShortWaits(2000, 5000);

// The text in UTF-16 of the given byte order, its mark first.
QByteArray utf16WithMark(const QString& text, bool bigEndian) {
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low);
        bytes.append(bigEndian ? low : high);
    }
    return bytes;
}

// A local IPv4 port that is bound but not listening, so a connection to it is refused and no
// other process can take it while the test runs.
class ClosedPort {
  public:
    ClosedPort() : m_socket(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (m_socket >= 0 &&
            ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            m_port = ntohs(address.sin_port);
        }
    }
    ~ClosedPort() {
        if (m_socket >= 0) {
            ::close(m_socket);
        }
    }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    quint16 port() const { return m_port; }

  private:
    int m_socket;
    quint16 m_port = 0;
};

// The window with the real FTP client, shown offscreen, in a temporary program folder whose
// kurz.ini names the FTP host; the link is typed and "Verkürzen" clicked.
class UploadClick : public TestWindow {
  public:
    UploadClick(const FtpTestServer& server, const QString& host)
        : TestWindow(WithRemoteOptions(TestOptions)) {
        saveSettings(server.user(), server.password(), host, Base);
        window->show();
        edit("edmachkurz")->setText(Link);
        click("btKuerzen");
    }
    explicit UploadClick(const FtpTestServer& server) : UploadClick(server, server.host()) {}

    // Whether "Verkürzen" was accepted: nothing shown, the code field open with a code.
    bool shortened() const {
        return dialogs.shown.isEmpty() && edit("edkurz")->isEnabled() &&
               !edit("edkurz")->text().isEmpty();
    }
    void upload() { click("btupload"); }
};

// What a failed click shows.
// RefusalBox: an error box with OK and the message exactly.
enum class Shows { ErrorReport, DownloadBox, UploadBox, RefusalBox };
// Where kurz.ini sends the client.
enum class Host { Server, UnknownName, ClosedPort };

std::unique_ptr<FtpTestServer> startServer(const QString& kind) {
    if (kind == QLatin1String("pyftpdlib")) {
        return std::make_unique<PyFtpServer>();
    }
    return std::make_unique<ScriptedFtpServer>(kind);
}

// Empty when one is what a failed click must show: for an error report, message as its text
// (exactly or within it) under the program's caption; for the download box, its fixed lines
// around message, with the button Abort; for the upload box, its one line with Abort.
QString whatIsWrong(const RecordingDialogs::Shown& one, Shows shows, const QString& message,
                    bool exact) {
    const auto matches = [&](const QString& text) {
        return exact ? text == message : text.contains(message);
    };
    const bool abortBox = one.kind == Kind::Message && one.type == kurz::MessageType::Error &&
                          one.button == kurz::MessageButton::Abort;
    bool right = false;
    switch (shows) {
    case Shows::ErrorReport:
        right = one.kind == Kind::ErrorReport && one.title == Caption && matches(one.text);
        break;
    case Shows::DownloadBox:
        right = abortBox && one.text.startsWith(DownloadBoxStart) &&
                one.text.endsWith(DownloadBoxEnd) &&
                one.text.size() > DownloadBoxStart.size() + DownloadBoxEnd.size() &&
                matches(one.text.mid(DownloadBoxStart.size()).chopped(DownloadBoxEnd.size()));
        break;
    case Shows::UploadBox:
        right = abortBox && one.text == UploadFailedText;
        break;
    case Shows::RefusalBox:
        right = one.kind == Kind::Message && one.type == kurz::MessageType::Error &&
                one.button == kurz::MessageButton::Ok && one.text == message;
        break;
    }
    return right ? QString()
                 : QStringLiteral("shown: kind %1, type %2, button %3, title \"%4\", text \"%5\"")
                       .arg(int(one.kind))
                       .arg(int(one.type))
                       .arg(int(one.button))
                       .arg(one.title, one.text);
}

QString describe(const RecordingDialogs& dialogs) {
    return QStringLiteral("%1 shown: %2")
        .arg(dialogs.shown.size())
        .arg(dialogs.texts().join(QStringLiteral(" | ")));
}

} // namespace

Q_DECLARE_METATYPE(Shows)
Q_DECLARE_METATYPE(Host)

class TestUploadFtp : public QObject {
    Q_OBJECT

  private slots:
    void publishedByteForByte_data();
    void publishedByteForByte();
    void publishAsTheUserSeesIt();
    void failedClick_data();
    void failedClick();
};

void TestUploadFtp::publishedByteForByte_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QByteArray>("expected");

    // pyftpdlib sends every line end as CR LF under type A and stores CR LF as LF.
    QTest::newRow("LF line ends") << "pyftpdlib" << TableLf << Link << PublishedLf;
    QTest::newRow("CR LF line ends, stored as the server keeps them")
        << "pyftpdlib" << TableCrLf << Link << PublishedLf;
    QTest::newRow("no final line break")
        << "pyftpdlib" << QByteArray("<?php\n$conf['alt'] = \"https://example.org/alt\";\n?>")
        << Link << PublishedLf;
    QTest::newRow("no closing tag")
        << "pyftpdlib" << QByteArray("<?php\n$conf = array();") << Link
        << QByteArray("<?php\n$conf = array();\n$conf['neu1'] = \"https://example.org/neu\";\n");
    QTest::newRow("UTF-8 with mark")
        << "pyftpdlib" << QByteArray("\xEF\xBB\xBF<?php\n$conf['alt'] = \"/B\xC3\xBCro\";\n?>\n")
        << QStringLiteral("https://example.org/Gr\u00FC\u00DFe/\u00C4rger/\u4E2D")
        << QByteArray("\xEF\xBB\xBF<?php\n$conf['alt'] = \"/B\xC3\xBCro\";\n"
                      "$conf['neu1'] = \"https://example.org/Gr\xC3\xBC\xC3\x9F"
                      "e/\xC3\x84rger/\xE4\xB8\xAD\";\n?>\n");
    // No mark: windows-1252, where ā has the best fit a and 中 none.
    QTest::newRow("windows-1252 without mark")
        << "pyftpdlib" << QByteArray("<?php\n$conf['alt'] = \"/B\xFCro\";\n?>\n")
        << QStringLiteral("https://example.org/\u00E4/\u0101/\u4E2D")
        << QByteArray("<?php\n$conf['alt'] = \"/B\xFCro\";\n"
                      "$conf['neu1'] = \"https://example.org/\xE4/a/?\";\n?>\n");
}

void TestUploadFtp::publishedByteForByte() {
    QFETCH(QString, server);
    QFETCH(QByteArray, stored);
    QFETCH(QString, link);
    QFETCH(QByteArray, expected);

    const std::unique_ptr<FtpTestServer> ftpServer = startServer(server);
    QVERIFY2(ftpServer->isRunning(), qPrintable(ftpServer->errorString()));
    ftpServer->setFileContent(RemoteName, stored);
    UploadClick click(*ftpServer);
    QVERIFY2(click.shortened(), qPrintable(describe(click.dialogs)));
    click.edit("edmachkurz")->setText(link);
    click.edit("edkurz")->setText(Code);

    click.upload();

    QVERIFY2(click.dialogs.shown.isEmpty(), qPrintable(describe(click.dialogs)));
    QCOMPARE(click.status(), UploadedStatus);
    QCOMPARE(ftpServer->fileContent(RemoteName), expected);
    // Nothing else is left in the web space.
    QCOMPARE(ftpServer->files(), QStringList{RemoteName});
}

void TestUploadFtp::publishAsTheUserSeesIt() {
    PyFtpServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    server.setFileContent(RemoteName, TableLf);
    UploadClick click(server);
    QVERIFY2(click.shortened(), qPrintable(describe(click.dialogs)));
    const QString code = click.edit("edkurz")->text();

    click.upload();

    QVERIFY2(click.dialogs.shown.isEmpty(), qPrintable(describe(click.dialogs)));
    QCOMPARE(click.status(), UploadedStatus);
    QCOMPARE(click.clipboard.text, Base + code);
    QCOMPARE(click.clipboard.writes, 1);
    QVERIFY(!click.edit("edkurz")->isEnabled());
    const QByteArray published = server.fileContent(RemoteName);
    QCOMPARE(published, "<?php\n$conf['alt'] = \"https://example.org/alt\";\n$conf['" +
                            code.toLatin1() + "'] = \"https://example.org/neu\";\n?>\n");

    // The same code once more: refused before anything reaches the server.
    server.clearCommands();
    click.upload();

    QCOMPARE(
        click.dialogs.single(),
        RecordingDialogs::box(kurz::MessageType::Error, kurz::MessageButton::Ok, NotShortenedText));
    QCOMPARE(server.commands(), QStringList());
    QCOMPARE(server.fileContent(RemoteName), published);
    QCOMPARE(click.clipboard.writes, 1);
    QCOMPARE(click.status(), UploadedStatus);
    QVERIFY(!click.edit("edkurz")->isEnabled());
}

void TestUploadFtp::failedClick_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<Host>("host");
    QTest::addColumn<bool>("tableExists");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<Shows>("shows");
    // The error report's text or the download box's failure message: exactly this, or holding
    // it where the rest is the FTP client's own wording.
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("exact");
    // A command the server must never have received.
    QTest::addColumn<QString>("neverSent");

    const QString noOpeningTag =
        QStringLiteral("Die Link-Tabelle beginnt nicht mit „<?php“, so liest PHP sie nicht als "
                       "Programm. Bitte „<?php“ als erste Zeile eintragen.\rAktion abgebrochen.");
    const auto savedAs = [](const char* encoding) {
        return QStringLiteral("Die Link-Tabelle ist als %1 gespeichert, so kann PHP sie nicht "
                              "lesen. Bitte die Datei im Editor mit der Codierung „UTF-8“ "
                              "speichern (etwa „Speichern unter“, Codierung „UTF-8“) und wieder "
                              "hochladen.\rAktion abgebrochen.")
            .arg(QLatin1String(encoding));
    };
    const QString table = QStringLiteral("<?php\r\n$conf['alt'] = \"/B\u00FCro\";\r\n?>\r\n");

    QTest::newRow("log-in refused")
        << "login-refused" << Host::Server << true << TableCrLf << Shows::ErrorReport
        << "530 Login incorrect." << false << "RETR";
    QTest::newRow("config.php missing")
        << "normal" << Host::Server << false << QByteArray() << Shows::DownloadBox
        << "550 config.php: No such file or directory." << false << "STOR";
    QTest::newRow("no data connection")
        << "no-data-connection" << Host::Server << true << TableCrLf << Shows::DownloadBox
        << "Zeitüberschreitung bei der Annahme." << true << "STOR";
    QTest::newRow("download dropped") << "drop-download" << Host::Server << true << TableCrLf
                                      << Shows::DownloadBox << "" << false << "STOR";
    QTest::newRow("STOR refused") << "stor-refused" << Host::Server << true << TableCrLf
                                  << Shows::UploadBox << "" << false << "RNTO";
    QTest::newRow("upload dropped") << "drop-upload" << Host::Server << true << TableCrLf
                                    << Shows::UploadBox << "" << false << "RNTO";
    QTest::newRow("zero-byte table") << "normal" << Host::Server << true << QByteArray("")
                                     << Shows::RefusalBox << noOpeningTag << true << "STOR";
    QTest::newRow("only a byte-order mark")
        << "normal" << Host::Server << true << QByteArray("\xEF\xBB\xBF") << Shows::RefusalBox
        << noOpeningTag << true << "STOR";
    QTest::newRow("only the closing tag") << "normal" << Host::Server << true << QByteArray("?>")
                                          << Shows::RefusalBox << noOpeningTag << true << "STOR";
    // PHP cannot read UTF-16; the scripted server keeps the bytes as they are.
    QTest::newRow("UTF-16 LE with mark")
        << "normal" << Host::Server << true << utf16WithMark(table, false) << Shows::RefusalBox
        << savedAs("UTF-16 (Little Endian)") << true << "STOR";
    QTest::newRow("UTF-16 BE with mark")
        << "normal" << Host::Server << true << utf16WithMark(table, true) << Shows::RefusalBox
        << savedAs("UTF-16 (Big Endian)") << true << "STOR";
    // kurz.ini names a host other than the server, which never hears of the click.
    QTest::newRow("unknown host name")
        << "normal" << Host::UnknownName << true << TableCrLf << Shows::ErrorReport
        << "nirgends.invalid" << false << "USER";
    QTest::newRow("nobody listens on the port")
        << "normal" << Host::ClosedPort << true << TableCrLf << Shows::ErrorReport << "127.0.0.1"
        << false << "USER";
}

void TestUploadFtp::failedClick() {
    QFETCH(QString, scenario);
    QFETCH(Host, host);
    QFETCH(bool, tableExists);
    QFETCH(QByteArray, stored);
    QFETCH(Shows, shows);
    QFETCH(QString, message);
    QFETCH(bool, exact);
    QFETCH(QString, neverSent);

    ScriptedFtpServer server(scenario);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    if (tableExists) {
        server.setFileContent(RemoteName, stored);
    }
    ClosedPort closedPort;
    QVERIFY(closedPort.port() != 0);
    const QString hostSetting = host == Host::Server ? server.host()
                                : host == Host::UnknownName
                                    ? QStringLiteral("nirgends.invalid")
                                    : QStringLiteral("127.0.0.1:%1").arg(closedPort.port());
    UploadClick click(server, hostSetting);
    QVERIFY2(click.shortened(), qPrintable(describe(click.dialogs)));
    click.edit("edkurz")->setText(Code);
    const QString statusBefore = click.status();
    const QByteArray iniBefore = click.iniBytes();

    click.upload();

    // What the user sees: one box or report, nothing else.
    QVERIFY2(click.dialogs.shown.size() == 1, qPrintable(describe(click.dialogs)));
    const QString wrong = whatIsWrong(click.dialogs.shown.first(), shows, message, exact);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QCOMPARE(click.status(), statusBefore);
    QVERIFY(!click.edit("edkurz")->isEnabled());
    // The short link is copied only once the table is up.
    QCOMPARE(click.clipboard.writes, 0);

    // What is left: the table as it was, whole, and never created where it was missing.
    QCOMPARE(server.hasFile(RemoteName), tableExists);
    QCOMPARE(server.fileContent(RemoteName), stored);
    for (const QString& command : server.commands()) {
        QVERIFY2(!command.startsWith(neverSent), qPrintable(server.commands().join(u',')));
    }
    QCOMPARE(click.iniBytes(), iniBefore);
    QVERIFY(click.shell.opened.isEmpty());
}

QTEST_MAIN(TestUploadFtp)
#include "tst_uploadftp.moc"
