#pragma once

#include "KurzError.h"
#include "TableLine.h"

#include <QString>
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
// (PHP keeps the last assignment). A code whose last assignment is in a form whose link kurz
// cannot read is left out.
std::vector<TableEntryLine> TableEntries(const TextLineList& table);

// The link the table gives code: that of the last line that assigns code (PHP keeps the last
// assignment). nullopt when no line assigns code, or when the last one is in a form whose link
// kurz cannot read.
std::optional<QString> EntryLink(const TextLineList& table, const QString& code);

// Changes the link of code from shownLink to newLink: the last line that assigns code becomes
// BuildTableLine(code, newLink); every other line stays as it is. Refuses newLink like a new
// entry (InvalidEntryError) and throws EntryChangedError when EntryLink is not shownLink.
void ReplaceEntry(TextLineList& table, const QString& code, const QString& shownLink,
                  const QString& newLink);

// Removes every line that assigns code, so that no older assignment comes back to life; every
// other line stays as it is. Throws EntryChangedError when EntryLink is not shownLink.
void RemoveEntry(TextLineList& table, const QString& code, const QString& shownLink);

} // namespace kurz
