#pragma once

#include "KurzError.h"
#include "TableLine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kurz {

class TextLineList;

// The entry shown to the user is no longer in the table as shown (changed or deleted by another
// publish since the table was read). The message is German.
class EntryChangedError : public KurzError {
    using KurzError::KurzError;
};

// The entries the resolver serves, in table order: for each code the last line that assigns it
// (PHP keeps the last assignment), none before the last $conf = array(); (which empties the
// table). A code whose last assignment is in a form whose link kurz cannot read is left out.
std::vector<TableEntryLine> TableEntries(const TextLineList& table);

// The link the table gives code: that of the last line that assigns code (PHP keeps the last
// assignment). nullopt when no line after the last $conf = array(); assigns code, or when the last
// one is in a form whose link kurz cannot read.
std::optional<QString> EntryLink(const TextLineList& table, const QString& code);

// The two changes the link list makes to the downloaded link table (downloaded: its bytes,
// table: loaded from them). Both refuse what a new entry refuses: a table the resolver cannot
// read (CheckTable: UnreadableTableError) and, for a new link, an entry that CheckEntry refuses
// (InvalidEntryError); both throw EntryChangedError when EntryLink is not shownLink, so that
// nobody's later change is overwritten. Every other line stays as it is.

// Changes the link of code from shownLink to newLink: the last line that assigns code becomes
// BuildTableLine(code, newLink).
void ReplaceEntry(const QByteArray& downloaded, TextLineList& table, const QString& code,
                  const QString& shownLink, const QString& newLink);

// Removes every line that assigns code, so that no older assignment comes back to life.
// The codes assigned on the lines between the start and the end that both tables share: the
// entries a change made, altered or removed (each once). Line by line, so that a large table is
// never decoded whole.
QStringList ChangedCodes(const TextLineList& before, const TextLineList& after);

void RemoveEntry(const QByteArray& downloaded, TextLineList& table, const QString& code,
                 const QString& shownLink);

} // namespace kurz
