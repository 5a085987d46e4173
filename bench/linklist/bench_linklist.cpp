// Times what the link list does with a table of 100 000 and 1 000 000 entries: load the bytes
// into a text line list, read the entries (TableEntries), hand them to the model and show them
// sorted newest first in the view; then one search through every row; then the click counts of
// 2000 codes handed to the model while the view is sorted by "Klicks" (the store's totals of a
// busy year, tests/stats' bench), and their memory. The baseline of the same run is loading the
// bytes into a text line list alone, which every publish pays already.
//
// Goals: 100 000 entries shown in under 1 s including the parse; the list's memory (the model's
// rows and the filter's index over them, measured through the allocator) under 3 times the
// table's bytes.
//
// Usage: QT_QPA_PLATFORM=offscreen bench_linklist [ENTRIES]   (default: both sizes)

#include "BenchSupport.h"
#include "LinkListModel.h"
#include "ShortCode.h"
#include "StatsStore.h"
#include "TableEdit.h"
#include "TableEntry.h"
#include "TextLineList.h"

#include <QApplication>
#include <QHeaderView>
#include <QStringEncoder>
#include <QTableView>

#include <chrono>
#include <cstdio>
#include <malloc.h>

namespace {

using Clock = std::chrono::steady_clock;

// The codes with click counts.
constexpr std::size_t ClickedCodes = 2000;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

// A table as kurz writes it, in the system code page, with codes that grow with time.
QByteArray timeCodeTable(int entries) {
    const QStringList lines = bench::makeTableLines(
        entries, [](int i) { return kurz::IntToBase(26154320 + 7LL * i, 60); }, bench::longLink);
    QStringEncoder encoder("windows-1252");
    return encoder.encode(bench::tableText(lines));
}

void measure(int entries) {
    const QByteArray bytes = timeCodeTable(entries);

    Clock::time_point start = Clock::now();
    {
        kurz::TextLineList table;
        table.loadFromBytes(bytes);
    }
    const double baseline = msSince(start);

    kurz::LinkListModel model;
    kurz::LinkFilterModel filter;
    filter.setSourceModel(&model);
    filter.setSortCaseSensitivity(Qt::CaseInsensitive);
    QTableView view;
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.setModel(&filter);
    view.setSortingEnabled(true);
    view.sortByColumn(kurz::LinkListModel::CodeColumn, Qt::DescendingOrder);
    view.resize(800, 500);
    view.show();
    QApplication::processEvents();

    start = Clock::now();
    {
        kurz::TextLineList table;
        table.loadFromBytes(bytes);
        std::vector<kurz::TableEntryLine> parsed = kurz::TableEntries(table);
        const double parseMs = msSince(start);
        model.setEntries(std::move(parsed), QStringLiteral("https://k.example.de/"));
        std::printf("  parse %.0f ms,", parseMs);
    }
    QApplication::processEvents();
    (void)view.grab(); // drawn once
    const double shown = msSince(start);

    start = Clock::now();
    filter.setSearchText(QStringLiteral("grüße"));
    QApplication::processEvents();
    (void)view.grab();
    const double searched = msSince(start);
    const int found = filter.rowCount();

    // Click counts for 2000 of the codes, shown sorted by them.
    std::vector<kurz::CodeTotals> totals;
    for (int row = 0; row < model.rowCount() && totals.size() < ClickedCodes; row += 7) {
        totals.push_back(
            {model.code(row).toString(), row % 1000, row % 50, QDateTime::currentDateTimeUtc()});
    }
    filter.setSearchText(QString());
    view.sortByColumn(kurz::LinkListModel::ClicksColumn, Qt::DescendingOrder);
    QApplication::processEvents();
    start = Clock::now();
    const std::size_t heapBeforeClicks = heapInUse();
    model.setClickTotals(totals);
    const std::size_t clickBytes = heapInUse() - heapBeforeClicks;
    QApplication::processEvents();
    (void)view.grab();
    const double clicksShown = msSince(start);
    view.sortByColumn(kurz::LinkListModel::CodeColumn, Qt::DescendingOrder);

    // The list's own memory: the rows of the model and the filter's index over them, without
    // the caches that drawing fills.
    std::size_t listBytes = 0;
    {
        kurz::LinkListModel rows;
        kurz::LinkFilterModel rowFilter;
        rowFilter.setSourceModel(&rows);
        rowFilter.sort(kurz::LinkListModel::CodeColumn, Qt::DescendingOrder);
        const std::size_t heapBefore = heapInUse();
        {
            kurz::TextLineList table;
            table.loadFromBytes(bytes);
            rows.setEntries(kurz::TableEntries(table), QStringLiteral("https://k.example.de/"));
        }
        (void)rowFilter.index(0, 0);
        listBytes = heapInUse() - heapBefore;
    }

    std::printf(" shown %.0f ms (%.1f x the text line list alone, %.0f ms); search %.0f ms "
                "(%d rows); list memory %.1f MB = %.2f x the table's %.1f MB; clicks of %zu "
                "codes sorted and shown %.0f ms, %.2f MB\n",
                shown, shown / baseline, baseline, searched, found, listBytes / 1e6,
                double(listBytes) / bytes.size(), bytes.size() / 1e6, totals.size(), clicksShown,
                clickBytes / 1e6);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QList<int> sizes = {100000, 1000000};
    if (argc > 1) {
        sizes = {QString::fromLocal8Bit(argv[1]).toInt()};
    }
    for (const int entries : sizes) {
        std::printf("%d entries:", entries);
        measure(entries);
    }
    return 0;
}
