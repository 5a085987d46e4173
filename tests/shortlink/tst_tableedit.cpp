// Changing and deleting one entry of the link table, and the CSV export of the entries.
#include "LinkCsv.h"
#include "TableEdit.h"
#include "TableEntry.h"
#include "TableLine.h"
#include "TextLineList.h"

#include <QtTest>

using kurz::TextLineList;

namespace {

// A table as users have them: a mark, a comment, kurz's own lines, a hand-written line, the same
// code twice (PHP keeps the last) and lines after the entries.
const QByteArray Table = "\xEF\xBB\xBF<?php\r\n"
                         "// Links von Jürgen\r\n"
                         "$conf['a1'] = \"https://a.example.de/%C3%BC\";\r\n"
                         "  $conf[\"hand\"]  =  'https://hand.example.de/'; # von Hand\r\n"
                         "$conf['twice'] = \"https://alt.example.de/\";\r\n"
                         "$conf['b2'] = \"https://b.example.de/ä\";\r\n"
                         "$conf['twice'] = \"https://neu.example.de/\";\r\n"
                         "?>\r\n";

// Parses the bytes into a fresh line list, so each test starts from the same untouched table and
// one test's changes never reach another.
TextLineList load(const QByteArray& bytes) {
    TextLineList table;
    table.loadFromBytes(bytes);
    return table;
}

// Table with the line that starts with prefix replaced by replacement (nothing: removed).
QByteArray tableWith(const QByteArray& prefix, const QString& replacement) {
    // Splitting on '\n' leaves each line's '\r' in place, so a replacement gets '\r' appended to
    // keep the CR LF ending; join at the end puts the '\n' back.
    QList<QByteArray> lines = Table.split('\n');
    for (QByteArray& line : lines) {
        if (line.startsWith(prefix)) {
            // Only a null QString marks removal; an empty but non-null replacement would leave a
            // line holding just '\r'. Every line starting with the prefix is hit, so
            // "$conf['twice']" drops both assignments of that code.
            line = replacement.isNull() ? QByteArray("<gone>") : replacement.toUtf8() + '\r';
        }
    }
    // Removing the markers after the loop leaves no empty line where a removed one stood.
    lines.removeAll(QByteArray("<gone>"));
    return lines.join('\n');
}

} // namespace

// QtTest runs each private slot as a test function; a slot ending in _data fills the rows that the
// slot of the same name then reads with QFETCH, once per row.
class TestTableEdit : public QObject {
    Q_OBJECT

  private slots:
    void entriesAreTheLastAssignments();
    void entryLinkIsTheLastAssignment();
    void replaceChangesOnlyThatLine_data();
    void replaceChangesOnlyThatLine();
    void removeTakesEveryAssignmentOfTheCode();
    void changedEntryIsRefused_data();
    void changedEntryIsRefused();
    void replaceRefusesWhatANewEntryMayNotHold();
    void unreadableTableIsRefused();
    void csvQuoting_data();
    void csvQuoting();
};

// The expected order puts twice after b2 with its newer link: an entry appears once, at the place
// of its last assignment.
void TestTableEdit::entriesAreTheLastAssignments() {
    TextLineList table = load(Table);
    QStringList seen;
    for (const kurz::TableEntryLine& entry : kurz::TableEntries(table)) {
        seen.append(entry.code + QLatin1Char(' ') + entry.link);
    }
    QCOMPARE(seen, QStringList({"a1 https://a.example.de/%C3%BC", "hand https://hand.example.de/",
                                "b2 https://b.example.de/ä", "twice https://neu.example.de/"}));
    // A code whose last assignment kurz cannot read is not shown with an older link.
    table.insert(table.count() - 1, QStringLiteral("$conf['a1'] = $andere;"));
    QCOMPARE(kurz::TableEntries(table).front().code, QStringLiteral("hand"));
    QCOMPARE(kurz::EntryLink(table, QStringLiteral("a1")), std::nullopt);
}

void TestTableEdit::entryLinkIsTheLastAssignment() {
    const TextLineList table = load(Table);
    QCOMPARE(kurz::EntryLink(table, QStringLiteral("twice")),
             QStringLiteral("https://neu.example.de/"));
    QCOMPARE(kurz::EntryLink(table, QStringLiteral("hand")),
             QStringLiteral("https://hand.example.de/"));
    QCOMPARE(kurz::EntryLink(table, QStringLiteral("b2")),
             QStringLiteral("https://b.example.de/ä"));
    QCOMPARE(kurz::EntryLink(table, QStringLiteral("fehlt")), std::nullopt);
}

void TestTableEdit::replaceChangesOnlyThatLine_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("linePrefix");
    // The prefix picks the one line expected to change; for twice it includes the start of the
    // newer link, so only the later of the two assignments is rewritten and the earlier one stays.
    QTest::newRow("kurz's line") << "a1"
                                 << "https://a.example.de/%C3%BC" << QByteArray("$conf['a1']");
    QTest::newRow("hand-written line")
        << "hand"
        << "https://hand.example.de/" << QByteArray("  $conf[\"hand\"]");
    QTest::newRow("the later of two")
        << "twice"
        << "https://neu.example.de/" << QByteArray("$conf['twice'] = \"https://neu");
}

void TestTableEdit::replaceChangesOnlyThatLine() {
    QFETCH(QString, code);
    QFETCH(QString, shown);
    QFETCH(QByteArray, linePrefix);
    // The quote, the dollar sign and the blank must be escaped by BuildTableLine, so the test
    // checks the whole written line as well as that parsing it gives back the same link.
    const QString newLink = QStringLiteral("https://neu.example.de/\"Plan\" $1 Straße");
    TextLineList table = load(Table);
    // shown is the link the user last saw; ReplaceEntry also gets the downloaded bytes next to the
    // parsed table.
    kurz::ReplaceEntry(Table, table, code, shown, newLink);
    QCOMPARE(table.saveToBytes(), tableWith(linePrefix, kurz::BuildTableLine(code, newLink)));
    QCOMPARE(kurz::EntryLink(table, code),
             kurz::ParseTableLine(kurz::BuildTableLine(code, newLink))->link);
}

void TestTableEdit::removeTakesEveryAssignmentOfTheCode() {
    TextLineList table = load(Table);
    // Both twice lines go, not only the one that PHP reads.
    kurz::RemoveEntry(Table, table, QStringLiteral("twice"),
                      QStringLiteral("https://neu.example.de/"));
    QCOMPARE(table.saveToBytes(), tableWith("$conf['twice']", QString()));
    kurz::RemoveEntry(Table, table, QStringLiteral("hand"),
                      QStringLiteral("https://hand.example.de/"));
    // The second removal works on the table already changed by the first, so both removals are
    // applied to the expected bytes.
    QByteArray expected = tableWith("$conf['twice']", QString());
    expected.replace("  $conf[\"hand\"]  =  'https://hand.example.de/'; # von Hand\r\n", "");
    QCOMPARE(table.saveToBytes(), expected);
}

void TestTableEdit::changedEntryIsRefused_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("shown");
    // Refused: a shown link that differs from the current one, a code no longer present, and the
    // overridden earlier link of a code assigned twice.
    QTest::newRow("link changed") << "a1"
                                  << "https://a.example.de/alt";
    QTest::newRow("code deleted") << "weg"
                                  << "https://weg.example.de/";
    QTest::newRow("earlier of two") << "twice"
                                    << "https://alt.example.de/";
}

void TestTableEdit::changedEntryIsRefused() {
    QFETCH(QString, code);
    QFETCH(QString, shown);
    TextLineList table = load(Table);
    QVERIFY_THROWS_EXCEPTION(
        kurz::EntryChangedError,
        kurz::ReplaceEntry(Table, table, code, shown, QStringLiteral("https://x.de/")));
    QVERIFY_THROWS_EXCEPTION(kurz::EntryChangedError, kurz::RemoveEntry(Table, table, code, shown));
    // Neither refusal may leave a partial change behind.
    QCOMPARE(table.saveToBytes(), Table);
    // The call is known to throw from the check above; this block only compares the text shown to
    // the user.
    try {
        kurz::RemoveEntry(Table, table, code, shown);
    } catch (const kurz::EntryChangedError& changed) {
        QCOMPARE(changed.message(), QStringLiteral("Der Kurzlink „") + code +
                                        QStringLiteral("“ wurde inzwischen auf dem Server "
                                                       "geändert oder gelöscht. Die Liste wird "
                                                       "neu geladen."));
    }
}

void TestTableEdit::replaceRefusesWhatANewEntryMayNotHold() {
    TextLineList table = load(Table);
    // The line feed would split the PHP line; the expected text comes from CheckEntry, so
    // ReplaceEntry must refuse with exactly the same check and message.
    const QString broken = QStringLiteral("https://x.de/\nzwei");
    QString expected;
    try {
        kurz::CheckEntry(QStringLiteral("a1"), broken);
    } catch (const kurz::InvalidEntryError& refused) {
        expected = refused.message();
    }
    // Guards against both sides being empty, which would make the comparison below pass without
    // any refusal.
    QVERIFY(!expected.isEmpty());
    try {
        kurz::ReplaceEntry(Table, table, QStringLiteral("a1"),
                           QStringLiteral("https://a.example.de/%C3%BC"), broken);
        QFAIL("accepted");
    } catch (const kurz::InvalidEntryError& refused) {
        QCOMPARE(refused.message(), expected);
    }
    QCOMPARE(table.saveToBytes(), Table);
}

void TestTableEdit::unreadableTableIsRefused() {
    // The same table without its opening <?php line: PHP would print it, not run it.
    QByteArray bytes = Table;
    // The byte order mark is kept, so the table now starts with the mark followed directly by the
    // comment line.
    bytes.replace("<?php\r\n", "");
    TextLineList table = load(bytes);
    QVERIFY_THROWS_EXCEPTION(kurz::UnreadableTableError,
                             kurz::RemoveEntry(bytes, table, QStringLiteral("b2"),
                                               QStringLiteral("https://b.example.de/ä")));
    QVERIFY_THROWS_EXCEPTION(kurz::UnreadableTableError,
                             kurz::ReplaceEntry(bytes, table, QStringLiteral("b2"),
                                                QStringLiteral("https://b.example.de/ä"),
                                                QStringLiteral("https://c.example.de/")));
    // The parsed table must stay as loaded after both refusals.
    QCOMPARE(table.saveToBytes(), bytes);
}

void TestTableEdit::csvQuoting_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("plain") << "https://a.de/x" << QByteArray("https://a.de/x");
    // A comma or a quote makes the field quoted, and an inner quote is doubled; a semicolon or a
    // blank alone does not.
    QTest::newRow("comma") << "https://a.de/x,y" << QByteArray("\"https://a.de/x,y\"");
    QTest::newRow("quote") << "https://a.de/\"x\"" << QByteArray("\"https://a.de/\"\"x\"\"\"");
    QTest::newRow("semicolon and blank")
        << "https://a.de/a;b c" << QByteArray("https://a.de/a;b c");
    QTest::newRow("umlaut as UTF-8") << "https://a.de/ä" << QByteArray("https://a.de/\xC3\xA4");
    // A line break inside a field is also quoted, keeping the CR LF inside the quotes.
    QTest::newRow("line break") << "a\r\nb" << QByteArray("\"a\r\nb\"");
}

void TestTableEdit::csvQuoting() {
    QFETCH(QString, link);
    QFETCH(QByteArray, field);
    // One entry with code x1; the expected text is the header row, then the row whose third column
    // is the base address followed by the code, each row ending in CR LF.
    const std::vector<kurz::TableEntryLine> entries = {{QStringLiteral("x1"), link}};
    QCOMPARE(kurz::LinksCsv(entries, QStringLiteral("https://k.de/")),
             QByteArray("Code,Link,Kurzlink\r\nx1,") + field + ",https://k.de/x1\r\n");
}

QTEST_MAIN(TestTableEdit)
#include "tst_tableedit.moc"
