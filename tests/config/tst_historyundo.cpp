// "Rückgängig": the last change is undone by applying its inverse through the usual locked
// change, and only while its code is as that change left it; someone else's later changes stay.
#include "HistorySite.h"
#include "HistoryTexts.h"
#include "HistoryUndo.h"
#include "TableEdit.h"

#include <QTest>

using namespace kurz;
using kurz::test::HistorySite;

namespace {

// Every row works on the entry Ab3: Old and New are its line with targets /alt and /neu, Other an
// unrelated entry; the three tables hold 'a' without Ab3, with Ab3 at /alt, and with Ab3 at /neu.
const QString Code = QStringLiteral("Ab3");
const QString Old = QStringLiteral("$conf['Ab3'] = \"/alt\";");
const QString New = QStringLiteral("$conf['Ab3'] = \"/neu\";");
const QString Other = QStringLiteral("$conf['b'] = \"/b\";");
const QStringList Without = {"<?php", "$conf['a'] = \"/a\";", "?>"};
const QStringList WithOld = {"<?php", "$conf['a'] = \"/a\";", Old, "?>"};
const QStringList WithNew = {"<?php", "$conf['a'] = \"/a\";", New, "?>"};

// Maps a change name to its edit: "add" adds Ab3 with /neu, "retarget" moves it from /alt to /neu,
// and any other name removes Ab3 at /alt (the rows use "remove").
std::function<void(const QByteArray&, TextLineList&)> edit(const QString& change) {
    return [change](const QByteArray& bytes, TextLineList& table) {
        if (change == "add") {
            AddEntry(bytes, table, Code, QStringLiteral("/neu"));
        } else if (change == "retarget") {
            ReplaceEntry(bytes, table, Code, QStringLiteral("/alt"), QStringLiteral("/neu"));
        } else {
            RemoveEntry(bytes, table, Code, QStringLiteral("/alt"));
        }
    };
}

// Fills the code into a refusal pattern from historytext, so the expected text is built from the
// same pattern as the refusal message.
QString text(const char16_t* pattern) {
    return QString::fromUtf16(pattern).arg(Code);
}

} // namespace

class TstHistoryUndo : public QObject {
    Q_OBJECT

  private slots:
    void undo_data();
    void undo();
    void notUndoable();
};

// Each row makes one change from start, optionally overwrites the table as someone else would, and
// then expects either the undone table or the refusal text; undoDescribed is how the undo's own
// record reads, the inverse of the change.
void TstHistoryUndo::undo_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("start");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("meanwhile"); // someone else's table; empty: none
    QTest::addColumn<QStringList>("undone");    // empty: refused
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("undoDescribed");

    const char* memory = HistorySite::InMemory;
    const QStringList none;
    QTest::newRow("new link") << memory << Without << "add" << none << Without << QString()
                              << "Ab3 gelöscht";
    QTest::newRow("target changed") << memory << WithOld << "retarget" << none << WithOld
                                    << QString() << "Ziel von Ab3 geändert";
    QTest::newRow("deleted") << memory << WithOld << "remove" << none << WithOld << QString()
                             << "Neuer Link Ab3";
    QTest::newRow("deleted, on a real FTP server")
        << HistorySite::RealFtp << WithOld << "remove" << none << WithOld << QString()
        << "Neuer Link Ab3";
    // 'b' added by someone else since stays; only Ab3 is taken out again.
    QTest::newRow("new link, another link added since")
        << memory << Without << "add"
        << QStringList{"<?php", "$conf['a'] = \"/a\";", New, Other, "?>"}
        << QStringList{"<?php", "$conf['a'] = \"/a\";", Other, "?>"} << QString() << "Ab3 gelöscht";
    // 'a' was deleted since; the undo puts Ab3 back into a table that holds only the PHP frame.
    QTest::newRow("deleted, other link deleted since")
        << memory << WithOld << "remove" << QStringList{"<?php", "?>"}
        << QStringList{"<?php", Old, "?>"} << QString() << "Neuer Link Ab3";
    // From here on Ab3 no longer is as the change left it (other target, or gone), so the undo is
    // refused with UndoEntryChanged.
    QTest::newRow("new link, its target changed since")
        << memory << Without << "add" << WithOld << none << text(historytext::UndoEntryChanged)
        << QString();
    QTest::newRow("new link, deleted since") << memory << Without << "add" << Without << none
                                             << text(historytext::UndoEntryChanged) << QString();
    QTest::newRow("target changed, changed again since")
        << memory << WithOld << "retarget"
        << QStringList{"<?php", "$conf['a'] = \"/a\";", "$conf['Ab3'] = \"/dritt\";", "?>"} << none
        << text(historytext::UndoEntryChanged) << QString();
    QTest::newRow("target changed, deleted since")
        << memory << WithOld << "retarget" << Without << none << text(historytext::UndoEntryChanged)
        << QString();
    // The deleted code has been given out again since, so bringing it back is refused with
    // UndoCodeTaken.
    QTest::newRow("deleted, code given again since")
        << memory << WithOld << "remove" << WithNew << none << text(historytext::UndoCodeTaken)
        << QString();
    QTest::newRow("deleted, code given again since, on a real FTP server")
        << HistorySite::RealFtp << WithOld << "remove" << WithNew << none
        << text(historytext::UndoCodeTaken) << QString();
}

void TstHistoryUndo::undo() {
    QFETCH(QString, where);
    QFETCH(QStringList, start);
    QFETCH(QString, change);
    QFETCH(QStringList, meanwhile);
    QFETCH(QStringList, undone);
    QFETCH(QString, refusal);
    QFETCH(QString, undoDescribed);

    HistorySite site(where);
    QVERIFY(site.ready());
    site.setLines(start);
    site.change(edit(change));
    // The other party's table is written with setLines, not through change, so the history still
    // holds one version, which the refusal branch checks.
    if (!meanwhile.isEmpty()) {
        site.setLines(meanwhile);
    }
    // The table the undo starts from; a refusal must leave exactly this.
    const QStringList before = site.lines();

    const std::optional<HistoryVersion> last = LastChange(site.history);
    QVERIFY(last);
    try {
        // UndoEdit builds the inverse edit from the kept version and site.change runs it like any
        // other change; a refusal lands in the catch, which checks that nothing changed and no
        // version was added, then ends the row.
        site.change(UndoEdit(site.history, *last));
        QVERIFY2(refusal.isEmpty(), "undid what someone changed since");
    } catch (const UndoRefusedError& error) {
        QCOMPARE(error.message(), refusal);
        QCOMPARE(site.lines(), before);
        QCOMPARE(site.history.versions().size(), 1u);
        return;
    }
    QCOMPARE(site.lines(), undone);
    // The undo is a change like any other: kept, and undone in turn.
    QCOMPARE(site.history.versions().size(), 2u);
    QCOMPARE(DescribeChange(LastChange(site.history)->change), undoDescribed);
    // (A link added back goes where new links go: before the closing ?>.)
    site.change(UndoEdit(site.history, *LastChange(site.history)));
    // Both are sorted, so the tables are compared by content regardless of where the re-added link
    // was placed.
    QStringList again = site.lines();
    QStringList expected = before;
    again.sort();
    expected.sort();
    QCOMPARE(again, expected);
}

// A change of more than one entry has no single inverse: refused before anything is sent.
void TstHistoryUndo::notUndoable() {
    HistorySite site(HistorySite::InMemory);
    site.setLines(Without);
    // One edit inserts two entries directly into the table, so the recorded kind is Other.
    site.change([](const QByteArray&, TextLineList& table) {
        table.insert(2, Old);
        table.insert(2, Other);
    });
    const HistoryVersion last = *LastChange(site.history);
    QCOMPARE(last.change.kind, TableChangeKind::Other);
    // UndoEdit throws on its own, so site.change is never reached and nothing is sent.
    QVERIFY_THROWS_EXCEPTION(UndoRefusedError, UndoEdit(site.history, last));
    // A TableHistory named "leer" beside the same kurz.ini yields no last change; the version kept
    // above does not show up under that name.
    QVERIFY(!LastChange(TableHistory(site.folder.filePath("kurz.ini"), QStringLiteral("leer"))));
}

QTEST_GUILESS_MAIN(TstHistoryUndo)
#include "tst_historyundo.moc"
