#pragma once

#include "StatsStore.h"

#include <QByteArray>
#include <QStringList>
#include <QTimeZone>
#include <vector>

namespace kurz {

// The click columns of the link CSV: "Klicks" (people), "Roboter", "Letzter Klick".
QStringList StatsCsvHeader();
// The fields of one code under StatsCsvHeader: numbers without separators, the last click as
// "yyyy-MM-dd HH:mm" in zone (empty when no person clicked).
QStringList StatsCsvFields(const CodeTotals& totals, const QTimeZone& zone);

// "stats --csv": a header line "Code,Klicks,Roboter,Letzter Klick", then one line per code.
// "stats CODE --csv": a header line "Tag,Klicks,Roboter", then one line per day (yyyy-MM-dd,
// UTC). UTF-8, CR LF after every line, every field through CsvField with separator.
QByteArray CodeTotalsCsv(const std::vector<CodeTotals>& totals, const QTimeZone& zone,
                         QChar separator = QLatin1Char(','));
QByteArray DayClicksCsv(const std::vector<DayClicks>& days, QChar separator = QLatin1Char(','));

} // namespace kurz
