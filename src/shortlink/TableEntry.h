#pragma once

#include "EntryRules.h"
#include "TableCheck.h"

#include <QByteArray>
#include <QString>

namespace kurz {

class TextLineList;

// The link as the PHP line holds it: its double quote, single quote, blank, backslash and dollar
// sign become %22, %27, %20, %5C and %24.
QString EscapedLink(const QString& link);

// The line $conf['<code>'] = "<escaped link>"; for the PHP link table.
QString BuildTableLine(const QString& code, const QString& link);

// Inserts the entry line at the table's insertion point (TableInsertionPoint: before a closing
// ?>, else at the end); throws UnreadableTableError where that point is outside PHP.
void InsertEntry(TextLineList& lines, const QString& line);

// Whether the table already has a line that assigns to $conf['<code>'], in the form kurz writes
// or a hand-written one (ParseTableCode).
bool FindEntry(const TextLineList& lines, const QString& code);

// The one change a new short link makes to the downloaded link table: checks the entry
// (CheckEntry: InvalidEntryError) and the table (CheckTable on the downloaded bytes and the
// table loaded from them: UnreadableTableError), refuses a code the table already has
// (TakenCodeError), then inserts the entry line. Every other line stays as it was.
void AddEntry(const QByteArray& downloaded, TextLineList& table, const QString& code,
              const QString& link);

} // namespace kurz
