#pragma once

#include <QByteArray>

namespace kurz {

class TextLineList;

// Where a new entry goes into the link table so that it takes effect: before the last line that
// is not blank, unless that line is an entry, the creation of the array ($conf = array();) or the
// opening tag, then at the end; before return $conf; wherever that stands (PHP reads no
// further). So a table may end with ?>, return $conf;, a comment, the } of a block or a call.
// Throws UnreadableTableError where no such point exists: the last line ends with ?> after
// other code or opens PHP before other code, or text follows a closing ?> and no later line
// opens PHP again. The point is safe only in a table whose lines CheckTable accepts (a block
// comment over several lines could swallow it).
int TableInsertionPoint(const TextLineList& table);

// The one rule for a link table kurz changes. Refuses (UnreadableTableError, a German message
// naming the reason, the line and the remedy) a table that the resolver cannot read, that PHP
// might read otherwise than kurz, or in which a new entry would not take effect: downloaded
// bytes in UTF-16 or UTF-32 (by byte-order mark or by the NUL bytes of the first characters), a
// first line that is not <?php, an insertion point that TableInsertionPoint refuses, and any
// line kurz does not understand completely (TableLineKind::Other; outside PHP anything but a
// blank line or <?php; an entry or $conf = array(); after return $conf;).
void CheckTable(const QByteArray& downloaded, const TextLineList& table);

} // namespace kurz
