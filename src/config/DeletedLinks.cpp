#include "DeletedLinks.h"

#include "HistoryTexts.h"
#include "ShownText.h"
#include "TableEdit.h"
#include "TableEntry.h"
#include "TableLine.h"
#include "TextLineList.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace kurz {

namespace {

// Every code a line of the table assigns, whether kurz reads its link or not.
QSet<QString> takenCodes(const QByteArray& bytes) {
    TextLineList table;
    table.loadFromBytes(bytes);
    QSet<QString> codes;
    for (const QString& line : table.lines()) {
        if (const std::optional<QString> code = ParseTableCode(line)) {
            codes.insert(*code);
        }
    }
    return codes;
}

} // namespace

std::vector<DeletedLink> DeletedLinks(const TableHistory& history, const QByteArray& current) {
    // For each code, its link in the newest version that holds it, and that version's time.
    QHash<QString, DeletedLink> lastSeen;
    for (const HistoryVersion& version : history.versions()) {
        TextLineList table;
        try {
            table.loadFromBytes(history.tableOf(version));
        } catch (const KurzError&) {
            continue;
        }
        for (const TableEntryLine& entry : TableEntries(table)) {
            lastSeen.insert(entry.code, DeletedLink{entry.code, entry.link, version.time});
        }
        // The table after the last change is kept nowhere; what that change left of its code is
        // in its record.
        const TableChangeRecord& change = version.change;
        if (change.kind == TableChangeKind::Added || change.kind == TableChangeKind::Retargeted) {
            lastSeen.insert(change.code, DeletedLink{change.code, change.link, version.time});
        }
    }
    const QSet<QString> taken = takenCodes(current);
    std::vector<DeletedLink> deleted;
    for (const DeletedLink& link : std::as_const(lastSeen)) {
        if (!taken.contains(link.code)) {
            deleted.push_back(link);
        }
    }
    std::sort(deleted.begin(), deleted.end(), [](const DeletedLink& a, const DeletedLink& b) {
        return a.deleted != b.deleted ? a.deleted > b.deleted : a.code < b.code;
    });
    return deleted;
}

DeletedLink FindDeletedLink(const std::vector<DeletedLink>& deleted, const QString& code) {
    const auto found = std::find_if(deleted.begin(), deleted.end(),
                                    [&](const DeletedLink& link) { return link.code == code; });
    if (found == deleted.end()) {
        throw HistoryError(
            QString::fromUtf16(historytext::NotDeleted).arg(ShownText(code, MaxShownCode)));
    }
    return *found;
}

std::function<void(const QByteArray&, TextLineList&)> RestoreEdit(const DeletedLink& link) {
    return [code = link.code, target = link.link](const QByteArray& bytes, TextLineList& table) {
        AddEntry(bytes, table, code, target);
    };
}

} // namespace kurz
