// Takes pictures of the link list (with a search typed and an entry selected), of its deleted
// links and of the QR code dialog, for a look at their layout. Usage: kurz_links_screenshot
// OUTPUT_FOLDER. The list shows a sample table held in memory, with a sample history in a
// temporary folder; nothing is sent anywhere.
#include "DeletedLinksDialog.h"
#include "LinkListDialog.h"
#include "LinkListModel.h"
#include "QrDialog.h"
#include "QtClipboard.h"
#include "QtDialogs.h"
#include "ShortCode.h"
#include "TableEntry.h"
#include "WidgetPicture.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

// Base address of the short links: the list dialog gets it for its entries, and the QR dialog gets
// it with one code appended.
const QString Base = QStringLiteral("https://k.example.de/");

// A sample table of links published over some weeks.
class SampleTable : public kurz::LinkTable {
  public:
    // The table text is built anew on each call, so the history below and every table the dialog
    // opens get identical bytes; the progress callback is told once that all bytes have arrived.
    QByteArray download(const std::function<void(qint64, qint64)>& progress) override {
        // The loop takes these six targets in turn, so each one recurs among the 40 lines, and the
        // appended "#i" keeps every target distinct.
        const QStringList targets = {
            "https://www.example.de/sommerfest/anmeldung",
            "https://www.example.de/downloads/Plan A.pdf",
            "https://verein.example.org/termine?jahr=2025",
            "https://www.example.de/grüße/aus/köln",
            "https://shop.example.com/produkt/4711?farbe=blau",
            "https://www.example.de/presse/mitteilung-12",
        };
        QString text = QStringLiteral("<?php\r\n// Links des Vereins\r\n");
        // Each code is a number written in base 60 that grows by 86400 plus 13 per line, so codes
        // rise from line to line; for example, i = 2 adds 172826 to the starting number.
        for (int i = 0; i < 40; ++i) {
            const QString code = kurz::IntToBase(30732974 + 86400LL * i + 13 * i, 60);
            text += kurz::BuildTableLine(code, targets[i % targets.size()] +
                                                   QStringLiteral("#%1").arg(i)) +
                    QStringLiteral("\r\n");
        }
        // The closing marker is the place where SampleHistory later inserts the deleted lines.
        text += QStringLiteral("?>\r\n");
        // Three prefix bytes go before the UTF-8 text, and the progress is reported with the full
        // byte count.
        const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        progress(bytes.size(), bytes.size());
        return bytes;
    }
    // Changes do nothing, because the pictures only show the list.
    void change(const std::function<void(const QByteArray&, kurz::TextLineList&)>&) override {}
};

// A history of the sample table in which three links were deleted, one after the other.
kurz::TableHistory SampleHistory(const QString& folder, const QByteArray& table) {
    // The history file goes into the given temporary folder, so no history of the user is touched.
    const kurz::TableHistory history(QDir(folder).filePath(QStringLiteral("kurz.ini")),
                                     QStringLiteral("beispiel"));
    struct Deleted {
        const char* code;
        const char* link;
        int day;
    };
    // Three links are deleted on days 3, 9 and 12, in this order.
    const Deleted deleted[] = {
        {"2Lqd8", "https://www.example.de/sommerfest/helferliste%202025.pdf", 3},
        {"2MA0w", "https://verein.example.org/termine?jahr=2024", 9},
        {"kasse", "https://www.example.de/kassenbericht/m%C3%A4rz", 12},
    };
    // First each deleted line is put back before "?>", so kept becomes the table as it stood
    // before any deletion.
    QByteArray kept = table;
    for (const Deleted& link : deleted) {
        kept.replace("?>", kurz::BuildTableLine(QString::fromLatin1(link.code),
                                                QString::fromLatin1(link.link))
                                   .toUtf8() +
                               "\r\n?>");
    }
    // Each removal is then recorded against the table that still holds the line, and the line is
    // dropped with its line break afterwards, so each recorded state has one line fewer than the
    // state before it.
    for (const Deleted& link : deleted) {
        history.keep(kept, {kurz::TableChangeKind::Removed, QString::fromLatin1(link.code), {}},
                     QDateTime(QDate(2026, 11, link.day), QTime(18, 42), Qt::UTC));
        QByteArray line =
            kurz::BuildTableLine(QString::fromLatin1(link.code), QString::fromLatin1(link.link))
                .toUtf8() +
            "\r\n";
        kept.replace(line, "");
    }
    return history;
}

} // namespace

// Exits with 2 on wrong usage, with 1 if the temporary folder or a window fails, and otherwise
// with 0 only when all four pictures were saved.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kurz_links_screenshot OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Creates the output folder and any missing parents; if saving there fails, a FAILED line is
    // printed later.
    QDir().mkpath(folder);
    kurz::QtDialogs dialogs;
    kurz::QtClipboard clipboard;

    QTemporaryDir historyFolder;
    if (!historyFolder.isValid()) {
        return 1;
    }
    // The history is built from the same bytes the dialog downloads, so the deleted links belong
    // to the listed table.
    const kurz::TableHistory history =
        SampleHistory(historyFolder.path(), SampleTable().download([](qint64, qint64) {}));
    // For each load or change the factory returns a fresh SampleTable.
    kurz::LinkListDialog list({dialogs, clipboard, Base,
                               [] { return std::make_unique<SampleTable>(); }, nullptr, history});
    // The spy is connected before any event loop runs, so the idle signal of the load that the
    // constructor started cannot pass unseen.
    QSignalSpy idle(&list, &kurz::LinkListDialog::idle);
    list.show();
    // Waits up to 10 s only while that load still runs; if isBusy is false, loadFinished has
    // already run.
    if (!QTest::qWaitForWindowExposed(&list) || (list.isBusy() && !idle.wait(10000))) {
        return 1;
    }
    bool ok = kurz::SaveWidgetPicture(&list, folder, QStringLiteral("linklist"));
    // Typing the search text filters the list through the dialog's textChanged handler.
    list.findChild<QLineEdit*>(QStringLiteral("edSuche"))->setText(QStringLiteral("grüße"));
    // Selects the code of the model's last row; if the filter hides that row, selectCode finds
    // nothing and leaves the selection as it is.
    list.selectCode(list.model().entry(list.model().rowCount() - 1).code);
    // 50 ms of event loop let the view repaint before the grab.
    QTest::qWait(50);
    // The save comes before "&& ok", so every picture is still tried after one has failed.
    ok = kurz::SaveWidgetPicture(&list, folder, QStringLiteral("linklist-search")) && ok;

    list.findChild<QLineEdit*>(QStringLiteral("edSuche"))->clear();
    list.findChild<QPushButton*>(QStringLiteral("btGeloeschteLinks"))->click();
    // The dialog is looked up among the list's children, so it only counts when it was made with
    // the list as its parent.
    auto* deleted = list.findChild<kurz::DeletedLinksDialog*>();
    if (deleted == nullptr || !QTest::qWaitForWindowExposed(deleted)) {
        return 1;
    }
    QTest::qWait(50);
    ok = kurz::SaveWidgetPicture(deleted, folder, QStringLiteral("deleted-links")) && ok;
    deleted->close();

    // A dialog of its own for one short link, shown without the list.
    kurz::QrDialog qr(Base + QStringLiteral("2MGwE"), QStringLiteral("2MGwE"), dialogs, clipboard);
    qr.show();
    if (!QTest::qWaitForWindowExposed(&qr)) {
        return 1;
    }
    QTest::qWait(50);
    ok = kurz::SaveWidgetPicture(&qr, folder, QStringLiteral("qr")) && ok;
    return ok ? 0 : 1;
}
