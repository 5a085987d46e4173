/*
 * Builds CSV text for the stats command. appendRow joins the fields through CsvField with the
 * chosen separator and ends each line with CR LF. Each exporter writes a header row, then one row
 * per code or per day, and encodes the whole text as UTF-8 at the end.
 */
#include "StatsCsv.h"

#include "LinkCsv.h"

namespace kurz {

namespace {

void appendRow(QString& csv, const QStringList& fields, QChar separator) {
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            csv += separator;
        }
        csv += CsvField(fields[i], separator);
    }
    csv += QStringLiteral("\r\n");
}

} // namespace

QStringList StatsCsvHeader() {
    return {QStringLiteral("Klicks"), QStringLiteral("Roboter"), QStringLiteral("Letzter Klick")};
}

QStringList StatsCsvFields(const CodeTotals& totals, const QTimeZone& zone) {
    // An invalid lastClick, meaning no stored person click, leaves the field empty instead of
    // holding a formatted time.
    const QString last =
        totals.lastClick.isValid()
            ? totals.lastClick.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH:mm"))
            : QString();
    return {QString::number(totals.people), QString::number(totals.robots), last};
}

QByteArray CodeTotalsCsv(const std::vector<CodeTotals>& totals, const QTimeZone& zone,
                         QChar separator) {
    QString csv;
    // The Code column is put in front, so the totals export shares its click columns with
    // StatsCsvHeader and StatsCsvFields.
    appendRow(csv, QStringList{QStringLiteral("Code")} + StatsCsvHeader(), separator);
    for (const CodeTotals& code : totals) {
        appendRow(csv, QStringList{code.code} + StatsCsvFields(code, zone), separator);
    }
    return csv.toUtf8();
}

QByteArray DayClicksCsv(const std::vector<DayClicks>& days, QChar separator) {
    QString csv;
    appendRow(csv, {QStringLiteral("Tag"), QStringLiteral("Klicks"), QStringLiteral("Roboter")},
              separator);
    for (const DayClicks& day : days) {
        appendRow(csv,
                  {day.day.toString(Qt::ISODate), QString::number(day.people),
                   QString::number(day.robots)},
                  separator);
    }
    return csv.toUtf8();
}

} // namespace kurz
