#pragma once

#include <QtGlobal>

#include <QDateTime>
#include <QString>

namespace kurz {

// The click counts as the window and the command line show them, in German.

// A count with the thousands separator: "1.204".
QString GermanCount(qint64 count);
// The hour of a last click (UTC) in local time: "16.12.2026 14:00"; empty when it is invalid
// (no person clicked).
QString GermanClickHour(const QDateTime& utcHour);
// What a count of clicks by people leaves out: "1.204 Klicks von Menschen" and, on a line of its
// own, "nicht gezählt: 37 Aufrufe von Robotern".
QString ClickCountTip(qint64 people, qint64 robots);
// What "Statistik aktualisieren" brought, counted as the list's "Klicks" column counts: the new
// clicks by people, the robots' calls apart ("Statistik aktualisiert: 12 neue Klicks (dazu 2 von
// Robotern).") and, when lines were skipped, " 3 Zeilen übersprungen."
QString StatsRefreshedText(qint64 people, qint64 robots, qint64 skipped);

} // namespace kurz
