// Reading link table lines back into code and link: the lines kurz writes, the forms people
// write by hand, and the lines that are no entry at all.
#include "TableEntry.h"
#include "TableLine.h"

#include <QTest>

using kurz::BuildTableLine;
using kurz::ParseTableCode;
using kurz::ParseTableLine;
using kurz::TableLineKind;

// Each _data slot fills a table of named rows, and QtTest runs the matching slot of the same name
// once per row, fetching the columns with QFETCH.
class TestTableLine : public QObject {
    Q_OBJECT

  private slots:
    // Rows that are whole entries, so both ParseTableLine and ParseTableCode must accept them and
    // give back the code and link in the last two columns.
    void entries_data();
    void entries();
    void noEntry_data();
    void noEntry();
    void codeOfAnyAssignment_data();
    void codeOfAnyAssignment();
    void roundTrip_data();
    void roundTrip();
    void kindOfLine_data();
    void kindOfLine();
};

void TestTableLine::entries_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("link");

    // The link comes back exactly as stored, with its percent escapes still in place, so
    // ParseTableLine does not decode %20, %27 and the like.
    QTest::newRow("as kurz writes it") << "$conf['Ab3'] = \"/a%20b%27c%22d%5Ce%24f\";"
                                       << "Ab3"
                                       << "/a%20b%27c%22d%5Ce%24f";
    QTest::newRow("double-quoted code") << "$conf[\"ABC\"] = \"https://x.org/\";"
                                        << "ABC"
                                        << "https://x.org/";
    QTest::newRow("blanks inside the brackets") << "$conf[ 'ABC' ] = \"/x\";"
                                                << "ABC"
                                                << "/x";
    QTest::newRow("no blanks") << "$conf['ABC']=\"/x\";"
                               << "ABC"
                               << "/x";
    QTest::newRow("blanks and tabs everywhere") << " \t$conf \t[\t'ABC'\t] \t=  \t\"/x\" \t; \t"
                                                << "ABC"
                                                << "/x";
    QTest::newRow("single-quoted link") << "$conf['a'] = 'https://x.org/?a=1';"
                                        << "a"
                                        << "https://x.org/?a=1";
    QTest::newRow("single quotes: \\' and \\\\ are escapes, \\n is not")
        << "$conf['a'] = 'it\\'s \\\\ \\n';"
        << "a"
        << "it's \\ \\n";
    QTest::newRow("double quotes: \\\" \\\\ \\$ are escapes, \\q is not")
        << "$conf['a'] = \"\\\"\\\\\\$\\q\";"
        << "a"
        << "\"\\$\\q";
    QTest::newRow("double quote in single-quoted link") << "$conf['a'] = 'a\"b$c';"
                                                        << "a"
                                                        << "a\"b$c";
    // A bare decimal number is taken as the code through its digits, and a lone 0 is accepted. A
    // number with a leading zero such as 0123 is refused in noEntry_data.
    QTest::newRow("number as code") << "$conf[123] = \"/n\";"
                                    << "123"
                                    << "/n";
    QTest::newRow("zero as code") << "$conf[0] = \"/n\";"
                                  << "0"
                                  << "/n";
    // A // or # comment after the semicolon does not stop the line from being an entry.
    QTest::newRow("comment after the entry") << "$conf['a'] = \"/x\"; // alt"
                                             << "a"
                                             << "/x";
    QTest::newRow("hash comment after the entry") << "$conf['a'] = \"/x\";# alt"
                                                  << "a"
                                                  << "/x";
    // A ?> inside the quoted link belongs to the link and does not end the entry.
    QTest::newRow("closing tag inside the link") << "$conf['a'] = \"/?>h\";"
                                                 << "a"
                                                 << "/?>h";
    QTest::newRow("empty link") << "$conf['a'] = \"\";"
                                << "a"
                                << "";
    // Non-ASCII characters in the code and a raw tab inside the link pass through unchanged.
    QTest::newRow("umlauts and tab") << "$conf['ä'] = \"/grüße\t中\";"
                                     << "ä"
                                     << "/grüße\t中";
}

void TestTableLine::entries() {
    QFETCH(QString, line);
    QFETCH(QString, code);
    QFETCH(QString, link);
    const std::optional<kurz::TableEntryLine> entry = ParseTableLine(line);
    QVERIFY(entry);
    QCOMPARE(entry->code, code);
    QCOMPARE(entry->link, link);
    // ParseTableCode must agree with ParseTableLine on the code of every full entry.
    QCOMPARE(ParseTableCode(line), std::optional<QString>(code));
}

// Lines ParseTableLine must refuse: anything that is not a single literal assignment to a key of
// $conf, or whose value PHP would read as something other than its literal text.
void TestTableLine::noEntry_data() {
    QTest::addColumn<QString>("line");

    QTest::newRow("opening tag") << "<?php";
    QTest::newRow("closing tag") << "?>";
    QTest::newRow("empty") << "";
    QTest::newRow("table reset") << "$conf = array();";
    QTest::newRow("commented out") << "// $conf['a'] = \"/x\";";
    QTest::newRow("block comment") << "/* $conf['a'] = \"/x\"; */";
    QTest::newRow("other array") << "$config['a'] = \"/x\";";
    QTest::newRow("comparison") << "$conf['a'] == \"/x\";";
    QTest::newRow("append") << "$conf['a'] .= \"/x\";";
    QTest::newRow("read, no assignment") << "echo $conf['a'];";
    // In double quotes PHP would interpolate $x or {$x}, so the text between the quotes would not
    // be the value PHP produces.
    QTest::newRow("variable in the link") << "$conf['a'] = \"/$x\";";
    QTest::newRow("interpolation in the link") << "$conf['a'] = \"/{$x}\";";
    // PHP turns \n and \x41 into other characters, so the line is refused rather than read
    // wrongly. The entries row keeps \q, because it stays as written.
    QTest::newRow("line feed escape") << "$conf['a'] = \"/x\\n\";";
    QTest::newRow("hex escape") << "$conf['a'] = \"/\\x41\";";
    QTest::newRow("variable as link") << "$conf['a'] = $b;";
    QTest::newRow("joined strings") << "$conf['a'] = \"/x\" . \"y\";";
    // The statement must end with a semicolon on the same line, and nothing but a comment may
    // follow it.
    QTest::newRow("no semicolon") << "$conf['a'] = \"/x\"";
    QTest::newRow("two statements") << "$conf['a'] = \"/x\"; $conf['b'] = \"/y\";";
    QTest::newRow("closing tag after the entry") << "$conf['a'] = \"/x\"; ?>";
    QTest::newRow("unclosed link") << "$conf['a'] = \"/x;";
    QTest::newRow("unclosed code") << "$conf['a] = \"/x\";";
    // A lone 0 is an entry, but a leading zero before further digits makes the line no entry.
    QTest::newRow("number with leading zero") << "$conf[0123] = \"/x\";";
    QTest::newRow("variable in the code") << "$conf[\"$a\"] = \"/x\";";
}

void TestTableLine::noEntry() {
    QFETCH(QString, line);
    // Only ParseTableLine is checked here. ParseTableCode still yields a code for some of these
    // lines, as the next test shows.
    QVERIFY(!ParseTableLine(line));
}

// Whether a code is taken must not depend on kurz understanding the value.
void TestTableLine::codeOfAnyAssignment_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("code");

    // Each row is refused by ParseTableLine in noEntry_data, or has no value at all, yet its code
    // is still returned.
    QTest::newRow("variable as link") << "$conf['a'] = $b;"
                                      << "a";
    QTest::newRow("joined strings") << "$conf[\"ABC\"] = \"/x\" . \"y\";"
                                    << "ABC";
    QTest::newRow("escape kurz does not read") << "$conf[ 'ABC' ]=\"\\n\";"
                                               << "ABC";
    // The code is known once $conf['ABC'] = is read, even with the value still missing.
    QTest::newRow("value on the next line") << "$conf['ABC'] ="
                                            << "ABC";
}

void TestTableLine::codeOfAnyAssignment() {
    QFETCH(QString, line);
    QFETCH(QString, code);
    // Comparing with an optional also fails when ParseTableCode returns nullopt.
    QCOMPARE(ParseTableCode(line), std::optional<QString>(code));
}

// What BuildTableLine writes reads back as the code and the escaped link, and building the line
// again from what was read gives the same line.
void TestTableLine::roundTrip_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("stored");

    // The stored column shows the escaping: ", ', \, $ and space become %22, %27, %5C, %24 and
    // %20. Tab, ?, <, >, *, /, #, {, }, ; and non-ASCII characters are kept.
    QTest::newRow("double quote") << "/a\"b"
                                  << "/a%22b";
    QTest::newRow("single quote ends string") << "/x'; system('id'); $y='"
                                              << "/x%27;%20system(%27id%27);%20%24y=%27";
    QTest::newRow("backslash at the end") << "C:\\dir\\"
                                          << "C:%5Cdir%5C";
    QTest::newRow("dollar variable") << "/$HOME/x"
                                     << "/%24HOME/x";
    QTest::newRow("complex interpolation") << "/{$x}/${y}"
                                           << "/{%24x}/%24{y}";
    QTest::newRow("closing tag") << "/?><?php echo 1; ?>"
                                 << "/?><?php%20echo%201;%20?>";
    QTest::newRow("comment starters") << "/*/ // # <?php"
                                      << "/*/%20//%20#%20<?php";
    QTest::newRow("tab") << "/a\tb"
                         << "/a\tb";
    // A % already in the link is left alone, so a typed %22 and an escaped quote are stored the
    // same way. For this reason the test compares the stored form and not the original link.
    QTest::newRow("escaped already") << "%22 x"
                                     << "%22%20x";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("umlauts") << "/Gr\u00F6\u00DFe \u00E4\u20AC"
                             << "/Gr\u00F6\u00DFe%20\u00E4\u20AC";
    // A character outside the BMP, held in QString as a surrogate pair, is kept whole and is not
    // escaped.
    QTest::newRow("surrogate pair") << "/\U0001F600"
                                    << "/\U0001F600";
}

void TestTableLine::roundTrip() {
    QFETCH(QString, link);
    QFETCH(QString, stored);
    // The code Ab3 is fixed, so each row varies only the link.
    const QString line = BuildTableLine(QStringLiteral("Ab3"), link);
    const std::optional<kurz::TableEntryLine> entry = ParseTableLine(line);
    QVERIFY(entry);
    QCOMPARE(entry->code, QStringLiteral("Ab3"));
    QCOMPARE(entry->link, stored);
    // The link read back has already been escaped and contains none of the escaped characters.
    // Escaping it again leaves it unchanged, so the rebuilt line is identical.
    QCOMPARE(BuildTableLine(entry->code, entry->link), line);
}

// What kurz understands completely as PHP reads it, line by line; Other for everything that PHP
// may read otherwise: a ?> in a line comment ends PHP mode, a block comment may span lines, #[
// opens an attribute, a key or value may be computed.
void TestTableLine::kindOfLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<TableLineKind>("kind");

    // The lambda only shortens QTest::newRow for the three columns.
    const auto row = [](const char* name, const QString& line, TableLineKind kind) {
        QTest::newRow(name) << line << kind;
    };
    // Blank means only spaces and tabs. A form feed or a no-break space makes the line Other.
    row("empty", "", TableLineKind::Blank);
    row("spaces and tabs", " \t ", TableLineKind::Blank);
    row("form feed", "\f", TableLineKind::Other);
    row("no-break space", "\u00A0", TableLineKind::Other);
    // OpeningTag is <?php alone, in any case, with blanks around it. Any text after it, a run-on
    // word or a short <? makes the line Other.
    row("opening tag", "<?php", TableLineKind::OpeningTag);
    row("opening tag in capitals, blanks", "  <?PHP \t", TableLineKind::OpeningTag);
    row("opening tag and code", "<?php $conf = [];", TableLineKind::Other);
    row("opening tag and comment", "<?php // Links", TableLineKind::Other);
    row("opening tag run on", "<?phpx", TableLineKind::Other);
    row("short opening tag", "<?", TableLineKind::Other);
    // ClosingTag is ?> alone with blanks around it.
    row("closing tag", " ?> ", TableLineKind::ClosingTag);
    row("closing tag and text", "?> x", TableLineKind::Other);
    // An Entry may end in a // or # comment. A block comment, a ?> in the comment, #[ or a
    // trailing closing tag make the line Other.
    row("as kurz writes an entry", "$conf['Ab3'] = \"/a%20b\";", TableLineKind::Entry);
    row("hand-written entry", "\t$conf [ \"A\" ]='/x' ;", TableLineKind::Entry);
    row("number key", "$conf[12] = '/x';", TableLineKind::Entry);
    row("closing tag inside the link", "$conf['a'] = \"/?>\";", TableLineKind::Entry);
    row("entry, // comment", "$conf['a'] = '/x'; // alt", TableLineKind::Entry);
    row("entry, # comment", "$conf['a'] = '/x'; # [alt]", TableLineKind::Entry);
    row("entry, closed block comment", "$conf['a'] = '/x'; /* alt */", TableLineKind::Other);
    row("entry, closing tag in the comment", "$conf['a'] = '/x'; // ?>", TableLineKind::Other);
    row("entry, closing tag in a # comment", "$conf['a'] = '/x'; # a?>b", TableLineKind::Other);
    row("entry, attribute", "$conf['a'] = '/x'; #[A]", TableLineKind::Other);
    row("entry, closing tag", "$conf['a'] = '/x'; ?>", TableLineKind::Other);
    // Keys other than a plain decimal number or a quoted string, such as hexadecimal, negative or
    // computed keys, make the line Other.
    row("hexadecimal key", "$conf[0x1] = '/x';", TableLineKind::Other);
    row("computed key", "$conf[true+1] = '/x';", TableLineKind::Other);
    row("negative key", "$conf[-1] = '/x';", TableLineKind::Other);
    row("computed value", "$conf['a'] = '/x' . $y;", TableLineKind::Other);
    row("value on the next line", "$conf['a'] =", TableLineKind::Other);
    // Creation is $conf set to an empty array(), in any case and with blanks, or to []. Filled
    // arrays, arrays left open across lines and other calls are Other.
    row("array()", "$conf = array();", TableLineKind::Creation);
    row("[]", "$conf=[];", TableLineKind::Creation);
    row("ARRAY ( ), comment", " $conf = ARRAY ( ) ; // neu", TableLineKind::Creation);
    row("array with entries", "$conf = array('a' => '/x');", TableLineKind::Other);
    row("array over lines", "$conf = array(", TableLineKind::Other);
    row("other function", "$conf = arrayx();", TableLineKind::Other);
    // Return is return $conf in any case, optionally followed by a comment. Returning any other
    // variable is Other.
    row("return", "return $conf;", TableLineKind::Return);
    row("RETURN, comment", "  RETURN $conf ; # Ende", TableLineKind::Return);
    row("return something else", "return $config;", TableLineKind::Other);
    row("// comment", "// Links", TableLineKind::Comment);
    row("# comment", "  # Links", TableLineKind::Comment);
    row("# comment with bracket later", "# [Links]", TableLineKind::Comment);
    row("block comment on one line", "/* Links */", TableLineKind::Comment);
    row("empty block comment", "/**/", TableLineKind::Comment);
    row("// comment with closing tag", "// Ende ?>", TableLineKind::Other);
    row("block comment with closing tag", "/* ?> */", TableLineKind::Other);
    row("block comment opened", "/* Links", TableLineKind::Other);
    row("block comment of a slash", "/*/", TableLineKind::Other);
    row("block comment closed twice", "/* a */ */", TableLineKind::Other);
    row("code after a block comment", "/* a */ $conf = [];", TableLineKind::Other);
    // #[ starts an attribute, not a # comment.
    row("attribute", "#[Links]", TableLineKind::Other);
    row("closing brace", "}", TableLineKind::Other);
    row("call", "ksort($conf);", TableLineKind::Other);
}

void TestTableLine::kindOfLine() {
    QFETCH(QString, line);
    QFETCH(TableLineKind, kind);
    QCOMPARE(kurz::ClassifyTableLine(line), kind);
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestTableLine)
#include "tst_tableline.moc"
