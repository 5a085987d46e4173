#include "LinkCsv.h"

#include "TableLine.h"

namespace kurz {

namespace {

QString csvField(const QString& text) {
    const bool quoted = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                        text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    if (!quoted) {
        return text;
    }
    QString field = text;
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

void appendRow(QString& csv, const QString& code, const QString& link, const QString& shortLink) {
    csv += csvField(code) + QLatin1Char(',') + csvField(link) + QLatin1Char(',') +
           csvField(shortLink) + QStringLiteral("\r\n");
}

} // namespace

QByteArray LinksCsv(const std::vector<TableEntryLine>& entries, const QString& baseAddress) {
    QString csv;
    appendRow(csv, QStringLiteral("Code"), QStringLiteral("Link"), QStringLiteral("Kurzlink"));
    for (const TableEntryLine& entry : entries) {
        appendRow(csv, entry.code, entry.link, baseAddress + entry.code);
    }
    return csv.toUtf8();
}

} // namespace kurz
