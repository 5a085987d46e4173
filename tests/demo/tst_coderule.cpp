// The codes kurz accepts and the codes the resolver serves are one set: the desktop's CheckCode
// and the real server/index.php under php -S answer every code of one table of cases, and both
// must give the verdict the table holds. The web space's config.php holds every case code, so a
// code the resolver refuses is refused for its form, not because it is missing.
//
// Links likewise: a link CheckLink accepts is in the table as kurz writes it (BuildTableLine),
// and the resolver redirects to exactly RedirectLocation of it; a link CheckLink refuses is in
// the table as a hand edit would hold it (the text itself), and the resolver answers 404. Two
// refusals of the desktop are about the table file, not the target, and are left out here: an
// unpaired surrogate (no UTF-8 file holds one) and a look-alike that the Windows code page
// stores as " \ or $ (tst_tableentry).
#include "EntryRules.h"
#include "HttpGet.h"
#include "KurzError.h"
#include "PhpWebServer.h"
#include "TableEntry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One row of the code table: the row name, the code sent to both sides, and whether both must
// accept it.
struct CodeCase {
    const char* name;
    QString code;
    bool served;
};

// Built once on first call, so a case has the same index when the table is written and when a data
// row looks it up.
const QList<CodeCase>& cases() {
    static const QList<CodeCase> all = {
        {"made by kurz", QStringLiteral("2MGwE"), true},
        {"one letter", QStringLiteral("a"), true},
        {"digits", QStringLiteral("123"), true},
        {"zero", QStringLiteral("0"), true},
        {"every allowed kind", QStringLiteral("x-1_y~z.Q"), true},
        {"only a tilde", QStringLiteral("~"), true},
        {"only a hyphen", QStringLiteral("-"), true},
        {"dot at the end", QStringLiteral("a."), true},
        {"single dots", QStringLiteral("a.b.c"), true},
        {"64 characters", QString(64, u'L'), true},
        {"65 characters", QString(65, u'L'), false},
        {"empty", QString(), false},
        {"leading dot", QStringLiteral(".x"), false},
        {".htaccess", QStringLiteral(".htaccess"), false},
        {"two dots", QStringLiteral(".."), false},
        {"two dots inside", QStringLiteral("a..b"), false},
        {"three dots inside", QStringLiteral("a...b"), false},
        {"index.php", QStringLiteral("index.php"), false},
        {"index.php in capitals", QStringLiteral("Index.php"), true},
        {"index.php and more", QStringLiteral("index.php2"), true},
        {"config.php", QStringLiteral("config.php"), false},
        {"the lock", QStringLiteral("config.php.lock"), false},
        {"the cache", QStringLiteral("config.php.cache"), false},
        {"config.php and more", QStringLiteral("config.phpx"), false},
        {"config.php inside", QStringLiteral("my-config.php"), true},
        {"config", QStringLiteral("config"), true},
        {"kurz-cache.php", QStringLiteral("kurz-cache.php"), true},
        {"blank", QStringLiteral("a b"), false},
        {"slash", QStringLiteral("a/b"), false},
        {"backslash", QStringLiteral("a\\b"), false},
        {"single quote", QStringLiteral("a'b"), false},
        {"double quote", QStringLiteral("a\"b"), false},
        {"per cent", QStringLiteral("a%41"), false},
        {"plus", QStringLiteral("a+b"), false},
        {"question mark", QStringLiteral("a?b"), false},
        {"hash", QStringLiteral("a#b"), false},
        {"ampersand", QStringLiteral("a&b"), false},
        {"colon", QStringLiteral("a:b"), false},
        {"umlauts", QStringLiteral("Grüße"), false},
        {"full-width letters", QStringLiteral("ＡＢＣ"), false},
        {"emoji", QStringLiteral("a\U0001F600"), false},
        {"tab", QStringLiteral("a\tb"), false},
        {"line feed", QStringLiteral("a\nb"), false},
        {"line feed at the end", QStringLiteral("ab\n"), false},
        {"NUL", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), false},
    };
    return all;
}

// One row of the link table. published is the verdict that both CheckLink and the resolver must
// give.
struct LinkCase {
    const char* name;
    QString link;
    bool published;
};

const QList<LinkCase>& linkCases() {
    static const QList<LinkCase> all = {
        {"https", QStringLiteral("https://example.org/a?b=1&c=2#d"), true},
        {"http in capitals", QStringLiteral("HTTP://EXAMPLE.ORG"), true},
        {"user and port", QStringLiteral("https://u:p@example.org:8080/x"), true},
        {"IPv6 host", QStringLiteral("http://[::1]:8080/"), true},
        {"IDN host", QStringLiteral("https://bücher.example/straße"), true},
        {"umlauts and emoji", QStringLiteral("https://example.org/Grüße/\U0001F600"), true},
        {"blanks", QStringLiteral("https://example.org/Plan A neu.pdf"), true},
        {"per cent sequences", QStringLiteral("https://example.org/a%20b%2F%zz%"), true},
        {"quotes", QStringLiteral("https://example.org/\"a'b\""), true},
        {"backslash in the path", QStringLiteral("https://example.org/a\\b"), true},
        {"dollar and braces", QStringLiteral("https://example.org/{$x}"), true},
        {"closing tag", QStringLiteral("https://example.org/?><?php"), true},
        {"on the own server", QStringLiteral("/docs/Plan A neu.pdf"), true},
        {"own server's root", QStringLiteral("/"), true},
        {"own server, umlauts", QStringLiteral("/Grüße/ä.pdf?x=ü"), true},
        {"own server, backslash later", QStringLiteral("/a\\b"), true},
        {"own server, query", QStringLiteral("/?x=//y"), true},
        {"8000 bytes", QStringLiteral("https://x.org/") + QString(8000 - 14, u'a'), true},
        {"8001 bytes", QStringLiteral("https://x.org/") + QString(8001 - 14, u'a'), false},
        {"umlauts over 8000 bytes", QStringLiteral("https://x.org/") + QString(1332, u'ä'), false},
        {"empty", QString(), false},
        {"javascript", QStringLiteral("javascript:alert(1)"), false},
        {"javascript in capitals", QStringLiteral("JavaScript:alert(1)"), false},
        {"data", QStringLiteral("data:text/html,<b>x</b>"), false},
        {"file", QStringLiteral("file:///etc/passwd"), false},
        {"ftp", QStringLiteral("ftp://example.org/"), false},
        {"no scheme", QStringLiteral("example.org/a"), false},
        {"scheme-relative", QStringLiteral("//evil.example/x"), false},
        {"slash and backslash", QStringLiteral("/\\evil.example/x"), false},
        {"relative to the short link", QStringLiteral("docs/a.pdf"), false},
        {"parent folder", QStringLiteral("../a.pdf"), false},
        {"query only", QStringLiteral("?a=1"), false},
        {"leading blank", QStringLiteral(" https://example.org/"), false},
        {"leading blank, own server", QStringLiteral(" /docs"), false},
        {"one slash after the scheme", QStringLiteral("https:/example.org"), false},
        {"backslashes after the scheme", QStringLiteral("https:\\\\example.org"), false},
        {"scheme only", QStringLiteral("https://"), false},
        {"no host", QStringLiteral("http:///etc/passwd"), false},
        {"user without host", QStringLiteral("https://user@/x"), false},
        {"port without host", QStringLiteral("https://:80/x"), false},
        {"tab", QStringLiteral("https://example.org/a\tb"), false},
        {"line feed", QStringLiteral("https://example.org/\nLocation: x"), false},
        {"carriage return", QStringLiteral("https://example.org/\r"), false},
        {"NUL", QStringLiteral("https://example.org/") + QChar(0), false},
        {"DEL", QStringLiteral("https://example.org/\x7F"), false},
        {"C1 control", QStringLiteral("https://example.org/") + QChar(0x85), false},
        {"line separator", QStringLiteral("https://example.org/\u2028"), false},
        {"paragraph separator", QStringLiteral("/a\u2029"), false},
    };
    return all;
}

// Code under which link case i is stored, e.g. 3 gives "link-3". No code case starts with "link-",
// so the two tables never share a key.
QString linkCode(int i) {
    return QStringLiteral("link-%1").arg(i);
}

// Turns CheckLink's exception into a verdict. Only InvalidEntryError counts as a refusal; any
// other exception leaves the test.
bool desktopPublishes(const QString& link) {
    try {
        kurz::CheckLink(link);
        return true;
    } catch (const kurz::InvalidEntryError&) {
        return false;
    }
}

QString linkOf(int i) {
    return QStringLiteral("https://example.org/case-%1").arg(i);
}

// A PHP single-quoted string holding text exactly.
QByteArray phpString(const QString& text) {
    // The bytes are UTF-8, so codes and links outside ASCII are stored in the table as UTF-8.
    QByteArray bytes = text.toUtf8();
    // Backslashes are doubled before quotes are escaped. In the other order, the backslash added
    // for a quote would be doubled too and end the string there. For a'b the result is 'a\'b'.
    bytes.replace("\\", "\\\\").replace("'", "\\'");
    return "'" + bytes + "'";
}

QByteArray tableOfAllCases() {
    // The table begins with a UTF-8 byte-order mark and uses CR LF line ends.
    QByteArray table = "\xEF\xBB\xBF<?php\r\n$conf = array();\r\n";
    for (int i = 0; i < cases().size(); ++i) {
        // Codes go through phpString, so a quote or backslash in a code such as a'b stays inside
        // the array key.
        table += "$conf[" + phpString(cases()[i].code) + "] = '" + linkOf(i).toUtf8() + "';\r\n";
    }
    for (int i = 0; i < linkCases().size(); ++i) {
        const QString& link = linkCases()[i].link;
        // The form is chosen by desktopPublishes. If CheckLink departs from the case's verdict,
        // the link is still written to match CheckLink, and the test's desktop comparison reports
        // the difference.
        if (desktopPublishes(link)) {
            table += kurz::BuildTableLine(linkCode(i), link).toUtf8() + "\r\n";
        } else {
            table += "$conf['" + linkCode(i).toUtf8() + "'] = " + phpString(link) + ";\r\n";
        }
    }
    // The closing tag comes after every entry.
    return table + "?>\r\n";
}

bool copyFile(const QString& from, const QString& to) {
    // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
    QFile::remove(to);
    return QFile::copy(from, to);
}

// Same as desktopPublishes, for CheckCode.
bool desktopAccepts(const QString& code) {
    try {
        kurz::CheckCode(code);
        return true;
    } catch (const kurz::InvalidEntryError&) {
        return false;
    }
}

} // namespace

// Serves a web space built from the real server files, with one config.php holding every case. It
// then checks each code and link case against both the desktop rules and the resolver.
class TestCodeRule : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void bothSidesAgree_data();
    void bothSidesAgree();
    void bothSidesAgreeOnLinks_data();
    void bothSidesAgreeOnLinks();

  private:
    // Holds the copied server files and the generated config.php for the whole test case.
    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first and the folder outlives the server.
    PhpWebServer m_server;
};

void TestCodeRule::initTestCase() {
    // Any failed step stops initTestCase, and QtTest then skips every test of the class.
    QVERIFY(m_dir.isValid());
    const QDir server(qEnvironmentVariable("KURZ_SOURCE_DIR") + QStringLiteral("/server"));
    // QDir::Hidden also copies files whose names start with a dot.
    for (const QString& name : server.entryList(QDir::Files | QDir::Hidden)) {
        QVERIFY2(copyFile(server.filePath(name), m_dir.filePath(name)), qPrintable(name));
    }
    // Written after the copy, so it replaces the config.php taken from server/.
    QFile table(m_dir.filePath(QStringLiteral("config.php")));
    QVERIFY(table.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(table.write(tableOfAllCases()) > 0);
    table.close();
    // The server starts only once the table is complete.
    QVERIFY2(m_server.start(m_dir.path()), qPrintable(m_server.errorString()));
}

void TestCodeRule::bothSidesAgree_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < cases().size(); ++i) {
        // Rows carry only the index; the test reads the case from cases() itself.
        QTest::newRow(cases()[i].name) << i;
    }
}

// The code goes in the request path with every byte but letters and digits percent-encoded, so
// that it reaches the resolver exactly as the table holds it.
void TestCodeRule::bothSidesAgree() {
    QFETCH(int, index);
    const CodeCase& codeCase = cases()[index];
    // For example ".." becomes "/%2E%2E" and "a b" becomes "/a%20b". The empty code gives just
    // "/".
    const QByteArray target = "/" + codeCase.code.toUtf8().toPercentEncoding("", "._~-");
    const HttpAnswer answer = HttpGet(m_server.port(), target);
    // Any other status, such as 0 when no connection was made, fails with the body shown.
    QVERIFY2(answer.status == 302 || answer.status == 404,
             qPrintable(QStringLiteral("status %1: %2")
                            .arg(answer.status)
                            .arg(QString::fromUtf8(answer.body))));
    const bool resolverServes = answer.status == 302;
    if (resolverServes) {
        // A redirect must lead to this case's own target, not to another entry.
        QCOMPARE(answer.location, linkOf(index).toUtf8());
    }
    // Both sides are checked against the table rather than against each other, so a failure names
    // the side that departs.
    QCOMPARE(desktopAccepts(codeCase.code), codeCase.served);
    QCOMPARE(resolverServes, codeCase.served);
}

void TestCodeRule::bothSidesAgreeOnLinks_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < linkCases().size(); ++i) {
        QTest::newRow(linkCases()[i].name) << i;
    }
}

void TestCodeRule::bothSidesAgreeOnLinks() {
    QFETCH(int, index);
    const LinkCase& linkCase = linkCases()[index];
    // Link codes hold only letters, digits and a hyphen, so they are sent unencoded.
    const HttpAnswer answer = HttpGet(m_server.port(), "/" + linkCode(index).toUtf8());
    QVERIFY2(answer.status == 302 || answer.status == 404,
             qPrintable(QStringLiteral("status %1: %2")
                            .arg(answer.status)
                            .arg(QString::fromUtf8(answer.body))));
    const bool resolverRedirects = answer.status == 302;
    QCOMPARE(desktopPublishes(linkCase.link), linkCase.published);
    QCOMPARE(resolverRedirects, linkCase.published);
    if (resolverRedirects) {
        // The Location header must equal, byte for byte, what the desktop computes from the
        // escaped link.
        QCOMPARE(answer.location, kurz::RedirectLocation(kurz::EscapedLink(linkCase.link)));
    }
}

// Runs without a GUI application object, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TestCodeRule)
#include "tst_coderule.moc"
