#pragma once

#include "StatsStore.h"
#include "TableLine.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QSortFilterProxyModel>
#include <QStringView>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kurz {

// The entries of the link table as rows of code, the time the code stands for ("Erstellt", for
// codes kurz makes from the time), link (shown as the user wrote it, see shownLink; the tooltip
// holds it as stored) and short link (the base address followed by the code), kept in the order
// of the table: the last row is the newest. Each row keeps code and link in one string, so that
// a table of a million entries takes little more memory than its text. A code the resolver
// never serves carries a warning sign and a tooltip that says why. Two more columns give the
// clicks of each code, as last set: "Klicks" (by people; the tooltip adds the robots' calls) and
// "Letzter Klick" (the hour of the last click by a person, local time).
class LinkListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column {
        CodeColumn,
        CreatedColumn,
        LinkColumn,
        ShortLinkColumn,
        ClicksColumn,
        LastClickColumn,
        ColumnCount
    };

    // The clicks of one code as the list keeps them.
    struct Clicks {
        qint64 people = 0;
        qint64 robots = 0;
        // The hour of the last click by a person, in ms since the epoch; -1: none.
        qint64 lastClick = -1;
    };

    using QAbstractTableModel::QAbstractTableModel;

    // Replaces all rows.
    void setEntries(std::vector<TableEntryLine> entries, const QString& baseAddress);
    // All entries, oldest first.
    std::vector<TableEntryLine> entries() const;
    TableEntryLine entry(int row) const;
    QStringView code(int row) const;
    QStringView link(int row) const;
    QString shortLink(int row) const;
    // The link of row as shown.
    QString shownLink(int row) const;
    // The time the code of row stands for (TimeOfShortCode as of the last setEntries).
    std::optional<QDateTime> created(int row) const;

    // Replaces the click counts: each code's totals, by code; codes without any have none. Rows
    // stay as they are (the selection too); the view sorts again.
    void setClickTotals(const std::vector<CodeTotals>& totals);
    // The clicks of row's code; zero and no last click when it has none.
    Clicks clicks(int row) const;
    // The clicks of code as totals (for the CSV columns).
    CodeTotals clickTotals(const QString& code) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // A link as the user wrote it: each run of percent escapes that is UTF-8 decoded, except
    // what cannot be decoded and what would not show as itself (control, format and private
    // characters, line and paragraph separators, blanks other than U+0020), which keeps its
    // escapes. "%20" shows as a blank, "%C3%BC" as "ü", "%0A" and "%FF" stay.
    static QString shownLink(QStringView link);

  private:
    // For a code the resolver never serves (it fails CheckCode): a warning sign before the code
    // and, on the code and the short link, a tooltip saying so and why. Otherwise nothing.
    QVariant neverServedMark(const QModelIndex& index, int role) const;
    QVariant clicksData(int row, int column, int role) const;
    Clicks clicksOf(QStringView code) const;
    // The hour of counts' last click by a person (UTC); invalid when none.
    static QDateTime lastClickTime(const Clicks& counts);

    struct Row {
        QString codeAndLink;
        qsizetype codeLength = 0;
    };
    const Row& at(int row) const { return m_rows[static_cast<std::size_t>(row)]; }

    std::vector<Row> m_rows;
    QString m_baseAddress;
    // The time "now" for TimeOfShortCode: that of the last setEntries.
    QDateTime m_loadedAt;
    // Looked up by a view of the code, without a copy of it.
    struct CodeHash {
        using is_transparent = void;
        std::size_t operator()(QStringView code) const noexcept { return qHash(code); }
    };
    // Only the codes with counts: a table of a million entries with few clicked links keeps
    // its memory.
    std::unordered_map<QString, Clicks, CodeHash, std::equal_to<>> m_clicks;
};

// The rows whose code, link (as shown or as stored) or short link holds the search text, case
// ignored. The code column sorts by the order of the table, "Erstellt" and "Letzter Klick" by the
// time, "Klicks" by the number; the other columns by their text.
class LinkFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // Filters anew in one step: the view is reset once instead of being told of every row that
    // goes, which for a large list takes far longer than the filtering itself.
    void setSearchText(const QString& text);

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

  private:
    QString m_search;
};

} // namespace kurz
