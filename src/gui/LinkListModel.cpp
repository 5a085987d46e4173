/*
 * Builds the link table model and its filter and sort proxy. Each row keeps code and link in one
 * string, and the code and link are read back as slices of it. Percent escapes in links are
 * decoded for display: escapedByte finds each escape, shownLink gathers runs of them into bytes,
 * and shownRun decodes only the UTF-8 sequences whose character shows as itself. Click counts live
 * in a map keyed by code and are swapped in one layout change. The proxy filters on four texts of
 * a row and sorts some columns by table order, time or count.
 */
#include "LinkListModel.h"

#include "ShownText.h"

#include "ClickTexts.h"
#include "EntryRules.h"
#include "KurzError.h"
#include "ShortCode.h"

#include <QApplication>
#include <QStringDecoder>
#include <QStyle>

namespace kurz {

namespace {

// Why the resolver never serves code (CheckCode's refusal), or nothing when it serves it.
QString neverServedReason(const QString& code) {
    // CheckCode throws InvalidEntryError when it refuses the code, so an empty result means the
    // code is served; other exceptions pass through to the caller.
    try {
        CheckCode(code);
        return {};
    } catch (const InvalidEntryError& refused) {
        return refused.message();
    }
}

// The byte of the escape "%XY" at i of text, or -1 when there is none.
int escapedByte(QStringView text, qsizetype i) {
    // An escape needs two characters after the '%': in "a%2" (size 3) at i = 1, 1 + 2 >= 3, so
    // there is none.
    if (i + 2 >= text.size() || text[i] != u'%') {
        return -1;
    }
    bool ok = false;
    const int byte = text.sliced(i + 1, 2).toInt(&ok, 16);
    // toInt accepts a leading sign, so "%+F" would parse as 15; a sign in the first place is
    // therefore no escape.
    return ok && text[i + 1] != u'+' && text[i + 1] != u'-' ? byte : -1;
}

// How many bytes the UTF-8 sequence led by lead has (1 for a byte that leads none).
qsizetype sequenceLength(unsigned char lead) {
    // Continuation bytes (0x80 to 0xBF), 0xC0, 0xC1 and 0xF5 and above lead no valid sequence;
    // they get length 1, so for bytes above 0x7F the decoder fails and the escape is kept.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 1;
}

// Whether the one character text would show as itself in a table cell.
bool showsAsItself(const QString& text) {
    // One code point is required; a surrogate pair counts as one, and a longer result never shows
    // as itself.
    const QList<uint> points = text.toUcs4();
    if (points.size() != 1) {
        return false;
    }
    return ShowsAsItself(points.front());
}

// The run of escapes (escapes, bytes) as shown: each UTF-8 sequence that decodes to a character
// that shows as itself decoded, every other byte with its escape kept.
QString shownRun(QStringView escapes, const QByteArray& bytes) {
    QString shown;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype length = sequenceLength(static_cast<unsigned char>(bytes[i]));
        // A sequence cut off by the end of the run is not decoded; its bytes keep their escapes
        // one by one.
        if (i + length <= bytes.size()) {
            // Stateless, so each attempt stands alone: a failed sequence keeps only its lead's
            // escape, and decoding starts again at the next byte.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString character = decoder(bytes.sliced(i, length));
            if (!decoder.hasError() && showsAsItself(character)) {
                shown += character;
                i += length;
                continue;
            }
        }
        // Every byte came from exactly one three-character escape, so byte i is escapes[i*3 ..
        // i*3+3); for "%C3%BC" the lead C3 has length 2 and both bytes decode to "ü" instead.
        shown += escapes.sliced(i * 3, 3);
        ++i;
    }
    return shown;
}

} // namespace

QString LinkListModel::shownLink(QStringView link) {
    // Without any '%' there is nothing to decode, and the link is returned unchanged.
    if (!link.contains(u'%')) {
        return link.toString();
    }
    QString shown;
    qsizetype i = 0;
    while (i < link.size()) {
        // Characters outside an escape, including a '%' that leads no valid escape, are copied as
        // they are.
        if (escapedByte(link, i) < 0) {
            shown += link[i++];
            continue;
        }
        QByteArray bytes;
        qsizetype end = i;
        // Collects consecutive escapes: in "a%20%C3%BCb" with i = 1, end moves 1, 4, 7, 10, giving
        // bytes 20 C3 BC, and their nine characters go to shownRun together.
        for (int byte = escapedByte(link, end); byte >= 0; byte = escapedByte(link, end)) {
            bytes += static_cast<char>(byte);
            end += 3;
        }
        shown += shownRun(link.sliced(i, end - i), bytes);
        i = end;
    }
    return shown;
}

void LinkListModel::setEntries(std::vector<TableEntryLine> entries, const QString& baseAddress) {
    beginResetModel();
    // Kept as the "now" that created() gives TimeOfShortCode, so the "Erstellt" column stays the
    // same between repaints.
    m_loadedAt = QDateTime::currentDateTime();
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
    // The first codeLength characters of the combined string are the code; link() takes the rest.
    return QStringView(entry.codeAndLink).first(entry.codeLength);
}

QString LinkListModel::shortLink(int row) const {
    QString link = m_baseAddress;
    link.append(code(row));
    return link;
}

QString LinkListModel::shownLink(int row) const {
    return shownLink(link(row));
}

std::optional<QDateTime> LinkListModel::created(int row) const {
    // The result depends on m_loadedAt, not on the current time.
    return TimeOfShortCode(code(row).toString(), m_loadedAt);
}

void LinkListModel::setClickTotals(const std::vector<CodeTotals>& totals) {
    // A change of layout, not of data: the proxy sorts all rows again in one go, where a change
    // of data in a sorted column would move them one by one.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    m_clicks.clear();
    m_clicks.reserve(totals.size());
    for (const CodeTotals& code : totals) {
        // A code that appears twice in totals keeps only its last entry; a missing last click is
        // stored as -1.
        m_clicks[code.code] = {code.people, code.robots,
                               code.lastClick.isValid() ? code.lastClick.toMSecsSinceEpoch() : -1};
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QDateTime LinkListModel::lastClickTime(const Clicks& counts) {
    return counts.lastClick < 0 ? QDateTime()
                                : QDateTime::fromMSecsSinceEpoch(counts.lastClick, Qt::UTC);
}

LinkListModel::Clicks LinkListModel::clicksOf(QStringView code) const {
    // CodeHash and std::equal_to<> allow lookup by QStringView, so no QString is built per row; a
    // code without counts gives zero clicks and -1.
    const auto found = m_clicks.find(code);
    return found == m_clicks.end() ? Clicks{} : found->second;
}

LinkListModel::Clicks LinkListModel::clicks(int row) const {
    return clicksOf(code(row));
}

CodeTotals LinkListModel::clickTotals(const QString& code) const {
    const Clicks counts = clicksOf(code);
    return {code, counts.people, counts.robots, lastClickTime(counts)};
}

QStringView LinkListModel::link(int row) const {
    const Row& entry = at(row);
    return QStringView(entry.codeAndLink).sliced(entry.codeLength);
}

int LinkListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: any valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int LinkListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LinkListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    // Checked first, so for a refused code the warning replaces the usual tooltip of the code and
    // short link columns.
    if (const QVariant mark = neverServedMark(index, role); mark.isValid()) {
        return mark;
    }
    // The click columns answer their own roles, alignment included.
    if (index.column() == ClicksColumn || index.column() == LastClickColumn) {
        return clicksData(index.row(), index.column(), role);
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    switch (index.column()) {
    case CodeColumn:
        return code(index.row()).toString();
    case CreatedColumn: {
        const std::optional<QDateTime> time = created(index.row());
        return time ? time->toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QString();
    }
    case LinkColumn:
        // The tooltip holds the link as stored, the cell the decoded form.
        return role == Qt::ToolTipRole ? link(index.row()).toString() : shownLink(index.row());
    case ShortLinkColumn:
        return shortLink(index.row());
    default:
        return {};
    }
}

QVariant LinkListModel::clicksData(int row, int column, int role) const {
    const Clicks counts = clicks(row);
    if (column == ClicksColumn) {
        switch (role) {
        case Qt::DisplayRole:
            // The cell counts people only; the robots appear in the tooltip.
            return GermanCount(counts.people);
        case Qt::ToolTipRole:
            return ClickCountTip(counts.people, counts.robots);
        case Qt::TextAlignmentRole:
            return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    // For "Letzter Klick" display and tooltip give the same text.
    return GermanClickHour(lastClickTime(counts));
}

QVariant LinkListModel::neverServedMark(const QModelIndex& index, int role) const {
    const bool icon = role == Qt::DecorationRole && index.column() == CodeColumn;
    const bool tip = role == Qt::ToolTipRole &&
                     (index.column() == CodeColumn || index.column() == ShortLinkColumn);
    // CheckCode runs only for these roles and columns, not for every cell painted.
    if (!icon && !tip) {
        return {};
    }
    QString reason = neverServedReason(code(index.row()).toString());
    if (reason.isEmpty()) {
        return {};
    }
    if (icon) {
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    }
    // Carriage returns become line feeds so the tooltip breaks its lines there.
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
    case CreatedColumn:
        return QStringLiteral("Erstellt");
    case LinkColumn:
        return QStringLiteral("Link");
    case ShortLinkColumn:
        return QStringLiteral("Kurzlink");
    case ClicksColumn:
        return QStringLiteral("Klicks");
    case LastClickColumn:
        return QStringLiteral("Letzter Klick");
    default:
        return {};
    }
}

void LinkFilterModel::setSearchText(const QString& text) {
    // Filtering again inside a reset means the view is told once for the whole list.
    beginResetModel();
    m_search = text;
    endResetModel();
}

bool LinkFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    // An empty search accepts every row.
    if (m_search.isEmpty()) {
        return true;
    }
    // The proxy assumes its source is a LinkListModel.
    const auto* links = static_cast<const LinkListModel*>(sourceModel());
    return links->code(sourceRow).contains(m_search, Qt::CaseInsensitive) ||
           links->link(sourceRow).contains(m_search, Qt::CaseInsensitive) ||
           links->shownLink(sourceRow).contains(m_search, Qt::CaseInsensitive) ||
           links->shortLink(sourceRow).contains(m_search, Qt::CaseInsensitive);
}

bool LinkFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    // In lessThan the indexes are the source's, so the row is the position in the table and the
    // code column sorts in table order.
    if (left.column() == LinkListModel::CodeColumn) {
        // The rows are kept in the order of the table.
        return left.row() < right.row();
    }
    const auto* links = static_cast<const LinkListModel*>(sourceModel());
    if (left.column() == LinkListModel::CreatedColumn) {
        // An empty optional is less than any time, so codes without a time sort before all others.
        return links->created(left.row()) < links->created(right.row());
    }
    if (left.column() == LinkListModel::ClicksColumn) {
        return links->clicks(left.row()).people < links->clicks(right.row()).people;
    }
    if (left.column() == LinkListModel::LastClickColumn) {
        // -1 stands for no click, so links never clicked sort before all clicked ones.
        return links->clicks(left.row()).lastClick < links->clicks(right.row()).lastClick;
    }
    return QSortFilterProxyModel::lessThan(left, right);
}

} // namespace kurz
