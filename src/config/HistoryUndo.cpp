/*
 * Builds the edit that reverses the change recorded in one history version. The returned lambda is
 * applied later to the freshly downloaded table. It first checks that the code is still as the
 * change left it, then calls RemoveEntry, ReplaceEntry or AddEntry. Old targets are read from the
 * kept table of the version when UndoEdit is called, not when the edit runs.
 */
#include "HistoryUndo.h"

#include "HistoryTexts.h"
#include "ShownText.h"
#include "TableEdit.h"
#include "TableEntry.h"
#include "TextLineList.h"

namespace kurz {

namespace {

// Codes are cut by ShownText before they go into a refusal message.
QString text(const char16_t* pattern, const QString& code) {
    return QString::fromUtf16(pattern).arg(ShownText(code, MaxShownCode));
}

// The link code had in the kept table of version.
QString linkBefore(const TableHistory& history, const HistoryVersion& version) {
    TextLineList kept;
    // The kept table is the one from before the change, so it gives the target the change replaced
    // or removed.
    kept.loadFromBytes(history.tableOf(version));
    const std::optional<QString> link = EntryLink(kept, version.change.code);
    if (!link) {
        throw UndoRefusedError(text(historytext::OldTargetUnknown, version.change.code));
    }
    return *link;
}

} // namespace

std::optional<HistoryVersion> LastChange(const TableHistory& history) {
    std::vector<HistoryVersion> versions = history.versions();
    if (versions.empty()) {
        return std::nullopt;
    }
    return versions.back();
}

std::function<void(const QByteArray&, TextLineList&)> UndoEdit(const TableHistory& history,
                                                               const HistoryVersion& version) {
    const TableChangeRecord change = version.change;
    const QString& code = change.code;
    switch (change.kind) {
    case TableChangeKind::Added:
        return [change](const QByteArray& bytes, TextLineList& table) {
            // Comparing the optional target also refuses when the code has since been deleted,
            // because an empty optional never equals the recorded link.
            if (EntryLink(table, change.code) != change.link) {
                throw UndoRefusedError(text(historytext::UndoEntryChanged, change.code));
            }
            RemoveEntry(bytes, table, change.code, change.link);
        };
    case TableChangeKind::Retargeted:
        // linkBefore runs here, while the lambda is built, so a missing old target is refused
        // before any download or upload.
        return [change, old = linkBefore(history, version)](const QByteArray& bytes,
                                                            TextLineList& table) {
            if (EntryLink(table, change.code) != change.link) {
                throw UndoRefusedError(text(historytext::UndoEntryChanged, change.code));
            }
            ReplaceEntry(bytes, table, change.code, change.link, old);
        };
    case TableChangeKind::Removed:
        return [code, old = linkBefore(history, version)](const QByteArray& bytes,
                                                          TextLineList& table) {
            // A code given again since its removal is refused rather than overwritten.
            if (FindEntry(table, code)) {
                throw UndoRefusedError(text(historytext::UndoCodeTaken, code));
            }
            AddEntry(bytes, table, code, old);
        };
    case TableChangeKind::Other:
        break;
    }
    // Reached for Other and for any kind the switch does not return for.
    throw UndoRefusedError(QString::fromUtf16(historytext::CannotUndo).arg(DescribeChange(change)));
}

} // namespace kurz
