#include "KurzError.h"
#include "TableEntry.h"
#include "TextLineList.h"

#include <QTest>

namespace {

kurz::TextLineList listOf(const QStringList& lines) {
    kurz::TextLineList list;
    for (const QString& line : lines) {
        list.append(line);
    }
    return list;
}

const QString Ab3Line = QStringLiteral("$conf['Ab3'] = \"/a%20b%27c%22d%5Ce%24f\";");

} // namespace

class TestTableEntry : public QObject {
    Q_OBJECT

  private slots:
    void buildTableLine_data();
    void buildTableLine();
    void insertEntry_data();
    void insertEntry();
    void insertIntoEmptyList();
    void savedTable_data();
    void savedTable();
    void checkEntryRefuses_data();
    void checkEntryRefuses();
    void checkEntryAllows_data();
    void checkEntryAllows();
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

    QTest::newRow("three-line table")
        << QStringList{"<?php", "$conf['x1'] = \"/a\";", "?>"}
        << QStringList{"<?php", "$conf['x1'] = \"/a\";", Ab3Line, "?>"};
    QTest::newRow("one-line list") << QStringList{"?>"} << QStringList{Ab3Line, "?>"};
    QTest::newRow("same code again is one more line")
        << QStringList{"<?php", Ab3Line, "?>"} << QStringList{"<?php", Ab3Line, Ab3Line, "?>"};
}

void TestTableEntry::insertEntry() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    kurz::TextLineList lines = listOf(before);
    kurz::InsertEntry(lines, Ab3Line);
    QCOMPARE(lines.lines(), after);
}

void TestTableEntry::insertIntoEmptyList() {
    kurz::TextLineList lines;
    try {
        kurz::InsertEntry(lines, Ab3Line);
        QFAIL("no index error");
    } catch (const kurz::IndexError& e) {
        QCOMPARE(e.message(), QStringLiteral("Listenindex außerhalb des gültigen Bereichs (-1)"));
    }
    QVERIFY(lines.isEmpty());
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
    QTest::newRow("lone LF, lone CR, no last break")
        << QByteArray("<?php\n$conf['x1'] = \"/a\";\r?>") << "/a"
        << QByteArray("<?php\r\n$conf['x1'] = \"/a\";\r\n$conf['Ab3'] = \"/a\";\r\n?>\r\n");
    QTest::newRow("UTF-8 with mark keeps every character")
        << QByteArray("\xEF\xBB\xBF<?php\r\n?>\r\n") << "/ä中"
        << QByteArray("\xEF\xBB\xBF<?php\r\n$conf['Ab3'] = \"/\xC3\xA4\xE4\xB8\xAD\";\r\n?>\r\n");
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

void TestTableEntry::checkEntryRefuses_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("message");

    const QString goodLink = QStringLiteral("https://example.org/a b");
    auto inCode = [](const QString& name) {
        return QStringLiteral("Der Kurzlink darf das Zeichen %1 nicht enthalten.").arg(name);
    };
    auto inLink = [](const QString& name) {
        return QStringLiteral("Der Link darf das Zeichen %1 nicht enthalten.").arg(name);
    };

    QTest::newRow("code: single quote") << "a'b" << goodLink << inCode("„'“");
    QTest::newRow("code: backslash") << "a\\" << goodLink << inCode("„\\“");
    QTest::newRow("code: line feed") << "a\n" << goodLink << inCode("Zeilenumbruch (U+000A)");
    QTest::newRow("code: carriage return") << "\ra" << goodLink << inCode("Wagenrücklauf (U+000D)");
    QTest::newRow("code: tab") << "a\tb" << goodLink << inCode("Tabulator (U+0009)");
    QTest::newRow("code: bell") << "a\ab" << goodLink << inCode("Steuerzeichen U+0007");
    QTest::newRow("code: NUL") << QString(QChar(0)) << goodLink << inCode("Steuerzeichen U+0000");
    QTest::newRow("code: DEL") << "a\x7F" << goodLink << inCode("Steuerzeichen U+007F");
    QTest::newRow("code: C1 control")
        << QString(QChar(0x9F)) << goodLink << inCode("Steuerzeichen U+009F");
    QTest::newRow("code: next line")
        << QString(QChar(0x85)) << goodLink << inCode("Zeilenumbruch (U+0085)");
    QTest::newRow("code: line separator")
        << "a\u2028" << goodLink << inCode("Zeilentrenner (U+2028)");
    QTest::newRow("code: paragraph separator")
        << "a\u2029" << goodLink << inCode("Absatztrenner (U+2029)");
    QTest::newRow("code: lone high surrogate")
        << QString(QChar(0xD83D)) + "a" << goodLink << inCode("einzelnes Surrogat U+D83D");
    QTest::newRow("code: lone low surrogate")
        << "a" + QString(QChar(0xDE00)) << goodLink << inCode("einzelnes Surrogat U+DE00");
    QTest::newRow("code: first fault is named") << "a\\'" << goodLink << inCode("„\\“");
    QTest::newRow("link: line feed") << "Ab3"
                                     << "/a\n?>" << inLink("Zeilenumbruch (U+000A)");
    QTest::newRow("link: carriage return") << "Ab3"
                                           << "/a\r" << inLink("Wagenrücklauf (U+000D)");
    QTest::newRow("link: form feed") << "Ab3"
                                     << "/a\f" << inLink("Seitenvorschub (U+000C)");
    QTest::newRow("link: escape") << "Ab3"
                                  << "/a\x1B" << inLink("Steuerzeichen U+001B");
    QTest::newRow("link: DEL") << "Ab3"
                               << "/a\x7F" << inLink("Steuerzeichen U+007F");
    QTest::newRow("link: line separator") << "Ab3"
                                          << "/a\u2028" << inLink("Zeilentrenner (U+2028)");
    QTest::newRow("link: lone surrogate")
        << "Ab3"
        << "/" + QString(QChar(0xDBFF)) << inLink("einzelnes Surrogat U+DBFF");
    QTest::newRow("code: full-width apostrophe") << "a\uFF07" << goodLink << inCode("„\uFF07“");
    QTest::newRow("code: small reverse solidus") << "a\uFE68" << goodLink << inCode("„\uFE68“");
    QTest::newRow("link: full-width quotation mark") << "Ab3"
                                                     << "/a\uFF02" << inLink("„\uFF02“");
    QTest::newRow("link: full-width reverse solidus") << "Ab3"
                                                      << "/a\uFF3C" << inLink("„\uFF3C“");
    QTest::newRow("link: small dollar sign") << "Ab3"
                                             << "/a\uFE69" << inLink("„\uFE69“");
    QTest::newRow("link: full-width dollar sign") << "Ab3"
                                                  << "/a\uFF04{x}" << inLink("„\uFF04“");
    QTest::newRow("code checked before link") << "'"
                                              << "\n"
                                              << inCode("„'“");
}

void TestTableEntry::checkEntryRefuses() {
    QFETCH(QString, code);
    QFETCH(QString, link);
    QFETCH(QString, message);
    try {
        kurz::CheckEntry(code, link);
        QFAIL("entry not refused");
    } catch (const kurz::InvalidEntryError& e) {
        QCOMPARE(e.message(), message);
    }
}

void TestTableEntry::checkEntryAllows_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("link");

    QTest::newRow("made code") << "2MGwE"
                               << "https://example.org/x?a=1&b=2";
    QTest::newRow("empty code and link") << ""
                                         << "";
    QTest::newRow("tab in link") << "Ab3"
                                 << "/a\tb";
    QTest::newRow("characters the line escapes") << "Ab3"
                                                 << "/a b'c\"d\\e$f";
    QTest::newRow("umlauts") << "Grüße"
                             << "/straße/äöü";
    QTest::newRow("escape text in code and link") << "%22"
                                                  << "%22";
    QTest::newRow("surrogate pair") << "a\U0001F600"
                                    << "/\U0001F600";
    QTest::newRow("blank and dollar in code") << "a b$"
                                              << "/";
    QTest::newRow("full-width apostrophe in link, full-width quote in code") << "a\uFF02"
                                                                             << "/a\uFF07";
}

void TestTableEntry::checkEntryAllows() {
    QFETCH(QString, code);
    QFETCH(QString, link);
    try {
        kurz::CheckEntry(code, link);
    } catch (const kurz::InvalidEntryError& e) {
        QFAIL(qPrintable(e.message()));
    }
}

void TestTableEntry::findEntry_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("found");

    const QStringList table{"<?php", "$conf['x1'] = \"/a\";", "  \t$conf['Ab3'] = \"/b\";", "?>"};
    QTest::newRow("at line start") << table << "x1" << true;
    QTest::newRow("after spaces and tabs") << table << "Ab3" << true;
    QTest::newRow("prefix of another code") << table << "Ab" << false;
    QTest::newRow("another code has it as prefix")
        << QStringList{"$conf['x10'] = \"/a\";"} << "x1" << false;
    QTest::newRow("case matters") << table << "ab3" << false;
    QTest::newRow("commented out") << QStringList{"// $conf['x1'] = \"/a\";"} << "x1" << false;
    QTest::newRow("other array") << QStringList{"$config['x1'] = \"/a\";"} << "x1" << false;
    QTest::newRow("inside another line") << QStringList{"echo $conf['x1'];"} << "x1" << false;
    QTest::newRow("empty code") << QStringList{"$conf[''] = \"/\";"} << "" << true;
    QTest::newRow("empty code, no such line") << table << "" << false;
    QTest::newRow("empty table") << QStringList{} << "x1" << false;
    QTest::newRow("hand-written: double quotes")
        << QStringList{"$conf[\"ABC\"] = \"/x\";"} << "ABC" << true;
    QTest::newRow("hand-written: blanks in the brackets")
        << QStringList{"$conf[ 'ABC' ] = \"/x\";"} << "ABC" << true;
    QTest::newRow("hand-written: blanks around =")
        << QStringList{"$conf['ABC']   =\t'/x';"} << "ABC" << true;
    QTest::newRow("hand-written: value kurz does not read")
        << QStringList{"$conf['ABC'] = $x . \"/y\";"} << "ABC" << true;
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
