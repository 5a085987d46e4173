// The link table as PHP sees it: links with characters that mean something to PHP (quotes,
// backslash, dollar, "{$x}", "?>") are published into the starter config.php of server/ and into
// a table in the Windows code page; PHP must still parse the file, and $conf[code] must be
// exactly the escaped link, which kurz reads back from the line. A new entry takes effect in every
// shape of table kurz changes; a table kurz accepts is read alike by PHP and by kurz, and tables
// that PHP reads otherwise than line by line are refused, whichever change is asked for.
#include "KurzError.h"
#include "TableEdit.h"
#include "TableEntry.h"
#include "TableLine.h"
#include "TextLineList.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using kurz::BuildTableLine;
using kurz::InsertEntry;
using kurz::TextLineList;

namespace {

struct PhpRun {
    int exitCode = -1;
    QByteArray out;
};

PhpRun runPhp(const QStringList& arguments) {
    QProcess php;
    php.setProcessChannelMode(QProcess::MergedChannels);
    php.start(QStringLiteral("php"), arguments);
    if (!php.waitForFinished(30000)) {
        php.kill();
        php.waitForFinished();
        return {};
    }
    return {php.exitStatus() == QProcess::NormalExit ? php.exitCode() : -1, php.readAll()};
}

// Prints bin2hex($conf[code]) of the table, or exits 3 when the code is missing.
const QString ReadEntryScript =
    QStringLiteral("$conf = null; ob_start(); include $argv[1]; ob_end_clean();"
                   "if (!is_array($conf) || !array_key_exists($argv[2], $conf)) exit(3);"
                   "echo bin2hex($conf[$argv[2]]);");

QByteArray starterTable() {
    QFile file(qEnvironmentVariable("KURZ_SOURCE_DIR") + QStringLiteral("/server/config.php"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

// A table in the Windows code page (no byte-order mark), LF line ends as a Unix server keeps it.
const QByteArray CodePageTable = "<?php\n$conf = array();\n$conf['old'] = \"/alt\";\n?>\n";

QByteArray publish(const QByteArray& table, const QString& code, const QString& link) {
    TextLineList lines;
    lines.loadFromBytes(table);
    InsertEntry(lines, BuildTableLine(code, link));
    return lines.saveToBytes();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

void verifyParses(const QString& path) {
    const PhpRun lint = runPhp({QStringLiteral("-l"), path});
    QVERIFY2(lint.exitCode == 0, lint.out.constData());
}

// Every entry of $conf as PHP holds it: "<hex of key> <hex of value>" lines, sorted.
const QString DumpScript = QStringLiteral(
    "$conf = null; ob_start(); include $argv[1]; ob_end_clean(); if (!is_array($conf)) exit(3);"
    "$out = []; foreach ($conf as $k => $v) $out[] = bin2hex((string) $k) . ' ' ."
    "(is_string($v) ? bin2hex($v) : '-'); sort($out); echo implode(\"\\n\", $out);");

QByteArray phpEntries(const QString& path) {
    const PhpRun run = runPhp({QStringLiteral("-r"), DumpScript, QStringLiteral("--"), path});
    if (run.exitCode != 0) {
        return "exit " + QByteArray::number(run.exitCode) + ": " + run.out;
    }
    return run.out;
}

// The same for kurz's reading of the lines (TableEntries); ASCII tables only.
QByteArray kurzEntries(const TextLineList& table) {
    QByteArrayList out;
    for (const kurz::TableEntryLine& entry : kurz::TableEntries(table)) {
        out.append(entry.code.toUtf8().toHex() + ' ' + entry.link.toUtf8().toHex());
    }
    std::sort(out.begin(), out.end());
    return out.join('\n');
}

QByteArray readEntry(const QString& path, const QString& code) {
    const PhpRun run =
        runPhp({QStringLiteral("-r"), ReadEntryScript, QStringLiteral("--"), path, code});
    if (run.exitCode != 0) {
        return "exit " + QByteArray::number(run.exitCode) + ": " + run.out;
    }
    return QByteArray::fromHex(run.out);
}

} // namespace

class TestPhpTable : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void entryReadsBackInPhp_data();
    void entryReadsBackInPhp();
    void everyHostileLinkInOneTable();
    void everyTableShapeResolves_data();
    void everyTableShapeResolves();
    void insertionTakesEffect_data();
    void insertionTakesEffect();
    void acceptedTableIsReadAlike_data();
    void acceptedTableIsReadAlike();
    void tableReadOtherwiseIsRefused_data();
    void tableReadOtherwiseIsRefused();
    void everyLineKurzUnderstandsIsReadAlike();

  private:
    QTemporaryDir m_dir;
};

void TestPhpTable::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY2(runPhp({QStringLiteral("-v")}).exitCode == 0,
             "php-cli is needed (apt-get install php-cli)");
    QVERIFY2(starterTable().startsWith("\xEF\xBB\xBF<?php"), "server/config.php not found");
}

void TestPhpTable::entryReadsBackInPhp_data() {
    QTest::addColumn<bool>("starter");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QByteArray>("stored");

    const QString code = QStringLiteral("Ab3");
    auto both = [&](const char* name, const QString& link, const QByteArray& stored) {
        QTest::addRow("utf8 %s", name) << true << code << link << stored;
        QTest::addRow("cp1252 %s", name) << false << code << link << stored;
    };
    both("double quote", QStringLiteral("/a\"b"), "/a%22b");
    both("single quote ends string", QStringLiteral("/x'; system('id'); $y='"),
         "/x%27;%20system(%27id%27);%20%24y=%27");
    both("backslash at the end", QStringLiteral("C:\\dir\\"), "C:%5Cdir%5C");
    both("dollar variable", QStringLiteral("/$HOME/x"), "/%24HOME/x");
    both("complex interpolation", QStringLiteral("/{$x}/${y}"), "/{%24x}/%24{y}");
    both("closing tag", QStringLiteral("/?><?php echo 1; ?>"), "/?><?php%20echo%201;%20?>");
    both("tab", QStringLiteral("/a\tb"), "/a\tb");
    both("escaped already", QStringLiteral("%22 x"), "%22%20x");
    both("empty", QString(), "");
    both("query and fragment", QStringLiteral("https://example.com/p?a=1&b=%C3%A4#top"),
         "https://example.com/p?a=1&b=%C3%A4#top");

    const QString umlauts = QStringLiteral("/Gr\u00F6\u00DFe \u00E4\u20AC");
    QTest::addRow("utf8 umlauts") << true << code << umlauts
                                  << QByteArray("/Gr\xC3\xB6\xC3\x9F"
                                                "e%20\xC3\xA4\xE2\x82\xAC");
    QTest::addRow("cp1252 umlauts") << false << code << umlauts
                                    << QByteArray("/Gr\xF6\xDF"
                                                  "e%20\xE4\x80");
    const QString chinese = QStringLiteral("/\u4E2D");
    QTest::addRow("utf8 chinese") << true << code << chinese << QByteArray("/\xE4\xB8\xAD");
    QTest::addRow("cp1252 chinese") << false << code << chinese << QByteArray("/?");

    QTest::addRow("numeric code") << true << QStringLiteral("123") << QStringLiteral("/n")
                                  << QByteArray("/n");
    QTest::addRow("code with - _ .")
        << true << QStringLiteral("x-1_y.z") << QStringLiteral("/s") << QByteArray("/s");
}

void TestPhpTable::entryReadsBackInPhp() {
    QFETCH(bool, starter);
    QFETCH(QString, code);
    QFETCH(QString, link);
    QFETCH(QByteArray, stored);

    const QString path = m_dir.filePath(QStringLiteral("config.php"));
    writeFile(path, publish(starter ? starterTable() : CodePageTable, code, link));
    verifyParses(path);
    QCOMPARE(readEntry(path, code), stored);
    if (!starter) {
        QCOMPARE(readEntry(path, QStringLiteral("old")), QByteArray("/alt"));
    }
}

// Entry after entry into the same starter table, as a user publishes them: the file stays valid
// PHP, every entry keeps its own link, and the closing tag stays the last line.
void TestPhpTable::everyHostileLinkInOneTable() {
    const QList<QPair<QString, QByteArray>> links = {
        {QStringLiteral("/a\"b"), "/a%22b"},
        {QStringLiteral("/c'd"), "/c%27d"},
        {QStringLiteral("e\\"), "e%5C"},
        {QStringLiteral("/$f{$g}"), "/%24f{%24g}"},
        {QStringLiteral("/?>h"), "/?>h"},
        {QStringLiteral("/i\tj"), "/i\tj"},
        {QStringLiteral("/k\u00FCl"), "/k\xC3\xBCl"},
        {QStringLiteral("/*/ // # <?php"), "/*/%20//%20#%20<?php"},
        {QString(), ""},
    };
    QByteArray table = starterTable();
    for (int i = 0; i < links.size(); ++i) {
        table = publish(table, QStringLiteral("c%1").arg(i), links[i].first);
    }
    QVERIFY(table.endsWith("\r\n?>\r\n"));
    const QString path = m_dir.filePath(QStringLiteral("all.php"));
    writeFile(path, table);
    verifyParses(path);
    for (int i = 0; i < links.size(); ++i) {
        QCOMPARE(readEntry(path, QStringLiteral("c%1").arg(i)), links[i].second);
    }
    // kurz reads every line back as the link PHP holds for the code.
    TextLineList lines;
    lines.loadFromBytes(table);
    QHash<QString, QByteArray> parsed;
    for (const QString& line : lines.lines()) {
        if (const std::optional<kurz::TableEntryLine> entry = kurz::ParseTableLine(line)) {
            parsed.insert(entry->code, entry->link.toUtf8());
        }
    }
    QCOMPARE(parsed.size(), links.size());
    for (int i = 0; i < links.size(); ++i) {
        QCOMPARE(parsed.value(QStringLiteral("c%1").arg(i)), links[i].second);
    }
    const PhpRun count =
        runPhp({QStringLiteral("-r"),
                QStringLiteral("ob_start(); include $argv[1]; ob_end_clean(); echo count($conf);"),
                QStringLiteral("--"), path});
    QCOMPARE(count.out, QByteArray::number(links.size()));
}

// The shapes of link tables users have (closing tag last, blank lines after it, no closing tag,
// the reset last, lines written by hand): after AddEntry PHP reads the new code and every code
// the table had.
void TestPhpTable::everyTableShapeResolves_data() {
    QTest::addColumn<QByteArray>("table");

    QTest::newRow("closing tag last") << starterTable();
    QTest::newRow("blank lines after the closing tag")
        << QByteArray("<?php\n$conf = array();\n$conf['old'] = \"/alt\";\n?>\n\n\n");
    QTest::newRow("no closing tag") << QByteArray("<?php\n$conf = [];\n$conf['old'] = '/alt';\n");
    QTest::newRow("reset last, no closing tag")
        << QByteArray("<?php\r\n$conf['old'] = \"/alt\";\r\n$conf = array();");
    QTest::newRow("return last") << QByteArray(
        "<?php\n$conf = array();\n$conf['old'] = '/alt';\nreturn $conf;\n");
    QTest::newRow("return, comment and closing tag after it")
        << QByteArray("<?php\r\n$conf['old'] = '/alt';\r\nreturn $conf;\r\n// Ende\r\n?>\r\n");
    QTest::newRow("trailing comment")
        << QByteArray("<?php\n$conf = [];\n$conf['old'] = '/alt';\n/* Ende der Liste */\n\n");
    QTest::newRow("lines written by hand")
        << QByteArray("<?php\n// Links\n/* alt: */\n$conf = array();\n$conf[\"old\"]   =   "
                      "'/alt'; # von Hand\n\t$conf[ 'o2' ]=\"/\\$x\";\n?>\n");
}

void TestPhpTable::everyTableShapeResolves() {
    QFETCH(QByteArray, table);
    TextLineList lines;
    lines.loadFromBytes(table);
    const QStringList codesBefore = [&] {
        QStringList codes;
        for (const QString& line : lines.lines()) {
            if (const std::optional<QString> code = kurz::ParseTableCode(line)) {
                codes.append(*code);
            }
        }
        return codes;
    }();
    QMap<QString, QByteArray> before;
    const QString path = m_dir.filePath(QStringLiteral("shape.php"));
    writeFile(path, table);
    for (const QString& code : codesBefore) {
        before.insert(code, readEntry(path, code));
    }

    const QString link = QStringLiteral("https://example.org/neu a");
    kurz::AddEntry(table, lines, QStringLiteral("Ab3"), link);
    writeFile(path, lines.saveToBytes());
    verifyParses(path);
    QCOMPARE(readEntry(path, QStringLiteral("Ab3")), QByteArray("https://example.org/neu%20a"));
    for (auto entry = before.cbegin(); entry != before.cend(); ++entry) {
        QCOMPARE(readEntry(path, entry.key()), entry.value());
    }
}

// The insertion point alone, where a table ends in code (return, the } of a block, a call, a
// comment): the new entry goes before that line and takes effect in PHP.
void TestPhpTable::insertionTakesEffect_data() {
    QTest::addColumn<QByteArray>("table");

    QTest::newRow("return $conf;")
        << QByteArray("<?php\n$conf = array();\n$conf['old'] = '/alt';\nreturn $conf;\n");
    QTest::newRow("closing brace")
        << QByteArray("<?php\nif (true) {\n  $conf = array();\n  $conf['old'] = '/alt';\n}\n");
    QTest::newRow("call") << QByteArray("<?php\n$conf = ['old' => '/alt'];\nksort($conf);");
    QTest::newRow("trailing comment")
        << QByteArray("<?php\n$conf = array();\n$conf['old'] = '/alt';\n// Ende\n\n");
    QTest::newRow("return, then the closing tag")
        << QByteArray("<?php\n$conf['old'] = '/alt';\nreturn $conf;\n?>\n");
}

void TestPhpTable::insertionTakesEffect() {
    QFETCH(QByteArray, table);
    const QString path = m_dir.filePath(QStringLiteral("insert.php"));
    writeFile(path, publish(table, QStringLiteral("Ab3"), QStringLiteral("/neu a")));
    verifyParses(path);
    QCOMPARE(readEntry(path, QStringLiteral("Ab3")), QByteArray("/neu%20a"));
    QCOMPARE(readEntry(path, QStringLiteral("old")), QByteArray("/alt"));
}

// Tables of every line kind kurz understands: CheckTable accepts them, and PHP holds exactly the
// entries kurz reads from the lines.
void TestPhpTable::acceptedTableIsReadAlike_data() {
    QTest::addColumn<QByteArray>("table");

    QTest::newRow("starter") << starterTable();
    QTest::newRow("every line kind")
        << QByteArray("\n<?PHP \n// Links ?\n# [alt] > \n/* Liste */\n/**/\n$conf = ARRAY ( ) ;\n"
                      "$conf['a'] = \"https://a.org/?>\"; // a\n\t$conf [ \"b\" ]='/b\\'c' ; # b\n"
                      "$conf[12] = '/n';\n$conf['12'] = '/m';\n$conf['a'] = \"/\\$a\\q\";\n"
                      "return $conf; // Ende\n?>\n\n");
    QTest::newRow("reset empties the table")
        << QByteArray("<?php\n$conf['a'] = '/a';\n$conf = [];\n$conf['b'] = '/b';\n");
    QTest::newRow("reset last") << QByteArray(
        "<?php\r\n$conf['old'] = \"/alt\";\r\n$conf = array();");
    QTest::newRow("PHP closed and opened again")
        << QByteArray("<?php\n$conf = [];\n$conf['a'] = '/a';\n?>\n\n<?php\n$conf['b'] = '/b';\n");
    QTest::newRow("numbers, not numbers")
        << QByteArray("<?php\n$conf['01'] = '/1';\n$conf[1] = '/2';\n$conf['-5'] = '/3';\n"
                      "$conf[\"1.5\"] = '/4';\n$conf[0] = '/5';\n");
}

void TestPhpTable::acceptedTableIsReadAlike() {
    QFETCH(QByteArray, table);
    TextLineList lines;
    lines.loadFromBytes(table);
    kurz::CheckTable(table, lines);
    const QString path = m_dir.filePath(QStringLiteral("alike.php"));
    writeFile(path, table);
    verifyParses(path);
    QCOMPARE(phpEntries(path), kurzEntries(lines));
}

// Tables that PHP reads otherwise than line by line: kurz's reading and PHP's differ, so every
// change (a new entry, "Ziel ändern", "Löschen") is refused with the line named, nothing changed.
void TestPhpTable::tableReadOtherwiseIsRefused_data() {
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<int>("line");

    QTest::newRow("closing tag in a // comment")
        << QByteArray("<?php\n$conf['a'] = \"/a\"; // ?>\n$conf['b'] = \"/b\";\n?>\n") << 2;
    QTest::newRow("closing tag in a # comment, entry after it")
        << QByteArray("<?php\n$conf['b'] = \"/b\";\n# Ende ?>\n$conf['a'] = \"/a\";\n") << 3;
    QTest::newRow("block comment over lines hides an entry")
        << QByteArray("<?php\n$conf['b'] = \"/b\"; /*\n$conf['a'] = \"/a\";\n//*/\n?>\n") << 2;
    QTest::newRow("block comment opened alone")
        << QByteArray("<?php\n/* alt\n$conf['a'] = \"/a\";\n$conf['b'] = \"/b\"; // */\n") << 2;
    QTest::newRow("hexadecimal key")
        << QByteArray("<?php\n$conf['a'] = \"/a\";\n$conf[0x1] = \"/b\";\n") << 3;
    QTest::newRow("computed key") << QByteArray(
                                         "<?php\n$conf['a'] = \"/a\";\n$conf[true+1] = \"/b\";\n")
                                  << 3;
    QTest::newRow("entry after return")
        << QByteArray("<?php\n$conf['b'] = \"/b\";\nreturn $conf;\n$conf['a'] = \"/a\";\n") << 4;
}

void TestPhpTable::tableReadOtherwiseIsRefused() {
    QFETCH(QByteArray, table);
    QFETCH(int, line);
    TextLineList lines;
    lines.loadFromBytes(table);
    const QString path = m_dir.filePath(QStringLiteral("otherwise.php"));
    writeFile(path, table);
    QVERIFY(phpEntries(path) != kurzEntries(lines));

    const QString shown = QStringLiteral("/a");
    const QList<std::function<void(TextLineList&)>> changes = {
        [&](TextLineList& t) { kurz::AddEntry(table, t, QStringLiteral("Ab3"), "/neu"); },
        [&](TextLineList& t) { kurz::ReplaceEntry(table, t, QStringLiteral("a"), shown, "/c"); },
        [&](TextLineList& t) { kurz::RemoveEntry(table, t, QStringLiteral("a"), shown); },
    };
    const QString named = QStringLiteral("Zeile %1 der Link-Tabelle").arg(line);
    for (const auto& change : changes) {
        try {
            change(lines);
            QFAIL("table changed");
        } catch (const kurz::UnreadableTableError& refused) {
            QVERIFY2(refused.message().startsWith(named), qPrintable(refused.message()));
        }
        QCOMPARE(lines.saveToBytes(), [&] {
            TextLineList again;
            again.loadFromBytes(table);
            return again.saveToBytes();
        }());
    }
}

// Every combination of blanks, key form, value, comment and tail that ClassifyTableLine takes
// for an entry, and every line it takes for a comment or the array creation, together in one
// table (each entry under a key of its own, so none hides another): PHP must hold exactly what
// kurz reads. The combinations kurz does not understand are left out: they are refused.
void TestPhpTable::everyLineKurzUnderstandsIsReadAlike() {
    const QStringList blanks = {"", " ", "\t ", " \t"};
    const QStringList keys = {"'k%1'",     "\"k%1\"", "%1",         "'k%1\\'x'", "\"k%1\\\\\"",
                              "'k%1\\\\'", " 'k%1' ", "\"k%1\\$\"", "'k%1?>'"};
    const QStringList values = {"'x'",     "\"x\"",    "'a\\'b'", "\"a\\\"b\"", "\"\\q\"",
                                "\"{x}\"", "'?>'",     "\"/*\"",  "'#['",       "\"//\"",
                                "''",      "\"\\$y\"", "\"$y\"",  "'\\n'",      "\"\\n\""};
    const QStringList tails = {"",        " ",  "// c",   "# c",  "#[x]", "// ?>",
                               "/* c */", "/*", "# a?>b", "//*/", "#",    " // a // b"};
    const QStringList comments = {"// c", "# c",   "/* c */",  "/**/", "/*", "*/",  "# [",
                                  "#[A]", "// ?>", "/* ?> */", "/*/",  "//", "# /*"};
    const QStringList creations = {"$conf = array();",    "$conf=[];",
                                   "$conf = ARRAY ( ) ;", "$conf = array(); // neu",
                                   "$conf = []; /* x */", "$conf = array(1);",
                                   "$conf = [] ?>"};
    QStringList lines = {"<?php"};
    const auto understood = [&](const QString& line) {
        if (kurz::ClassifyTableLine(line) != kurz::TableLineKind::Other) {
            lines.append(line);
        }
    };
    for (const QString& line : creations) {
        understood(line);
    }
    int index = 0;
    for (const QString& blank : blanks) {
        for (const QString& key : keys) {
            for (const QString& value : values) {
                for (const QString& tail : tails) {
                    understood(blank + "$conf[" + key.arg(100 + index++) + "] =" + blank + value +
                               ";" + tail);
                }
                understood(comments[index % comments.size()]);
            }
        }
    }
    lines.append(QStringLiteral("$conf['end'] = 'end';"));
    lines.append(QStringLiteral("?>"));
    TextLineList table;
    for (const QString& line : lines) {
        table.append(line);
    }
    const QByteArray bytes = table.saveToBytes();
    kurz::CheckTable(bytes, table);
    const QString path = m_dir.filePath(QStringLiteral("lines.php"));
    writeFile(path, bytes);
    verifyParses(path);
    const QByteArray php = phpEntries(path);
    QVERIFY(php.contains(QByteArray("end").toHex() + ' ' + QByteArray("end").toHex()));
    QVERIFY2(kurz::TableEntries(table).size() > 500, "too few lines understood to tell");
    QCOMPARE(php, kurzEntries(table));
}

QTEST_GUILESS_MAIN(TestPhpTable)
#include "tst_phptable.moc"
