#include "LinkCsv.h"

#include "TableLine.h"

namespace kurz {

namespace {

// The first characters that make a spreadsheet program read a field as a formula.
bool startsFormula(const QString& text) {
    return !text.isEmpty() && QStringView(u"=+-@\t\r").contains(text.front());
}

void appendRow(QString& csv, const QString& code, const QString& link, const QString& shortLink) {
    const QChar comma = QLatin1Char(',');
    csv += CsvField(code, comma) + comma + CsvField(link, comma) + comma +
           CsvField(shortLink, comma) + QStringLiteral("\r\n");
}

} // namespace

QString CsvField(const QString& text, QChar separator) {
    QString field = startsFormula(text) ? QLatin1Char('\'') + text : text;
    const bool quoted = field.contains(separator) || field.contains(QLatin1Char('"')) ||
                        field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n'));
    if (!quoted) {
        return field;
    }
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

QByteArray LinksCsv(const std::vector<TableEntryLine>& entries, const QString& baseAddress) {
    QString csv;
    appendRow(csv, QStringLiteral("Code"), QStringLiteral("Link"), QStringLiteral("Kurzlink"));
    for (const TableEntryLine& entry : entries) {
        appendRow(csv, entry.code, entry.link, baseAddress + entry.code);
    }
    return csv.toUtf8();
}

} // namespace kurz
