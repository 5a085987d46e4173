/*
 * Checks the building, placing and checking of single link-table entries: BuildTableLine turns a
 * code and link into one PHP assignment line, InsertEntry decides where in a line list it goes,
 * and AddEntry combines both on downloaded bytes after refusing tables it cannot read safely,
 * codes already taken and invalid entries. CheckEntry's rules for codes and links are checked row
 * by row against the exact German messages users see, and FindEntry against hand-written and
 * near-miss lines. Every refusal test also asserts that the line list is left exactly as it was,
 * and the byte tests fix line ends and encoding of what would be uploaded.
 */
#include "KurzError.h"
#include "TableEntry.h"
#include "TextLineList.h"

#include <QTest>

namespace {

// Appends the strings as lines without byte parsing, so no line-end or encoding detection takes
// part in these tests.
kurz::TextLineList listOf(const QStringList& lines) {
    kurz::TextLineList list;
    for (const QString& line : lines) {
        list.append(line);
    }
    return list;
}

// The line BuildTableLine gives for code Ab3 and link "/a b'c\"d\\e$f": blank, single quote,
// double quote, backslash and dollar sign become %20, %27, %22, %5C and %24.
const QString Ab3Line = QStringLiteral("$conf['Ab3'] = \"/a%20b%27c%22d%5Ce%24f\";");

// The leading '\r' separates the reason from the list of allowed characters; codeFault adds this
// list to every code message, while link messages carry no such tail.
const QString AllowedCodes = QStringLiteral("\rErlaubt sind 1 bis 64 Zeichen: A–Z a–z 0–9 . _ ~ -");

QString codeFault(const QString& reason) {
    return reason + AllowedCodes;
}

QString codeCharacter(const QString& name) {
    return codeFault(QStringLiteral("Der Kurzlink darf das Zeichen %1 nicht enthalten.").arg(name));
}

QString linkCharacter(const QString& name) {
    return QStringLiteral("Der Link darf das Zeichen %1 nicht enthalten.").arg(name);
}

// The blank makes this link valid only because it is escaped when written.
const QString GoodLink = QStringLiteral("https://example.org/a b");
const QString SchemeFault =
    QStringLiteral("Der Link muss mit „http://“, „https://“ oder „/“ beginnen.");
const QString OtherServerFault = QStringLiteral(
    "Der Link darf nicht mit „//“ oder „/\\“ beginnen: der Browser sähe darin einen anderen "
    "Server. Ein Link auf dem eigenen Server beginnt mit genau einem „/“, ein Link auf einen "
    "anderen Server mit „https://“.");
const QString HostFault = QStringLiteral("Im Link fehlt der Server nach „//“.");

// The count is of the bytes after escaping, as the rows for blanks and umlauts show.
QString tooLong(int bytes) {
    return QStringLiteral("Der Link ist zu lang: %1 Bytes, erlaubt sind höchstens 8000.")
        .arg(bytes);
}

} // namespace

class TestTableEntry : public QObject {
    Q_OBJECT

  private slots:
    void buildTableLine_data();
    void buildTableLine();
    void insertEntry_data();
    void insertEntry();
    void insertEntryOutsidePhp_data();
    void insertEntryOutsidePhp();
    void addEntry_data();
    void addEntry();
    void addEntryRefuses_data();
    void addEntryRefuses();
    void savedTable_data();
    void savedTable();
    void checkEntry_data();
    void checkEntry();
    void findEntry_data();
    void findEntry();
};

void TestTableEntry::buildTableLine_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("line");

    QTest::newRow("blanks") << "x"
                            << "/docs/Plan A neu.pdf"
                            << "$conf['x'] = \"/docs/Plan%20A%20neu.pdf\";";
    QTest::newRow("all five escapes") << "Ab3"
                                      << "/a b'c\"d\\e$f" << Ab3Line;
    // A per cent sign is not escaped, so an escape already present passes through unchanged; only
    // the blank becomes %20.
    QTest::newRow("escape already in the link stays") << "x"
                                                      << "%22 x"
                                                      << "$conf['x'] = \"%22%20x\";";
    QTest::newRow("empty link") << "x"
                                << ""
                                << "$conf['x'] = \"\";";
    QTest::newRow("runs of escaped characters") << "x"
                                                << "$$  \"\""
                                                << "$conf['x'] = \"%24%24%20%20%22%22\";";
    QTest::newRow("tab, umlauts and other letters unchanged")
        << "äb"
        << "https://ex.org/grüße\t中"
        << "$conf['äb'] = \"https://ex.org/grüße\t中\";";
    // BuildTableLine takes the code as it is, with no check or escaping; refusing such codes is
    // left to CheckEntry.
    QTest::newRow("code taken over unchanged") << "a b$"
                                               << "/"
                                               << "$conf['a b$'] = \"/\";";
}

void TestTableEntry::buildTableLine() {
    QFETCH(QString, code);
    QFETCH(QString, link);
    QFETCH(QString, line);
    QCOMPARE(kurz::BuildTableLine(code, link), line);
}

void TestTableEntry::insertEntry_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");

    // Where the entry lands: before a "?>" line, after trailing blank lines only when there is no
    // closing tag, and before a last line that is a return, a comment, a brace or a call.
    QTest::newRow("three-line table")
        << QStringList{"<?php", "$conf['x1'] = \"/a\";", "?>"}
        << QStringList{"<?php", "$conf['x1'] = \"/a\";", Ab3Line, "?>"};
    QTest::newRow("same code again is one more line")
        << QStringList{"<?php", Ab3Line, "?>"} << QStringList{"<?php", Ab3Line, Ab3Line, "?>"};
    QTest::newRow("blank lines after the closing tag")
        << QStringList{"<?php", "?>", "", " \t"} << QStringList{"<?php", Ab3Line, "?>", "", " \t"};
    QTest::newRow("closing tag with blanks")
        << QStringList{"<?php", " ?> "} << QStringList{"<?php", Ab3Line, " ?> "};
    QTest::newRow("no closing tag: at the end")
        << QStringList{"<?php", "$conf = array();"}
        << QStringList{"<?php", "$conf = array();", Ab3Line};
    QTest::newRow("no closing tag, blank lines: at the very end")
        << QStringList{"<?php", "$conf = [];", ""}
        << QStringList{"<?php", "$conf = [];", "", Ab3Line};
    QTest::newRow("PHP opened again after a closing tag")
        << QStringList{"<?php", "?>", "<p>x</p>", "<?php", "$conf = array();"}
        << QStringList{"<?php", "?>", "<p>x</p>", "<?php", "$conf = array();", Ab3Line};
    // An empty list just receives the entry as its only line.
    QTest::newRow("empty list") << QStringList{} << QStringList{Ab3Line};
    QTest::newRow("opening tag only")
        << QStringList{"<?php", ""} << QStringList{"<?php", "", Ab3Line};
    QTest::newRow("entry last, no closing tag")
        << QStringList{"<?php", "$conf['x1'] = \"/a\"; // alt"}
        << QStringList{"<?php", "$conf['x1'] = \"/a\"; // alt", Ab3Line};
    QTest::newRow("return last: before it")
        << QStringList{"<?php", "$conf = array();", "return $conf;", ""}
        << QStringList{"<?php", "$conf = array();", Ab3Line, "return $conf;", ""};
    QTest::newRow("return, then a comment and the closing tag: before the return")
        << QStringList{"<?php", "return $conf;", "// Ende", "?>"}
        << QStringList{"<?php", Ab3Line, "return $conf;", "// Ende", "?>"};
    QTest::newRow("comment last: before it")
        << QStringList{"<?php", "$conf = array();", "# Ende der Liste"}
        << QStringList{"<?php", "$conf = array();", Ab3Line, "# Ende der Liste"};
    QTest::newRow("closing brace last: before it")
        << QStringList{"<?php", "if (true) {", "$conf = array();", "}"}
        << QStringList{"<?php", "if (true) {", "$conf = array();", Ab3Line, "}"};
    QTest::newRow("call last: before it")
        << QStringList{"<?php", "$conf = array();", "ksort($conf);"}
        << QStringList{"<?php", "$conf = array();", Ab3Line, "ksort($conf);"};
}

// InsertEntry only places the line: it accepts the if-block table that AddEntry refuses in the
// "code" row, so the table check belongs to AddEntry.
void TestTableEntry::insertEntry() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    kurz::TextLineList lines = listOf(before);
    kurz::InsertEntry(lines, Ab3Line);
    QCOMPARE(lines.lines(), after);
}

// Where a new entry would land outside PHP, printed instead of stored.
void TestTableEntry::insertEntryOutsidePhp_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("message");

    const QString afterCode = QStringLiteral(
        "Die letzte Zeile der Link-Tabelle endet mit „?>“ hinter weiterem Code: ein neuer "
        "Eintrag dahinter wäre kein PHP mehr. Bitte „?>“ in eine eigene Zeile schreiben.");
    const QString textAfter = QStringLiteral(
        "In der Link-Tabelle folgt nach „?>“ noch Text: ein neuer Eintrag am Ende wäre kein PHP "
        "mehr. Bitte den Text nach „?>“ entfernen.");
    QTest::newRow("closing tag after code")
        << QStringList{"<?php $conf = array(); ?>"} << afterCode;
    QTest::newRow("closing tag after a comment")
        << QStringList{"<?php", "$conf = array(); // Ende ?>", ""} << afterCode;
    QTest::newRow("text after the closing tag")
        << QStringList{"<?php", "$conf = array();", "?>", "<p>Hallo</p>", ""} << textAfter;
    // A lone "?>" counts as text after a closing tag, because no opening tag came before it.
    QTest::newRow("closing tag without opening tag") << QStringList{"?>"} << textAfter;
    QTest::newRow("opening tag before code in the last line")
        << QStringList{"", "<?php return [];"}
        << QStringLiteral("Die letzte Zeile der Link-Tabelle beginnt mit „<?php“ und enthält "
                          "weiteren Code: davor wäre ein neuer Eintrag kein PHP. Bitte „<?php“ "
                          "in eine eigene Zeile schreiben.");
}

// Each case must throw UnreadableTableError with the given message and leave the lines untouched.
void TestTableEntry::insertEntryOutsidePhp() {
    QFETCH(QStringList, before);
    QFETCH(QString, message);
    kurz::TextLineList lines = listOf(before);
    try {
        kurz::InsertEntry(lines, Ab3Line);
        QFAIL("entry inserted");
    } catch (const kurz::UnreadableTableError& e) {
        QCOMPARE(e.message(), message);
    }
    QCOMPARE(lines.lines(), before);
}

// AddEntry on downloaded bytes: the uploaded bytes, every line kurz does not understand kept.
void TestTableEntry::addEntry_data() {
    QTest::addColumn<QByteArray>("downloaded");
    QTest::addColumn<QByteArray>("uploaded");

    const QByteArray line = "$conf['Ab3'] = \"https://x.org/a%20b\";\r\n";
    QTest::newRow("as server/config.php ships")
        << QByteArray("\xEF\xBB\xBF<?php\r\n$conf = array();\r\n?>\r\n")
        << "\xEF\xBB\xBF<?php\r\n$conf = array();\r\n" + line + "?>\r\n";
    // The single byte E4 in the comment is not valid UTF-8, yet it comes back unchanged, as does
    // every other line kurz does not rewrite.
    QTest::newRow("hand-written lines stay")
        << QByteArray("<?php\r\n/* Links */\r\n$conf = [];\r\n$conf[\"abc\"]='https://a.org/\\'';"
                      "\r\n# \xE4\r\n\t$conf[ 'x' ]  =  \"https://b.org/\"; // alt\r\n?>\r\n")
        << "<?php\r\n/* Links */\r\n$conf = [];\r\n$conf[\"abc\"]='https://a.org/\\'';\r\n# "
           "\xE4\r\n\t$conf[ 'x' ]  =  \"https://b.org/\"; // alt\r\n" +
               line + "?>\r\n";
    // LF line ends come back as CR LF.
    QTest::newRow("no closing tag, LF line ends")
        << QByteArray("<?php\n$conf = array();\n") << "<?php\r\n$conf = array();\r\n" + line;
    QTest::newRow("blank lines after the closing tag")
        << QByteArray("<?php\r\n?>\r\n\r\n") << "<?php\r\n" + line + "?>\r\n\r\n";
    // The opening tag is matched case-insensitively, and a missing final line break is added.
    QTest::newRow("opening tag in capitals, blank line before it")
        << QByteArray("\r\n<?PHP\r\n?>") << "\r\n<?PHP\r\n" + line + "?>\r\n";
    QTest::newRow("return last, comments of every safe kind")
        << QByteArray(
               "<?php\n/* Links */\n$conf = ARRAY ( ); // neu\n$conf['a'] = 'https://a.org'; "
               "// x\n/**/\n# [alt]\nreturn $conf; // Ende\n\n")
        << "<?php\r\n/* Links */\r\n$conf = ARRAY ( ); // neu\r\n$conf['a'] = 'https://a.org'; "
           "// x\r\n/**/\r\n# [alt]\r\n" +
               line + "return $conf; // Ende\r\n\r\n";
    // With PHP opened again and no closing tag, the entry goes at the very end.
    QTest::newRow("PHP closed and opened again")
        << QByteArray("<?php\n$conf = [];\n?>\n\n<?php\n$conf['a'] = \"https://a.org\";\n")
        << "<?php\r\n$conf = [];\r\n?>\r\n\r\n<?php\r\n$conf['a'] = \"https://a.org\";\r\n" + line;
}

void TestTableEntry::addEntry() {
    QFETCH(QByteArray, downloaded);
    QFETCH(QByteArray, uploaded);
    kurz::TextLineList table;
    table.loadFromBytes(downloaded);
    kurz::AddEntry(downloaded, table, QStringLiteral("Ab3"), QStringLiteral("https://x.org/a b"));
    QCOMPARE(table.saveToBytes(), uploaded);
}

namespace {

// Spreads each ASCII byte over width bytes, the byte first for little endian and last for big
// endian: 'A' with width 2, big endian, gives 00 41.
QByteArray wide(const QByteArray& ascii, int width, bool bigEndian) {
    QByteArray bytes;
    for (const char c : ascii) {
        QByteArray unit(width, '\0');
        unit[bigEndian ? width - 1 : 0] = c;
        bytes += unit;
    }
    return bytes;
}

// A real FTP server's text mode puts CR before every LF byte of the download.
QByteArray asciiMode(QByteArray bytes) {
    return bytes.replace("\n", "\r\n");
}

// The smallest table AddEntry accepts, used as the content of the wide-encoded rows.
const QByteArray Starter = "<?php\r\n$conf = array();\r\n?>\r\n";

QString savedAs(const char* encoding) {
    return QStringLiteral("Die Link-Tabelle ist als %1 gespeichert, so kann PHP sie nicht lesen. "
                          "Bitte die Datei im Editor mit der Codierung „UTF-8“ speichern (etwa "
                          "„Speichern unter“, Codierung „UTF-8“) und wieder hochladen.")
        .arg(QLatin1String(encoding));
}

QString lineFault(int line) {
    return QStringLiteral(
               "Zeile %1 der Link-Tabelle versteht kurz nicht sicher so, wie PHP sie liest. "
               "Damit kein Link verloren geht oder woandershin führt, ändert kurz diese Tabelle "
               "nicht.\r\rkurz versteht nur: „<?php“, Einträge wie $conf['abc'] = "
               "\"https://…\";, „$conf = array();“, „return $conf;“ am Ende, „?>“, Leerzeilen "
               "und einzeilige Kommentare ohne „?>“. Bitte Zeile %1 im Editor anpassen oder "
               "löschen.")
        .arg(line);
}

const QString NoOpeningTag =
    QStringLiteral("Die Link-Tabelle beginnt nicht mit „<?php“, so liest PHP sie nicht als "
                   "Programm. Bitte „<?php“ als erste Zeile eintragen.");

} // namespace

// Tables AddEntry refuses, with the error's class and message; the table stays unchanged.
void TestTableEntry::addEntryRefuses_data() {
    QTest::addColumn<QByteArray>("downloaded");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("message");

    const QString unreadable = QStringLiteral("UnreadableTableError");
    const QString code = QStringLiteral("Ab3");
    // FF FE and FE FF are the UTF-16 byte order marks for little and big endian.
    QTest::newRow("UTF-16 LE with mark") << "\xFF\xFE" + wide(Starter, 2, false) << code
                                         << unreadable << savedAs("UTF-16 (Little Endian)");
    QTest::newRow("UTF-16 BE with mark") << "\xFE\xFF" + wide(Starter, 2, true) << code
                                         << unreadable << savedAs("UTF-16 (Big Endian)");
    QTest::newRow("UTF-16 LE with mark, FTP text mode")
        << asciiMode("\xFF\xFE" + wide(Starter, 2, false)) << code << unreadable
        << savedAs("UTF-16 (Little Endian)");
    // Without a mark the encoding must still be recognised from the zero bytes.
    QTest::newRow("UTF-16 BE without mark")
        << wide(Starter, 2, true) << code << unreadable << savedAs("UTF-16 (Big Endian)");
    QTest::newRow("UTF-16 LE without mark, FTP text mode")
        << asciiMode(wide(Starter, 2, false)) << code << unreadable
        << savedAs("UTF-16 (Little Endian)");
    // The length 4 is needed because the literal holds NUL bytes, which would end a plain C string
    // early.
    QTest::newRow("UTF-32 LE with mark") << QByteArray("\xFF\xFE\0\0", 4) + wide(Starter, 4, false)
                                         << code << unreadable << savedAs("UTF-32 (Little Endian)");
    QTest::newRow("UTF-32 BE without mark")
        << wide(Starter, 4, true) << code << unreadable << savedAs("UTF-32 (Big Endian)");
    QTest::newRow("no opening tag") << QByteArray("$conf['a'] = \"https://a.org\";\r\n?>\r\n")
                                    << code << unreadable << NoOpeningTag;
    // Only the full "<?php" followed by a line end counts, so "<?" and "<?php$conf" get the same
    // message as a missing tag.
    QTest::newRow("short opening tag")
        << QByteArray("<?\r\n$conf = array();\r\n?>\r\n") << code << unreadable << NoOpeningTag;
    QTest::newRow("opening tag run on")
        << QByteArray("<?php$conf = array();\r\n") << code << unreadable << NoOpeningTag;
    // An empty table and one with only the UTF-8 mark are both treated as lacking the opening tag.
    QTest::newRow("empty table") << QByteArray() << code << unreadable << NoOpeningTag;
    QTest::newRow("mark only") << QByteArray("\xEF\xBB\xBF") << code << unreadable << NoOpeningTag;
    QTest::newRow("closing tag after code")
        << QByteArray("<?php $conf = array(); ?>\r\n") << code << unreadable << lineFault(1);
    // Lines PHP reads otherwise than line by line, or that kurz does not read at all.
    const auto refusedLine = [&](const char* name, const QByteArray& table, int line) {
        QTest::newRow(name) << table << code << unreadable << lineFault(line);
    };
    // In PHP a "?>" inside a one-line comment ends the PHP part, so the rest of that line would be
    // output rather than run.
    refusedLine("closing tag in a // comment",
                "<?php\n$conf['a'] = \"https://a.org\"; // ?>\n$conf['b'] = 'x';\n?>\n", 2);
    refusedLine("closing tag in a # comment", "<?php\n# alt ?> neu\n?>\n", 2);
    refusedLine("attribute instead of a # comment", "<?php\n#[Alt]\n?>\n", 2);
    refusedLine("block comment over lines",
                "<?php\n/* alt:\n$conf['a'] = \"https://a.org\";\n//*/\n?>\n", 2);
    refusedLine("block comment after an entry, open",
                "<?php\n$conf['a'] = 'https://a.org'; /* bis\n*/\n?>\n", 2);
    refusedLine("code after a closed block comment", "<?php\n/* x */ $conf = [];\n?>\n", 2);
    refusedLine("hexadecimal key", "<?php\n$conf[0x1] = 'https://a.org';\n?>\n", 2);
    refusedLine("computed key", "<?php\n$conf[true+1] = 'https://a.org';\n?>\n", 2);
    refusedLine("value kurz does not read", "<?php\n$conf['a'] = $x . '/y';\n?>\n", 2);
    refusedLine("escape kurz does not read", "<?php\n$conf['a'] = \"/\\x41\";\n?>\n", 2);
    refusedLine("entry over two lines", "<?php\n$conf['a'] =\n  'https://a.org';\n?>\n", 2);
    refusedLine("array written out", "<?php\n$conf = array('a' => '/x');\n?>\n", 2);
    // Refused at the if line, although InsertEntry on its own would place an entry before the
    // closing brace.
    refusedLine("code", "<?php\nif (true) {\n$conf = [];\n}\n", 2);
    refusedLine("text after the closing tag, PHP opened again",
                "<?php\n?>\n<p>x</p>\n<?php\n$conf = [];\n", 3);
    refusedLine("entry after a closing tag line", "<?php\n?>\n$conf['a'] = '/x';\n?>\n", 3);
    refusedLine("opening tag inside PHP", "<?php\n<?php\n", 2);
    refusedLine("form feed as a blank", "<?php\n\f\n?>\n", 2);
    refusedLine("code after the opening tag", "<?php $conf = [];\n?>\n", 1);
    // After "return $conf;" PHP stops reading, so an entry below it gets its own message rather
    // than the general line message.
    QTest::newRow("entry after return")
        << QByteArray("<?php\r\nreturn $conf;\r\n$conf['a'] = '/x';\r\n") << code << unreadable
        << QStringLiteral("Zeile 3 der Link-Tabelle steht nach „return $conf;“: dort liest PHP "
                          "nicht weiter. Bitte „return $conf;“ an das Ende der Tabelle setzen.");
    QTest::newRow("code taken, written by kurz")
        << "<?php\r\n" + Ab3Line.toLatin1() + "\r\n?>\r\n"
        << code << QStringLiteral("TakenCodeError") << "Der Kurzlink „Ab3“ ist bereits vergeben.";
    QTest::newRow("code taken, written by hand")
        << QByteArray("<?php\r\n$conf [ \"Ab3\" ]='https://a.org';\r\n") << code
        << QStringLiteral("TakenCodeError") << "Der Kurzlink „Ab3“ ist bereits vergeben.";
    // The full-width code is refused as an invalid character before any comparison with the
    // existing ABC entry.
    QTest::newRow("full-width code is no silent overwrite")
        << QByteArray("<?php\r\n$conf['ABC'] = \"https://a.org\";\r\n?>\r\n") << "ＡＢＣ"
        << QStringLiteral("InvalidEntryError") << codeCharacter("„Ａ“");
}

// The error column names the expected exception class; any other exception type escapes the test
// and fails it, and after a refusal the lines must match those loaded.
void TestTableEntry::addEntryRefuses() {
    QFETCH(QByteArray, downloaded);
    QFETCH(QString, code);
    QFETCH(QString, error);
    QFETCH(QString, message);
    kurz::TextLineList table;
    table.loadFromBytes(downloaded);
    const QStringList before = table.lines();
    const QString link = QStringLiteral("https://x.org/");
    try {
        kurz::AddEntry(downloaded, table, code, link);
        QFAIL("entry added");
    } catch (const kurz::UnreadableTableError& e) {
        QCOMPARE(QStringLiteral("UnreadableTableError"), error);
        QCOMPARE(e.message(), message);
    } catch (const kurz::TakenCodeError& e) {
        QCOMPARE(QStringLiteral("TakenCodeError"), error);
        QCOMPARE(e.message(), message);
    } catch (const kurz::InvalidEntryError& e) {
        QCOMPARE(QStringLiteral("InvalidEntryError"), error);
        QCOMPARE(e.message(), message);
    }
    QCOMPARE(table.lines(), before);
}

// The downloaded bytes, the entry inserted, the bytes uploaded again.
void TestTableEntry::savedTable_data() {
    QTest::addColumn<QByteArray>("downloaded");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QByteArray>("uploaded");

    QTest::newRow("CR LF after every line")
        << QByteArray("<?php\r\n$conf['x1'] = \"/a\";\r\n?>\r\n") << "/a b'c\"d\\e$f"
        << QByteArray("<?php\r\n$conf['x1'] = \"/a\";\r\n$conf['Ab3'] = "
                      "\"/a%20b%27c%22d%5Ce%24f\";\r\n?>\r\n");
    // A lone CR counts as a line end like a lone LF, and every line, the last included, is written
    // with CR LF.
    QTest::newRow("lone LF, lone CR, no last break")
        << QByteArray("<?php\n$conf['x1'] = \"/a\";\r?>") << "/a"
        << QByteArray("<?php\r\n$conf['x1'] = \"/a\";\r\n$conf['Ab3'] = \"/a\";\r\n?>\r\n");
    // With the UTF-8 mark, ä and 中 are written as their UTF-8 bytes.
    QTest::newRow("UTF-8 with mark keeps every character")
        << QByteArray("\xEF\xBB\xBF<?php\r\n?>\r\n") << "/ä中"
        << QByteArray("\xEF\xBB\xBF<?php\r\n$conf['Ab3'] = \"/\xC3\xA4\xE4\xB8\xAD\";\r\n?>\r\n");
    // Without a mark the table is treated as a single-byte code page, so ä is written as the one
    // byte E4.
    QTest::newRow("code page without mark")
        << QByteArray("<?php\r\n?>\r\n") << "/ä"
        << QByteArray("<?php\r\n$conf['Ab3'] = \"/\xE4\";\r\n?>\r\n");
}

void TestTableEntry::savedTable() {
    QFETCH(QByteArray, downloaded);
    QFETCH(QString, link);
    QFETCH(QByteArray, uploaded);
    kurz::TextLineList lines;
    lines.loadFromBytes(downloaded);
    kurz::InsertEntry(lines, kurz::BuildTableLine(QStringLiteral("Ab3"), link));
    QCOMPARE(lines.saveToBytes(), uploaded);
}

// The code, the link and the message of the refusal; an empty message where both pass.
void TestTableEntry::checkEntry_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("message");

    // Codes: what the resolver serves.
    QTest::newRow("code: made by kurz") << "2MGwE" << GoodLink << QString();
    QTest::newRow("code: every allowed kind") << "aZ09._~-" << GoodLink << QString();
    // 64 characters is the upper limit; 65 is refused with the count named.
    QTest::newRow("code: 64 characters") << QString(64, u'x') << GoodLink << QString();
    QTest::newRow("code: dot inside and at the end") << "a.b." << GoodLink << QString();
    // The reserved names are compared case-sensitively, so Index.php passes while index.php is
    // refused.
    QTest::newRow("code: like a reserved name") << "Index.php" << GoodLink << QString();
    QTest::newRow("code: config.php not at the start") << "my-config.php" << GoodLink << QString();
    QTest::newRow("code: empty") << "" << GoodLink << codeFault("Der Kurzlink ist leer.");
    QTest::newRow("code: 65 characters")
        << QString(65, u'x') << GoodLink << codeFault("Der Kurzlink ist mit 65 Zeichen zu lang.");
    QTest::newRow("code: blank") << "a b" << GoodLink << codeCharacter("„ “");
    QTest::newRow("code: slash") << "a/b" << GoodLink << codeCharacter("„/“");
    QTest::newRow("code: umlaut") << "Grüße" << GoodLink << codeCharacter("„ü“");
    QTest::newRow("code: full-width letters") << "ＡＢＣ" << GoodLink << codeCharacter("„Ａ“");
    QTest::newRow("code: emoji") << "a\U0001F600" << GoodLink << codeCharacter("„\U0001F600“");
    QTest::newRow("code: single quote") << "a'b" << GoodLink << codeCharacter("„'“");
    QTest::newRow("code: backslash") << "a\\" << GoodLink << codeCharacter("„\\“");
    QTest::newRow("code: per cent") << "%22" << GoodLink << codeCharacter("„%“");
    QTest::newRow("code: tab") << "a\tb" << GoodLink << codeCharacter("Tabulator (U+0009)");
    QTest::newRow("code: line feed") << "a\n"
                                     << GoodLink << codeCharacter("Zeilenumbruch (U+000A)");
    QTest::newRow("code: NUL") << QString(QChar(0)) << GoodLink
                               << codeCharacter("Steuerzeichen U+0000");
    QTest::newRow("code: line separator")
        << "a\u2028" << GoodLink << codeCharacter("Zeilentrenner (U+2028)");
    QTest::newRow("code: lone surrogate")
        << QString(QChar(0xD83D)) + "a" << GoodLink << codeCharacter("einzelnes Surrogat U+D83D");
    // Of the backslash and the quote, only the first faulty character is named.
    QTest::newRow("code: first fault is named") << "a\\'" << GoodLink << codeCharacter("„\\“");
    QTest::newRow("code: leading dot")
        << ".htaccess" << GoodLink << codeFault("Der Kurzlink darf nicht mit „.“ beginnen.");
    QTest::newRow("code: two dots")
        << "a..b" << GoodLink << codeFault("Der Kurzlink darf nicht „..“ enthalten.");
    QTest::newRow("code: index.php")
        << "index.php" << GoodLink
        << codeFault("Der Kurzlink „index.php“ ist für die Dateien des Servers reserviert.");
    QTest::newRow("code: config.php")
        << "config.php" << GoodLink
        << codeFault("Der Kurzlink „config.php“ ist für die Dateien des Servers reserviert.");
    QTest::newRow("code: the lock beside config.php")
        << "config.php.lock" << GoodLink
        << codeFault("Der Kurzlink „config.php.lock“ ist für die Dateien des Servers reserviert.");

    // Links: what the resolver redirects to and the PHP line can hold.
    QTest::newRow("link: query") << "Ab3"
                                 << "https://example.org/x?a=1&b=2#f" << QString();
    QTest::newRow("link: scheme in capitals") << "Ab3"
                                              << "HTTP://EXAMPLE.ORG" << QString();
    QTest::newRow("link: user, port") << "Ab3"
                                      << "https://u:p@host:8080/p" << QString();
    QTest::newRow("link: IPv6 host") << "Ab3"
                                     << "http://[::1]:8080/" << QString();
    QTest::newRow("link: characters the line escapes")
        << "Ab3"
        << "https://x.org/a b'c\"d\\e$f" << QString();
    QTest::newRow("link: umlauts, emoji") << "Ab3"
                                          << "https://x.org/straße/\U0001F600" << QString();
    QTest::newRow("link: escape text") << "Ab3"
                                       << "https://x.org/%22" << QString();
    // The full-width apostrophe passes, while the full-width quotation mark, reverse solidus and
    // dollar signs below are refused.
    QTest::newRow("link: full-width apostrophe") << "Ab3"
                                                 << "https://x.org/\uFF07" << QString();
    QTest::newRow("link: 8000 bytes") << "Ab3"
                                      << "https://x.org/" + QString(8000 - 14, u'a') << QString();
    QTest::newRow("link: tab") << "Ab3"
                               << "https://x.org/a\tb" << linkCharacter("Tabulator (U+0009)");
    QTest::newRow("link: line feed")
        << "Ab3"
        << "https://x.org/\n?>" << linkCharacter("Zeilenumbruch (U+000A)");
    QTest::newRow("link: carriage return")
        << "Ab3"
        << "https://x.org/\r" << linkCharacter("Wagenrücklauf (U+000D)");
    QTest::newRow("link: form feed")
        << "Ab3"
        << "https://x.org/\f" << linkCharacter("Seitenvorschub (U+000C)");
    QTest::newRow("link: escape") << "Ab3"
                                  << "https://x.org/\x1B" << linkCharacter("Steuerzeichen U+001B");
    QTest::newRow("link: DEL") << "Ab3"
                               << "https://x.org/\x7F" << linkCharacter("Steuerzeichen U+007F");
    QTest::newRow("link: C1 control")
        << "Ab3"
        << "https://x.org/" + QString(QChar(0x9F)) << linkCharacter("Steuerzeichen U+009F");
    QTest::newRow("link: next line")
        << "Ab3"
        << "https://x.org/" + QString(QChar(0x85)) << linkCharacter("Zeilenumbruch (U+0085)");
    QTest::newRow("link: line separator")
        << "Ab3"
        << "https://x.org/\u2028" << linkCharacter("Zeilentrenner (U+2028)");
    QTest::newRow("link: paragraph separator")
        << "Ab3"
        << "https://x.org/\u2029" << linkCharacter("Absatztrenner (U+2029)");
    QTest::newRow("link: lone surrogate")
        << "Ab3"
        << "https://x.org/" + QString(QChar(0xDBFF)) << linkCharacter("einzelnes Surrogat U+DBFF");
    QTest::newRow("link: full-width quotation mark")
        << "Ab3"
        << "https://x.org/\uFF02" << linkCharacter("„\uFF02“");
    QTest::newRow("link: full-width reverse solidus")
        << "Ab3"
        << "https://x.org/\uFF3C" << linkCharacter("„\uFF3C“");
    QTest::newRow("link: small dollar sign") << "Ab3"
                                             << "https://x.org/\uFE69" << linkCharacter("„\uFE69“");
    QTest::newRow("link: full-width dollar sign")
        << "Ab3"
        << "https://x.org/\uFF04{x}" << linkCharacter("„\uFF04“");
    QTest::newRow("link: empty") << "Ab3"
                                 << ""
                                 << "Der Link ist leer.";
    QTest::newRow("link: javascript") << "Ab3"
                                      << "javascript:alert(1)" << SchemeFault;
    QTest::newRow("link: data") << "Ab3"
                                << "data:text/html,<b>x</b>" << SchemeFault;
    QTest::newRow("link: file") << "Ab3"
                                << "file:///etc/passwd" << SchemeFault;
    QTest::newRow("link: ftp") << "Ab3"
                               << "ftp://x.org/a" << SchemeFault;
    QTest::newRow("link: no scheme") << "Ab3"
                                     << "x.org/a" << SchemeFault;
    QTest::newRow("link: scheme-relative") << "Ab3"
                                           << "//evil.example/x" << OtherServerFault;
    QTest::newRow("link: slash and backslash") << "Ab3"
                                               << "/\\evil.example/x" << OtherServerFault;
    QTest::newRow("link: on the own server") << "Ab3"
                                             << "/docs/Plan A neu.pdf" << QString();
    QTest::newRow("link: the own server's root") << "Ab3"
                                                 << "/" << QString();
    // A backslash is refused only as the second character after the leading slash, not later in
    // the path.
    QTest::newRow("link: own server, backslash later") << "Ab3"
                                                       << "/a\\b" << QString();
    QTest::newRow("link: relative to the short link") << "Ab3"
                                                      << "docs/a.pdf" << SchemeFault;
    QTest::newRow("link: parent folder") << "Ab3"
                                         << "../a.pdf" << SchemeFault;
    QTest::newRow("link: query only") << "Ab3"
                                      << "?a=1" << SchemeFault;
    QTest::newRow("link: blank before the slash") << "Ab3"
                                                  << " /docs" << SchemeFault;
    QTest::newRow("link: one slash") << "Ab3"
                                     << "https:/x.org" << SchemeFault;
    QTest::newRow("link: backslashes") << "Ab3"
                                       << "https:\\\\x.org" << SchemeFault;
    QTest::newRow("link: leading blank") << "Ab3"
                                         << " https://x.org" << SchemeFault;
    QTest::newRow("link: scheme only") << "Ab3"
                                       << "https://" << HostFault;
    QTest::newRow("link: path without host") << "Ab3"
                                             << "http:///etc/passwd" << HostFault;
    QTest::newRow("link: user without host") << "Ab3"
                                             << "https://user@/x" << HostFault;
    QTest::newRow("link: port without host") << "Ab3"
                                             << "https://:80/x" << HostFault;
    QTest::newRow("link: query without host") << "Ab3"
                                              << "https://?a=1" << HostFault;
    QTest::newRow("link: 8001 bytes")
        << "Ab3"
        << "https://x.org/" + QString(8001 - 14, u'a') << tooLong(8001);
    // Each blank counts as the three bytes of %20: 14 + 3 × 2700 = 8114.
    QTest::newRow("link: blanks count escaped")
        << "Ab3"
        << "https://x.org/" + QString(2700, u' ') << tooLong(14 + 3 * 2700);
    // Each ä counts 6 bytes, its two UTF-8 bytes written as two %XX escapes: 14 + 6 × 1332 = 8006.
    QTest::newRow("link: umlauts count as sent")
        << "Ab3"
        << "https://x.org/" + QString(1332, u'ä') << tooLong(14 + 6 * 1332);
    // Both are invalid, but the code's fault is the one reported.
    QTest::newRow("code checked before link") << "'"
                                              << "\n"
                                              << codeCharacter("„'“");
}

// An empty message means the entry must pass; the check after the call fails the row if the
// expected refusal did not happen.
void TestTableEntry::checkEntry() {
    QFETCH(QString, code);
    QFETCH(QString, link);
    QFETCH(QString, message);
    try {
        kurz::CheckEntry(code, link);
        QVERIFY2(message.isEmpty(), "entry not refused");
    } catch (const kurz::InvalidEntryError& e) {
        QCOMPARE(e.message(), message);
    }
}

void TestTableEntry::findEntry_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("found");

    const QStringList table{"<?php", "$conf['x1'] = \"/a\";", "  \t$conf['Ab3'] = \"/b\";", "?>"};
    QTest::newRow("at line start") << table << "x1" << true;
    QTest::newRow("after spaces and tabs") << table << "Ab3" << true;
    // A code that is only a prefix of another, or has another as its prefix, is not found: the key
    // must match in full.
    QTest::newRow("prefix of another code") << table << "Ab" << false;
    QTest::newRow("another code has it as prefix")
        << QStringList{"$conf['x10'] = \"/a\";"} << "x1" << false;
    QTest::newRow("case matters") << table << "ab3" << false;
    QTest::newRow("commented out") << QStringList{"// $conf['x1'] = \"/a\";"} << "x1" << false;
    QTest::newRow("other array") << QStringList{"$config['x1'] = \"/a\";"} << "x1" << false;
    QTest::newRow("inside another line") << QStringList{"echo $conf['x1'];"} << "x1" << false;
    // An empty code matches only an explicit '' key.
    QTest::newRow("empty code") << QStringList{"$conf[''] = \"/\";"} << "" << true;
    QTest::newRow("empty code, no such line") << table << "" << false;
    QTest::newRow("empty table") << QStringList{} << "x1" << false;
    QTest::newRow("hand-written: double quotes")
        << QStringList{"$conf[\"ABC\"] = \"/x\";"} << "ABC" << true;
    QTest::newRow("hand-written: blanks in the brackets")
        << QStringList{"$conf[ 'ABC' ] = \"/x\";"} << "ABC" << true;
    QTest::newRow("hand-written: blanks around =")
        << QStringList{"$conf['ABC']   =\t'/x';"} << "ABC" << true;
    // The key alone decides, even when kurz cannot read the value.
    QTest::newRow("hand-written: value kurz does not read")
        << QStringList{"$conf['ABC'] = $x . \"/y\";"} << "ABC" << true;
    // An unquoted number key matches the code written as the same digits.
    QTest::newRow("hand-written: number") << QStringList{"$conf[123] = \"/x\";"} << "123" << true;
}

void TestTableEntry::findEntry() {
    QFETCH(QStringList, lines);
    QFETCH(QString, code);
    QFETCH(bool, found);
    QCOMPARE(kurz::FindEntry(listOf(lines), code), found);
}

QTEST_GUILESS_MAIN(TestTableEntry)
#include "tst_tableentry.moc"
