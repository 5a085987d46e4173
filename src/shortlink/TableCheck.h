#pragma once

#include <QByteArray>

namespace kurz {

class TextLineList;

// Where a new entry goes into the link table: before the closing ?> when the table ends with a
// line that is just ?> (blank lines after it stay after it), else at the very end (a table without
// closing tag). Throws UnreadableTableError when an entry there would land outside PHP and be
// printed instead of stored: the last line ends with ?> after other code, or text follows a
// closing ?> line and no later line opens PHP again.
int TableInsertionPoint(const TextLineList& table);

// Refuses (UnreadableTableError, a German message naming the reason and the remedy) a link table
// that the resolver cannot read or in which a new entry would not take effect: downloaded bytes in
// UTF-16 or UTF-32 (by byte-order mark or by the NUL bytes of the first characters), a first line
// that is not <?php, an insertion point that TableInsertionPoint refuses. (Only a closing ?> and
// blank lines can follow the insertion point, so no $conf = array(); can wipe the new entry.)
void CheckTable(const QByteArray& downloaded, const TextLineList& table);

} // namespace kurz
