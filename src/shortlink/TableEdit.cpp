/*
 * Reads and edits the PHP link table as PHP evaluates it: walking back from the end, the first
 * line that assigns a code is the one PHP keeps, and $conf = array(); ends the walk because it
 * empties everything above it. The two edits check the entry and the table, compare the current
 * link with the one shown to the user, and only then change lines; ChangedCodes names the codes in
 * which two versions of a table differ.
 */
#include "TableEdit.h"

#include "TableEntry.h"
#include "TextLineList.h"

#include <QSet>
#include <QStringList>
#include <algorithm>

namespace kurz {

namespace {

// Any value after the equals sign counts, even one whose link kurz cannot read.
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
    for (int i = table.count() - 1; i >= 0; --i) {
        const QString line = table.line(i);
        const std::optional<QString> assigned = ParseTableCode(line);
        if (assigned && *assigned == code) {
            return i;
        }
        // Only a line that assigns no element can empty the table, and above such a line no
        // assignment PHP would keep can exist.
        if (!assigned && createsTable(line)) {
            return -1;
        }
    }
    return -1;
}

void requireShown(const TextLineList& table, const QString& code, const QString& shownLink) {
    // An absent code gives nullopt, which never equals shownLink, so a deleted entry throws here
    // as well.
    if (EntryLink(table, code) != shownLink) {
        throw EntryChangedError(QStringLiteral("Der Kurzlink „") + code +
                                QStringLiteral("“ wurde inzwischen auf dem Server geändert "
                                               "oder gelöscht. Die Liste wird neu geladen."));
    }
}

} // namespace

std::vector<TableEntryLine> TableEntries(const TextLineList& table) {
    std::vector<TableEntryLine> entries;
    entries.reserve(static_cast<std::size_t>(table.count()));
    QSet<QString> seen; // codes whose last assignment has been met, going backwards
    // The first line met for a code going backwards is its last assignment; seen takes the code
    // even when its link is unreadable, so after a = "x" and then a = $y no entry for a is given.
    for (int i = table.count() - 1; i >= 0; --i) {
        const QString line = table.line(i);
        std::optional<TableEntryLine> entry = ParseTableLine(line);
        const std::optional<QString> code = entry ? entry->code : ParseTableCode(line);
        if (!code && createsTable(line)) {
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
    const std::optional<TableEntryLine> entry = ParseTableLine(table.line(index));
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
    // requireShown has passed, so the code has an assignment and the index here is never -1.
    table.setLine(lastAssignment(table, code), BuildTableLine(code, newLink));
}

void RemoveEntry(const QByteArray& downloaded, TextLineList& table, const QString& code,
                 const QString& shownLink) {
    CheckTable(downloaded, table);
    requireShown(table, code, shownLink);
    // Going backwards means that removing a line does not shift the lines still to be checked.
    for (int i = table.count() - 1; i >= 0; --i) {
        if (assigns(table.line(i), code)) {
            table.remove(i);
        }
    }
}

QStringList ChangedCodes(const TextLineList& before, const TextLineList& after) {
    int start = 0;
    while (start < before.count() && start < after.count() &&
           before.line(start) == after.line(start)) {
        ++start;
    }
    int endBefore = before.count();
    int endAfter = after.count();
    // The suffix stops at start, so it never overlaps the prefix: a,b,c,d,e against a,b,c,X,d,e
    // gives start 3, endBefore 3 and endAfter 4, so only X is read.
    while (endBefore > start && endAfter > start &&
           before.line(endBefore - 1) == after.line(endAfter - 1)) {
        --endBefore;
        --endAfter;
    }
    QStringList codes;
    for (const auto& [lines, end] : {std::pair{&before, endBefore}, std::pair{&after, endAfter}}) {
        for (int i = start; i < end; ++i) {
            if (const std::optional<QString> code = ParseTableCode(lines->line(i))) {
                codes.append(*code);
            }
        }
    }
    codes.removeDuplicates();
    return codes;
}

} // namespace kurz
