#pragma once

#include <QString>

namespace kurz {

class TextLineList;

// The line $conf['<code>'] = "<escaped link>"; for the PHP link table. The link's double quote,
// single quote, blank, backslash and dollar sign become %22, %27, %20, %5C and %24.
QString BuildTableLine(const QString& code, const QString& link);

// Inserts the entry line before the table's last line. Throws IndexError (-1) for an empty list.
void InsertEntry(TextLineList& lines, const QString& line);

// Whether the table already has a line that assigns to $conf['<code>'], in the form kurz writes
// or a hand-written one (ParseTableCode).
bool FindEntry(const TextLineList& lines, const QString& code);

// Refuses (InvalidEntryError, German message naming the character) a code holding a single
// quote, a backslash, a line break or any control character, and a link holding a line break or
// a control character other than the tab. Line breaks are CR, LF, VT, FF, U+0085, U+2028 and
// U+2029; control characters are the codes below 32, 127 and 128 to 159; an unpaired UTF-16
// surrogate is refused in both as well. So is a look-alike that the system code page would write
// as a character the line must not carry (full-width or small quote, backslash, dollar sign).
// An empty code is allowed.
void CheckEntry(const QString& code, const QString& link);

} // namespace kurz
