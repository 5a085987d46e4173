/*
 * Holds link table entries as rows of a Qt table model and serves each row's code, link and short
 * link (base address plus code) as three columns. Each row is one string of the code followed by
 * the link, with the code's length marking the split, so code() and link() return views into it.
 * setEntries sorts by code and resets the model, and entries() rebuilds the pairs. Codes that
 * CheckCode refuses get a warning icon and a tooltip with the reason. LinkFilterModel keeps rows
 * whose texts contain the search text and sorts the code column by row order.
 */
#include "LinkListModel.h"

#include "EntryRules.h"
#include "KurzError.h"

#include <QApplication>
#include <QStyle>
#include <algorithm>

namespace kurz {

namespace {

// Why the resolver never serves code (CheckCode's refusal), or nothing when it serves it.
QString neverServedReason(const QString& code) {
    try {
        CheckCode(code);
        return {};
    } catch (const InvalidEntryError& refused) {
        return refused.message();
    }
}

} // namespace

// Shorter codes come first, and codes of equal length compare by QString's operator<: "z" comes
// before "ab" because 1 < 2, and "ab" before "ac".
bool LinkListModel::codeBefore(const QString& a, const QString& b) {
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    return a < b;
}

void LinkListModel::setEntries(std::vector<TableEntryLine> entries, const QString& baseAddress) {
    // A stable sort keeps entries with equal codes in the order they were given.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TableEntryLine& a, const TableEntryLine& b) {
                         return codeBefore(a.code, b.code);
                     });
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(entries.size());
    for (TableEntryLine& entry : entries) {
        m_rows.push_back({entry.code + entry.link, entry.code.size()});
        entry = {}; // given back at once, so that the old and new rows never all exist together
    }
    m_baseAddress = baseAddress;
    endResetModel();
}

std::vector<TableEntryLine> LinkListModel::entries() const {
    std::vector<TableEntryLine> all;
    all.reserve(m_rows.size());
    // rowCount() with the default invalid parent is m_rows.size().
    for (int row = 0; row < rowCount(); ++row) {
        all.push_back(entry(row));
    }
    return all;
}

TableEntryLine LinkListModel::entry(int row) const {
    return {code(row).toString(), link(row).toString()};
}

QStringView LinkListModel::code(int row) const {
    const Row& entry = at(row);
    // The view points into the stored row and is only valid until the next setEntries.
    return QStringView(entry.codeAndLink).first(entry.codeLength);
}

QString LinkListModel::shortLink(int row) const {
    QString link = m_baseAddress;
    link.append(code(row));
    return link;
}

QStringView LinkListModel::link(int row) const {
    const Row& entry = at(row);
    return QStringView(entry.codeAndLink).sliced(entry.codeLength);
}

int LinkListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int LinkListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LinkListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    // This is checked before the role filter below so that a refused code's warning replaces the
    // plain tooltip. Codes that pass fall through, and their tooltip is the display text.
    if (const QVariant mark = neverServedMark(index, role); mark.isValid()) {
        return mark;
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    switch (index.column()) {
    case CodeColumn:
        return code(index.row()).toString();
    case LinkColumn:
        return link(index.row()).toString();
    case ShortLinkColumn:
        return shortLink(index.row());
    default:
        return {};
    }
}

QVariant LinkListModel::neverServedMark(const QModelIndex& index, int role) const {
    const bool icon = role == Qt::DecorationRole && index.column() == CodeColumn;
    const bool tip = role == Qt::ToolTipRole &&
                     (index.column() == CodeColumn || index.column() == ShortLinkColumn);
    if (!icon && !tip) {
        return {};
    }
    // CheckCode runs again on every icon or tooltip query for the row.
    QString reason = neverServedReason(code(index.row()).toString());
    if (reason.isEmpty()) {
        return {};
    }
    if (icon) {
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    }
    // Carriage returns in the refusal become line breaks in the tooltip.
    reason.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return QStringLiteral("Diesen Code leitet der Server nie weiter.\n") + reason;
}

QVariant LinkListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
    case CodeColumn:
        return QStringLiteral("Code");
    case LinkColumn:
        return QStringLiteral("Link");
    case ShortLinkColumn:
        return QStringLiteral("Kurzlink");
    default:
        return {};
    }
}

void LinkFilterModel::setSearchText(const QString& text) {
    beginResetModel();
    // The reset makes attached views query every row again through filterAcceptsRow with the new
    // text.
    m_search = text;
    endResetModel();
}

bool LinkFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (m_search.isEmpty()) {
        return true;
    }
    // The source model must be a LinkListModel.
    const auto* links = static_cast<const LinkListModel*>(sourceModel());
    return links->code(sourceRow).contains(m_search, Qt::CaseInsensitive) ||
           links->link(sourceRow).contains(m_search, Qt::CaseInsensitive) ||
           links->shortLink(sourceRow).contains(m_search, Qt::CaseInsensitive);
}

bool LinkFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    if (left.column() == LinkListModel::CodeColumn) {
        // The rows are kept in the order of their codes.
        return left.row() < right.row();
    }
    // Other columns are compared by the base class on their data.
    return QSortFilterProxyModel::lessThan(left, right);
}

} // namespace kurz
