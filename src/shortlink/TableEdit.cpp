#include "TableEdit.h"

#include "TableEntry.h"
#include "TextLineList.h"

#include <QSet>
#include <algorithm>

namespace kurz {

namespace {

bool assigns(const QString& line, const QString& code) {
    const std::optional<QString> assigned = ParseTableCode(line);
    return assigned && *assigned == code;
}

// Whether the line empties the table ($conf = array();): no assignment before it counts.
bool createsTable(const QString& line) {
    return ClassifyTableLine(line) == TableLineKind::Creation;
}

// The index of the last line that assigns code, or -1 (none after the last $conf = array();).
int lastAssignment(const TextLineList& table, const QString& code) {
    const QStringList& lines = table.lines();
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const std::optional<QString> assigned = ParseTableCode(lines[i]);
        if (assigned && *assigned == code) {
            return static_cast<int>(i);
        }
        if (!assigned && createsTable(lines[i])) {
            return -1;
        }
    }
    return -1;
}

void requireShown(const TextLineList& table, const QString& code, const QString& shownLink) {
    if (EntryLink(table, code) != shownLink) {
        throw EntryChangedError(QStringLiteral("Der Kurzlink „") + code +
                                QStringLiteral("“ wurde inzwischen auf dem Server geändert "
                                               "oder gelöscht. Die Liste wird neu geladen."));
    }
}

} // namespace

std::vector<TableEntryLine> TableEntries(const TextLineList& table) {
    const QStringList& lines = table.lines();
    std::vector<TableEntryLine> entries;
    entries.reserve(static_cast<std::size_t>(lines.size()));
    QSet<QString> seen; // codes whose last assignment has been met, going backwards
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        std::optional<TableEntryLine> entry = ParseTableLine(lines[i]);
        const std::optional<QString> code = entry ? entry->code : ParseTableCode(lines[i]);
        if (!code && createsTable(lines[i])) {
            break;
        }
        if (!code || seen.contains(*code)) {
            continue;
        }
        seen.insert(*code);
        if (entry) {
            entries.push_back(std::move(*entry));
        }
    }
    std::reverse(entries.begin(), entries.end());
    return entries;
}

std::optional<QString> EntryLink(const TextLineList& table, const QString& code) {
    const int index = lastAssignment(table, code);
    if (index < 0) {
        return std::nullopt;
    }
    const std::optional<TableEntryLine> entry = ParseTableLine(table.lines()[index]);
    if (!entry) {
        return std::nullopt;
    }
    return entry->link;
}

void ReplaceEntry(const QByteArray& downloaded, TextLineList& table, const QString& code,
                  const QString& shownLink, const QString& newLink) {
    CheckEntry(code, newLink);
    CheckTable(downloaded, table);
    requireShown(table, code, shownLink);
    table.setLine(lastAssignment(table, code), BuildTableLine(code, newLink));
}

void RemoveEntry(const QByteArray& downloaded, TextLineList& table, const QString& code,
                 const QString& shownLink) {
    CheckTable(downloaded, table);
    requireShown(table, code, shownLink);
    const QStringList lines = table.lines();
    // The lines go back into the same list, which keeps its encoding for the upload.
    table.clear();
    for (const QString& line : lines) {
        if (!assigns(line, code)) {
            table.append(line);
        }
    }
}

} // namespace kurz
