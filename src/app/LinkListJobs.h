#pragma once

#include "TableLine.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <vector>

namespace kurz {

// What a load of the link list gives: the entries of the table, and why kurz does not change
// it (CheckTable's refusal, German), empty when it does.
struct LoadedLinkList {
    std::vector<TableEntryLine> entries;
    QString readOnly;
    QByteArray bytes; // as downloaded (shared, no copy)
};

LoadedLinkList ReadLinkList(const QByteArray& bytes);

// How a change of the link list ended (failure: what the change threw, null when it went
// through), as the user is told.
struct LinkChangeOutcome {
    // German; empty when the change is up and the resolver answers it.
    QString message;
    // The message is a warning (the change was refused, or is up with a fault), not an error.
    bool warning = false;
    // The table differs from the one shown (the change is up, or someone else changed the
    // entry): load it again.
    bool tableChanged = false;

    bool landed() const { return tableChanged && message.isEmpty(); }
};

LinkChangeOutcome OutcomeOfLinkChange(std::exception_ptr failure);

// The texts of the link list's results: "1 Link", "3 Links"; after a change "Ziel von … geändert."
// and "… gelöscht." with the entry's short link.
QString LinkCountText(qsizetype count);
QString TargetChangedText(const QString& shortLink);
QString EntryDeletedText(const QString& shortLink);

} // namespace kurz
