#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace kurz {

struct TableEntryLine;

// Columns a caller appends after "Code,Link,Kurzlink": their header, and the fields of each entry
// under it (as many). None when header is empty.
struct CsvColumns {
    QStringList header;
    std::function<QStringList(const TableEntryLine& entry)> fields;
};

// The entries as CSV for backup and for moving to another system: a header line "Code,Link,
// Kurzlink", then one line per entry with its code, link and short link (baseAddress followed by
// the code), then the fields of more (if any). UTF-8 without byte-order mark, CR LF after every
// line, every field through CsvField with the separator ','.
QByteArray LinksCsv(const std::vector<TableEntryLine>& entries, const QString& baseAddress,
                    const CsvColumns& more = {});

// The entries as CSV in the form German spreadsheet programs (LibreOffice Calc, Excel with German
// settings) open by double click: as LinksCsv, but UTF-8 with byte-order mark and ';' as the
// separator, every field through CsvField with the separator ';'.
QByteArray SpreadsheetLinksCsv(const std::vector<TableEntryLine>& entries,
                               const QString& baseAddress, const CsvColumns& more = {});

// One field of a CSV line, as every CSV form kurz writes puts it, whatever its separator. A field
// beginning with = + - @, tab or CR, which a spreadsheet program would take for a formula, gets a
// leading ' (as OWASP recommends against CSV injection), so that it shows as text. A field
// holding the separator, a double quote, CR or LF is then put in double quotes with each double
// quote doubled (RFC 4180).
QString CsvField(const QString& text, QChar separator);

} // namespace kurz
