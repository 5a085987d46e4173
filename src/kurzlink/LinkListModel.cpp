#include "LinkListModel.h"

#include <algorithm>

namespace kurz {

bool LinkListModel::codeBefore(const QString& a, const QString& b) {
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    return a < b;
}

void LinkListModel::setEntries(std::vector<TableEntryLine> entries, const QString& baseAddress) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TableEntryLine& a, const TableEntryLine& b) {
                         return codeBefore(a.code, b.code);
                     });
    beginResetModel();
    m_entries = std::move(entries);
    m_baseAddress = baseAddress;
    endResetModel();
}

int LinkListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

int LinkListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LinkListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    const TableEntryLine& row = entry(index.row());
    switch (index.column()) {
    case CodeColumn:
        return row.code;
    case LinkColumn:
        return row.link;
    case ShortLinkColumn:
        return m_baseAddress + row.code;
    default:
        return {};
    }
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
    m_search = text;
    invalidateRowsFilter();
}

bool LinkFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (m_search.isEmpty()) {
        return true;
    }
    const auto* links = static_cast<const LinkListModel*>(sourceModel());
    const TableEntryLine& row = links->entry(sourceRow);
    return row.code.contains(m_search, Qt::CaseInsensitive) ||
           row.link.contains(m_search, Qt::CaseInsensitive) ||
           links->shortLink(sourceRow).contains(m_search, Qt::CaseInsensitive);
}

bool LinkFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    if (left.column() == LinkListModel::CodeColumn) {
        // The rows are kept in the order of their codes.
        return left.row() < right.row();
    }
    return QSortFilterProxyModel::lessThan(left, right);
}

} // namespace kurz
