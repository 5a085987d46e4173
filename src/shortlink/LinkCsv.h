#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace kurz {

struct TableEntryLine;

// The entries as CSV for backup and for moving to another system: a header line "Code,Link,
// Kurzlink", then one line per entry with its code, link and short link (baseAddress followed by
// the code). UTF-8 without byte-order mark, CR LF after every line; a field holding a comma,
// a double quote, CR or LF is put in double quotes with each double quote doubled (RFC 4180).
QByteArray LinksCsv(const std::vector<TableEntryLine>& entries, const QString& baseAddress);

} // namespace kurz
