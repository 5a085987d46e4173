// The keep step of every change of the remote table: what the change did, in words, and the
// downloaded table kept before it goes up; a table that cannot be kept stops the change.
#include "HistoryKeeper.h"
#include "HistorySite.h"
#include "TableEdit.h"
#include "TableEntry.h"

#include <QTest>

using namespace kurz;
using kurz::test::HistorySite;

// Registers TableChangeKind with Qt's meta-type system so it can be a QTest data column in
// describes_data() and be read back with QFETCH in describes().
Q_DECLARE_METATYPE(kurz::TableChangeKind)

namespace {

// Builds table bytes from lines through TextLineList, so the expected tables carry the same
// encoding and line ends as any table saved with saveToBytes.
QByteArray tableOf(const QStringList& lines) {
    TextLineList table;
    for (const QString& line : lines) {
        table.append(line);
    }
    return table.saveToBytes();
}

// The starting table: 'a' sits at index 2 and 'Ab3' at index 3, with "return $conf;" at 4, so
// inserting at 4 adds an entry after the last one and removing 3 drops 'Ab3'.
const QStringList Start = {"<?php",
                           "$conf = array();",
                           "$conf['a'] = \"/a\";",
                           "$conf['Ab3'] = \"/alt\";",
                           "return $conf;",
                           "?>"};

// Turns bytes back into lines, so the checks below compare tables by their lines rather than their
// exact bytes.
QStringList linesOf(const QByteArray& bytes) {
    TextLineList table;
    table.loadFromBytes(bytes);
    return table.lines();
}

// Takes the list by value, so Start stays untouched and calls can be nested; with(with(Start, 4,
// x), 4, y) leaves y before x.
QStringList with(QStringList lines, qsizetype at, const QString& line) {
    lines.insert(at, line);
    return lines;
}
// Returns a copy without the line at index at; without(Start, 3) drops the 'Ab3' entry.
QStringList without(QStringList lines, qsizetype at) {
    lines.removeAt(at);
    return lines;
}

} // namespace

class TstHistoryKeeper : public QObject {
    Q_OBJECT

  private slots:
    void describes_data();
    void describes();
    void keptBeforeEachChange_data();
    void keptBeforeEachChange();
    void notKeptNotUploaded();
};

// Only a change of exactly one entry names a code, and only an added or retargeted entry names a
// link; every other change is expected as Other with both fields empty.
void TstHistoryKeeper::describes_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<TableChangeKind>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("link");

    // The expected link keeps "%20" as written, so the description must not decode the target.
    const QString added = QStringLiteral("$conf['neu'] = \"https://example.org/a%20b\";");
    QTest::newRow("new link") << tableOf(Start) << tableOf(with(Start, 4, added))
                              << TableChangeKind::Added << "neu"
                              << "https://example.org/a%20b";
    // The hand-written line with double-quoted key and single-quoted target is at index 3 in both
    // tables, and the new entry goes at 5, after it; the change must still read as one addition of
    // 'neu'.
    QTest::newRow("new link, hand-written lines around")
        << tableOf(with(Start, 3, "$conf[\"x\"]='/x'; // von Hand"))
        << tableOf(with(with(Start, 3, "$conf[\"x\"]='/x'; // von Hand"), 5, added))
        << TableChangeKind::Added << "neu"
        << "https://example.org/a%20b";
    // Only the target of Ab3 moves from /alt to /neu; the record carries the new target.
    QStringList retargeted = Start;
    retargeted[3] = QStringLiteral("$conf['Ab3'] = \"/neu\";");
    QTest::newRow("target changed")
        << tableOf(Start) << tableOf(retargeted) << TableChangeKind::Retargeted << "Ab3"
        << "/neu";
    QTest::newRow("deleted") << tableOf(Start) << tableOf(without(Start, 3))
                             << TableChangeKind::Removed << "Ab3" << QString();
    // Before, Ab3 is assigned twice: /uralt above 'b' and 'a', /alt below them. After, both
    // assignments are gone while 'b' and 'a' stay, and this still counts as one removal of Ab3.
    QTest::newRow("deleted with an older assignment, entries between")
        << tableOf(with(with(Start, 2, "$conf['Ab3'] = \"/uralt\";"), 3, "$conf['b'] = \"/b\";"))
        << tableOf(with(without(Start, 3), 2, "$conf['b'] = \"/b\";")) << TableChangeKind::Removed
        << "Ab3" << QString();
    // Two entries added in one change ('z' lands before 'neu') have no single description, so the
    // kind is Other.
    QTest::newRow("two new links")
        << tableOf(Start) << tableOf(with(with(Start, 4, added), 4, "$conf['z'] = \"/z\";"))
        << TableChangeKind::Other << QString() << QString();
    QTest::newRow("a comment only") << tableOf(Start) << tableOf(with(Start, 2, "// Verein"))
                                    << TableChangeKind::Other << QString() << QString();
    // The before bytes are written by hand with plain \n, the after bytes by saveToBytes; whatever
    // byte difference that makes, no entry changes.
    QTest::newRow("line ends only")
        << QByteArray("<?php\n$conf['a'] = \"/a\";\n") << tableOf({"<?php", "$conf['a'] = \"/a\";"})
        << TableChangeKind::Other << QString() << QString();
    // A second "$conf = array();" before the return empties the table as PHP runs it; this must
    // come out as Other, not as the removal of both entries.
    QTest::newRow("table emptied by $conf = array();")
        << tableOf(Start) << tableOf(with(Start, 4, "$conf = array();")) << TableChangeKind::Other
        << QString() << QString();
    // In double quotes PHP would expand "$x", so the new entry cannot be read and the change is
    // Other rather than Added.
    QTest::newRow("link kurz cannot read")
        << tableOf(Start) << tableOf(with(Start, 4, "$conf['p'] = \"/$x\";"))
        << TableChangeKind::Other << QString() << QString();
}

void TstHistoryKeeper::describes() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(TableChangeKind, kind);
    QFETCH(QString, code);
    QFETCH(QString, link);

    const TableChangeRecord change = DescribeTableChange(before, after);
    QCOMPARE(change.kind, kind);
    QCOMPARE(change.code, code);
    QCOMPARE(change.link, link);
}

// Runs keptBeforeEachChange once in memory and once against the real FTP server.
void TstHistoryKeeper::keptBeforeEachChange_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow(HistorySite::InMemory) << HistorySite::InMemory;
    QTest::newRow(HistorySite::RealFtp) << HistorySite::RealFtp;
}

// A new link, "Ziel ändern" and "Löschen": each keeps the table as it was on the server right
// before, with the change in words.
void TstHistoryKeeper::keptBeforeEachChange() {
    QFETCH(QString, where);
    HistorySite site(where);
    // The site must be ready before the table is set; if it is not, this row stops here.
    QVERIFY(site.ready());
    site.setTable(tableOf(Start));

    // The server table read right before each change, to compare with what the history kept for
    // it.
    QList<QByteArray> tables;
    // Reads the table first and only then runs the edit through site.change, where the keep step
    // happens; reading afterwards would capture the changed table instead.
    const auto kept = [&](const std::function<void(const QByteArray&, TextLineList&)>& edit) {
        tables.append(site.table());
        site.change(edit);
    };
    // Three edits in order: add 'neu', retarget Ab3 from /alt to /neu, remove 'a'.
    kept([](const QByteArray& bytes, TextLineList& table) {
        AddEntry(bytes, table, QStringLiteral("neu"), QStringLiteral("https://example.org/"));
    });
    kept([](const QByteArray& bytes, TextLineList& table) {
        ReplaceEntry(bytes, table, QStringLiteral("Ab3"), QStringLiteral("/alt"),
                     QStringLiteral("/neu"));
    });
    kept([](const QByteArray& bytes, TextLineList& table) {
        RemoveEntry(bytes, table, QStringLiteral("a"), QStringLiteral("/a"));
    });

    // One version per change in edit order, so versions[i] belongs to tables[i] and to the i-th
    // edit.
    const std::vector<HistoryVersion> versions = site.history.versions();
    QCOMPARE(versions.size(), 3u);
    QStringList described;
    for (std::size_t i = 0; i < versions.size(); ++i) {
        described.append(DescribeChange(versions[i].change));
        // Over FTP the table travels as text (TYPE A): the line ends are the server's.
        QCOMPARE(linesOf(site.history.tableOf(versions[i])), linesOf(tables[qsizetype(i)]));
        // The expected times step by one minute per change, in UTC.
        QCOMPARE(versions[i].time, QDateTime(QDate(2026, 12, 16), QTime(15, 1 + int(i)), Qt::UTC));
    }
    QCOMPARE(described, QStringList({"Neuer Link neu", "Ziel von Ab3 geändert", "a gelöscht"}));
}

// The history cannot be written (its folder's place is taken by a file): the change stops with
// the reason, and the table, the lock and the connection are as before.
void TstHistoryKeeper::notKeptNotUploaded() {
    // The in-memory site only; this test has no data rows.
    HistorySite site(HistorySite::InMemory);
    site.setTable(tableOf(Start));
    // An empty file created at the history folder's path beside kurz.ini takes the folder's place,
    // so the history cannot be written.
    QFile blocker(HistoryFolderBeside(site.folder.filePath(QStringLiteral("kurz.ini"))));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // site.change must throw HistoryError; reaching QFAIL means the edit went through without the
    // table being kept.
    try {
        site.change([](const QByteArray& bytes, TextLineList& table) {
            AddEntry(bytes, table, QStringLiteral("neu"), QStringLiteral("/neu"));
        });
        QFAIL("changed the table without keeping it");
    } catch (const HistoryError& error) {
        // Only the start and the end of the message are fixed; the text between them is not
        // checked.
        QVERIFY2(error.message().startsWith(
                     QStringLiteral("Der Verlauf der Linktabelle kann nicht gespeichert werden.")),
                 qPrintable(error.message()));
        QVERIFY2(error.message().endsWith(
                     QStringLiteral("Damit nichts verloren geht, wurde nichts hochgeladen.")),
                 qPrintable(error.message()));
    }
    // After the refusal the table bytes are unchanged, no replace was made, no folder was created
    // on the web side and the connection is closed.
    QCOMPARE(site.table(), tableOf(Start));
    QCOMPARE(site.web.replaces, 0);
    QVERIFY(site.web.folders.isEmpty());
    QVERIFY(!site.web.connected);
}

QTEST_GUILESS_MAIN(TstHistoryKeeper)
#include "tst_historykeeper.moc"
