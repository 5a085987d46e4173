/*
 * Writes a list of table entries as CSV text in two forms: comma-separated UTF-8, and
 * semicolon-separated UTF-8 with a byte-order mark for spreadsheet programs. Both go through
 * csvText, which writes a fixed header row and one row per entry via appendRow. Every field,
 * headers included, passes through CsvField, which guards formula starts and quotes as needed.
 */
#include "LinkCsv.h"

#include "TableLine.h"

namespace kurz {

namespace {

// The first characters that make a spreadsheet program read a field as a formula.
bool startsFormula(const QString& text) {
    // A leading "-" counts too, so a field "-5" is written as "'-5".
    return !text.isEmpty() && QStringView(u"=+-@\t\r").contains(text.front());
}

void appendRow(QString& csv, QChar separator, const QString& code, const QString& link,
               const QString& shortLink, const QStringList& more) {
    // The short link is baseAddress with the code appended, without any separator added between
    // them.
    csv += CsvField(code, separator) + separator + CsvField(link, separator) + separator +
           CsvField(shortLink, separator);
    for (const QString& field : more) {
        csv += separator + CsvField(field, separator);
    }
    csv += QStringLiteral("\r\n");
}

QString csvText(const std::vector<TableEntryLine>& entries, const QString& baseAddress,
                QChar separator, const CsvColumns& more) {
    // Without extra headers, fields is never called, so it may be left empty.
    const bool withMore = !more.header.isEmpty();
    QString csv;
    appendRow(csv, separator, QStringLiteral("Code"), QStringLiteral("Link"),
              QStringLiteral("Kurzlink"), more.header);
    for (const TableEntryLine& entry : entries) {
        appendRow(csv, separator, entry.code, entry.link, baseAddress + entry.code,
                  withMore ? more.fields(entry) : QStringList());
    }
    return csv;
}

} // namespace

QString CsvField(const QString& text, QChar separator) {
    // The apostrophe is added before quoting is decided: "=1,2" becomes "\"'=1,2\"" with ',' as
    // separator.
    QString field = startsFormula(text) ? QLatin1Char('\'') + text : text;
    const bool quoted = field.contains(separator) || field.contains(QLatin1Char('"')) ||
                        field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n'));
    if (!quoted) {
        return field;
    }
    // Doubles each quote: say "hi" becomes "say ""hi""" inside the outer quotes.
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

QByteArray LinksCsv(const std::vector<TableEntryLine>& entries, const QString& baseAddress,
                    const CsvColumns& more) {
    return csvText(entries, baseAddress, QLatin1Char(','), more).toUtf8();
}

QByteArray SpreadsheetLinksCsv(const std::vector<TableEntryLine>& entries,
                               const QString& baseAddress, const CsvColumns& more) {
    // These three bytes are the UTF-8 byte-order mark.
    return QByteArray("\xEF\xBB\xBF") +
           csvText(entries, baseAddress, QLatin1Char(';'), more).toUtf8();
}

} // namespace kurz
