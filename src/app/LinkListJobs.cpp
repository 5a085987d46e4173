/*
 * Turns downloaded link-list bytes and a change's outcome into what the link list shows: entries
 * with an optional read-only reason, the message, warning and reload flags of a change, and the
 * count and result texts.
 */
#include "LinkListJobs.h"

#include "HandlerGuard.h"
#include "KurzError.h"
#include "ResolverCheck.h"
#include "TableCheck.h"
#include "TableEdit.h"
#include "TextLineList.h"

namespace kurz {

LoadedLinkList ReadLinkList(const QByteArray& bytes) {
    TextLineList table;
    table.loadFromBytes(bytes);
    // The entries stay even when CheckTable refuses, so a refused table is still listed, only
    // read-only with the refusal's message.
    LoadedLinkList loaded{TableEntries(table), {}, bytes};
    try {
        CheckTable(bytes, table);
    } catch (const UnreadableTableError& refused) {
        loaded.readOnly = refused.message();
    }
    return loaded;
}

LinkChangeOutcome OutcomeOfLinkChange(std::exception_ptr failure) {
    if (!failure) {
        // No failure means the change is up and answered: an empty message with tableChanged true,
        // so landed() holds.
        return {.message = {}, .warning = false, .tableChanged = true};
    }
    try {
        std::rethrow_exception(failure);
    } catch (const EntryChangedError& changed) {
        return {.message = changed.message(), .warning = true, .tableChanged = true};
    } catch (const ResolverFaultError& unresolved) {
        // The change is up, but the resolver does not answer it.
        return {.message = unresolved.message(), .warning = true, .tableChanged = true};
    } catch (const InvalidEntryError& refused) {
        // A refusal leaves tableChanged false, so the table shown needs no reload.
        return {.message = refused.message(), .warning = true};
    } catch (const UnreadableTableError& refused) {
        return {.message = refused.message(), .warning = true};
    } catch (...) {
        return {.message = FailureMessage(std::current_exception())};
    }
}

QString LinkCountText(qsizetype count) {
    return count == 1 ? QStringLiteral("1 Link") : QStringLiteral("%1 Links").arg(count);
}

QString TargetChangedText(const QString& shortLink) {
    return QStringLiteral("Ziel von ") + shortLink + QStringLiteral(" geändert.");
}

QString EntryDeletedText(const QString& shortLink) {
    return shortLink + QStringLiteral(" gelöscht.");
}

} // namespace kurz
