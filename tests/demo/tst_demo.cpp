// The whole road of a short link on the demo's servers: the window publishes a link over real
// FTP (the classic kind against pyftpdlib) into the web space's config.php, and PHP's web server
// with the resolver of server/ answers the short link with a redirect to the escaped link.
// The servers are started exactly as ./run.sh --demo starts them.
#include "DemoServers.h"
#include "FixedClock.h"
#include "HttpGet.h"
#include "LabeledEdit.h"
#include "ProgramServices.h"
#include "RecordingClipboard.h"
#include "RecordingDialogs.h"
#include "RecordingShell.h"
#include "SettingsFile.h"
#include "ShortWaits.h"
#include "TableEntry.h"
#include "TextLineList.h"
#include "Tkurz.h"
#include "TkurzServices.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace kurz;

namespace {

const QString FtpUser = QStringLiteral("demo");
const QString FtpPassword = QStringLiteral("p@ss:w'rd$1");
const QByteArray Secret = "geheim-4711";

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray starterTable() {
    return readFile(qEnvironmentVariable("KURZ_SOURCE_DIR") + QStringLiteral("/server/config.php"));
}

// The table with the entries inserted one after the other, as kurz inserts them.
QByteArray tableWith(const QByteArray& table, const QList<QPair<QString, QString>>& entries) {
    TextLineList lines;
    lines.loadFromBytes(table);
    for (const auto& [code, link] : entries) {
        InsertEntry(lines, BuildTableLine(code, link));
    }
    return lines.saveToBytes();
}

// A PHP file that leaves a mark when anything runs it.
QByteArray canary(const QString& mark) {
    return "<?php touch('" + mark.toUtf8() + "'); echo 'canary-output';\n";
}

} // namespace

class TestDemo : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void publishThroughWindow();
    void resolverAnswers_data();
    void resolverAnswers();
    void codePageTableRedirectsInUtf8();

  private:
    QString configPath() const { return m_servers.webSpace() + QStringLiteral("/config.php"); }
    QStringList canaryMarks() const;
    void writeSettings(const QString& folder) const;

    DemoServers m_servers;
};

void TestDemo::initTestCase() {
    QString error;
    QVERIFY2(m_servers.start(FtpUser, FtpPassword, &error), qPrintable(error));
    // Files that a hostile code could try to reach: a script and a text in the web space and a
    // script outside it. Nothing may run them or send them.
    const QStringList marks = canaryMarks();
    QVERIFY(writeFile(m_servers.webSpace() + QStringLiteral("/canary.php"), canary(marks[0])));
    QVERIFY(writeFile(m_servers.outside() + QStringLiteral("/canary.php"), canary(marks[1])));
    QVERIFY(writeFile(m_servers.webSpace() + QStringLiteral("/secret.txt"), Secret));
}

QStringList TestDemo::canaryMarks() const {
    return {m_servers.webSpace() + QStringLiteral("/canary-ran"),
            m_servers.outside() + QStringLiteral("/canary-ran")};
}

void TestDemo::init() {
    QVERIFY(writeFile(configPath(), starterTable()));
}

void TestDemo::writeSettings(const QString& folder) const {
    SaveSettings(folder + QStringLiteral("/kurz.ini"), FtpUser, FtpPassword,
                 QStringLiteral("127.0.0.1:%1").arg(m_servers.ftpPort()),
                 QStringLiteral("http://127.0.0.1:%1/").arg(m_servers.httpPort()));
}

// "Verkürzen" and "Hochladen" as a user clicks them, then the short link from the clipboard
// opened in the web server; a second link with an edited code after the cool-down.
void TestDemo::publishThroughWindow() {
    QTemporaryDir programFolder;
    QVERIFY(programFolder.isValid());
    writeSettings(programFolder.path());

    RecordingDialogs dialogs;
    RecordingClipboard clipboard;
    RecordingShell shell;
    FixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(12, 34, 56, 789)));
    const RemoteOptions options = kurz::test::ShortWaits(5000, 10000);
    Tkurz window(ProgramServices({dialogs, clipboard, shell, clock},
                                 programFolder.filePath(QStringLiteral("kurz")), options));
    window.show();
    auto* edmachkurz = window.findChild<LabeledEdit*>(QStringLiteral("edmachkurz"));
    auto* edkurz = window.findChild<LabeledEdit*>(QStringLiteral("edkurz"));
    auto* btKuerzen = window.findChild<QPushButton*>(QStringLiteral("btKuerzen"));
    auto* btupload = window.findChild<QPushButton*>(QStringLiteral("btupload"));
    auto* lbresult = window.findChild<QLabel*>(QStringLiteral("lbresult"));
    QVERIFY(edmachkurz && edkurz && btKuerzen && btupload && lbresult);

    edmachkurz->setText(QStringLiteral("https://example.com/Plan A \"neu\" \u00E4.pdf?x=1&y=$z"));
    btKuerzen->click();
    const QString code = edkurz->text();
    QVERIFY(!code.isEmpty());
    btupload->click();
    QCOMPARE(dialogs.texts(), QStringList());
    QCOMPARE(lbresult->text(), QStringLiteral("Hochgeladen und ins Klemmbrett kopiert"));
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(m_servers.httpPort());
    QCOMPARE(clipboard.text, base + code);

    HttpAnswer answer = HttpGet(m_servers.httpPort(), QUrl(clipboard.text).path().toUtf8());
    QCOMPARE(answer.status, 302);
    QCOMPARE(answer.location,
             QByteArray("https://example.com/Plan%20A%20%22neu%22%20%C3%A4.pdf?x=1&y=%24z"));

    // After the cool-down: a second link under a code the user typed.
    for (int tick = 0; tick < 10; ++tick) {
        window.TimerTimer();
    }
    edmachkurz->setText(QStringLiteral("https://example.com/b\u00FCro/"));
    btKuerzen->click();
    edkurz->setText(QStringLiteral("mein-link_2.0"));
    btupload->click();
    QCOMPARE(dialogs.texts(), QStringList());
    QCOMPARE(clipboard.text, base + QStringLiteral("mein-link_2.0"));
    answer = HttpGet(m_servers.httpPort(), "/mein-link_2.0");
    QCOMPARE(answer.status, 302);
    QCOMPARE(answer.location, QByteArray("https://example.com/b%C3%BCro/"));
    QCOMPARE(HttpGet(m_servers.httpPort(), "/" + code.toUtf8()).status, 302);
    // Type A: the server keeps the table with its own line ends (LF here); the closing tag stays
    // last.
    QVERIFY(readFile(configPath())
                .endsWith("$conf['mein-link_2.0'] = \"https://example.com/b\xC3\xBCro/\";\n?>\n"));
}

void TestDemo::resolverAnswers_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("location");

    QTest::newRow("code") << QByteArray("/Ab3") << 302
                          << QByteArray("https://example.com/docs/Plan%20A%20neu.pdf");
    QTest::newRow("code percent-encoded")
        << QByteArray("/Ab%33") << 302 << QByteArray("https://example.com/docs/Plan%20A%20neu.pdf");
    QTest::newRow("code as query")
        << QByteArray("/?Ab3") << 302 << QByteArray("https://example.com/docs/Plan%20A%20neu.pdf");
    QTest::newRow("query after code") << QByteArray("/Ab3?utm=x") << 302
                                      << QByteArray("https://example.com/docs/Plan%20A%20neu.pdf");
    QTest::newRow("numeric code") << QByteArray("/123") << 302
                                  << QByteArray("https://example.com/n");
    QTest::newRow("all escaped characters")
        << QByteArray("/q1") << 302 << QByteArray("https://example.com/a%20b%27c%22d%5Ce%24f");
    QTest::newRow("umlauts as UTF-8")
        << QByteArray("/u1") << 302
        << QByteArray("https://example.com/Gr%C3%B6%C3%9Fe?q=%E2%82%AC");
    QTest::newRow("newest entry for a code")
        << QByteArray("/dup") << 302 << QByteArray("https://example.com/second");

    const QByteArray none;
    QTest::newRow("unknown code") << QByteArray("/Zz9") << 404 << none;
    QTest::newRow("codes are case sensitive") << QByteArray("/ab3") << 404 << none;
    QTest::newRow("no code") << QByteArray("/") << 404 << none;
    QTest::newRow("link with a tab") << QByteArray("/t1") << 404 << none;
    QTest::newRow("empty link") << QByteArray("/e1") << 404 << none;
    QTest::newRow("quote") << QByteArray("/x'y") << 404 << none;
    QTest::newRow("quote percent-encoded") << QByteArray("/x%27y") << 404 << none;
    QTest::newRow("parent folder") << QByteArray("/../config") << 404 << none;
    QTest::newRow("parent folder encoded") << QByteArray("/%2e%2e%2fconfig.php") << 404 << none;
    QTest::newRow("encoded slash") << QByteArray("/..%2fcanary.php") << 404 << none;
    QTest::newRow("script outside") << QByteArray("/../canary.php") << 404 << none;
    QTest::newRow("table itself") << QByteArray("/config.php") << 404 << none;
    QTest::newRow("script inside") << QByteArray("/canary.php") << 404 << none;
    QTest::newRow("text inside") << QByteArray("/secret.txt") << 404 << none;
    QTest::newRow("resolver itself") << QByteArray("/index.php") << 404 << none;
    QTest::newRow("two segments") << QByteArray("/Ab3/x") << 404 << none;
    QTest::newRow("header injection") << QByteArray("/Ab3%0d%0aSet-Cookie:%20a=1") << 404 << none;
    QTest::newRow("nul byte") << QByteArray("/Ab3%00.php") << 404 << none;
    QTest::newRow("php stream") << QByteArray("/php:%2f%2ffilter%2fresource=config.php") << 404
                                << none;
    QTest::newRow("double dot alone") << QByteArray("/..") << 404 << none;
}

// The resolver on a table with several entries: a redirect to the stored link for a known
// code, 404 for everything else, and no other file of the web space (or outside it) is run or
// sent, whatever the request holds.
void TestDemo::resolverAnswers() {
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(QByteArray, location);

    const QByteArray table = tableWith(
        starterTable(),
        {{QStringLiteral("Ab3"), QStringLiteral("https://example.com/docs/Plan A neu.pdf")},
         {QStringLiteral("123"), QStringLiteral("https://example.com/n")},
         {QStringLiteral("q1"), QStringLiteral("https://example.com/a b'c\"d\\e$f")},
         {QStringLiteral("u1"), QStringLiteral("https://example.com/Gr\u00F6\u00DFe?q=\u20AC")},
         {QStringLiteral("t1"), QStringLiteral("https://example.com/a\tb")},
         {QStringLiteral("e1"), QString()},
         {QStringLiteral("dup"), QStringLiteral("https://example.com/first")},
         {QStringLiteral("dup"), QStringLiteral("https://example.com/second")}});
    QVERIFY(writeFile(configPath(), table));

    const HttpAnswer answer = HttpGet(m_servers.httpPort(), target);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.location, location);
    for (const QByteArray& leak :
         {Secret, QByteArray("$conf"), QByteArray("<?php"), QByteArray("canary-output")}) {
        QVERIFY2(!answer.body.contains(leak), answer.body.constData());
    }
    for (const QString& mark : canaryMarks()) {
        QVERIFY2(!QFile::exists(mark), "a request ran a PHP file other than the resolver");
    }
}

// A table without byte-order mark is in the Windows code page: the resolver still sends the
// link's characters as UTF-8.
void TestDemo::codePageTableRedirectsInUtf8() {
    const QByteArray table = "<?php\r\n$conf = array();\r\n?>\r\n";
    QVERIFY(writeFile(
        configPath(),
        tableWith(table, {{QStringLiteral("cp"),
                           QStringLiteral("https://example.com/Gr\u00F6\u00DFe \u20AC")}})));
    QVERIFY(readFile(configPath())
                .contains("/Gr\xF6\xDF"
                          "e%20\x80"));
    const HttpAnswer answer = HttpGet(m_servers.httpPort(), "/cp");
    QCOMPARE(answer.status, 302);
    QCOMPARE(answer.location, QByteArray("https://example.com/Gr%C3%B6%C3%9Fe%20%E2%82%AC"));
}

QTEST_MAIN(TestDemo)
#include "tst_demo.moc"
