#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace kurz {

// The statistics view's texts, German.
namespace statstext {

inline constexpr char16_t AllLinks[] = u"Alle Links";
inline constexpr char16_t People[] = u"Menschen";
inline constexpr char16_t Robots[] = u"Roboter";
inline constexpr char16_t NoReferrers[] = u"Keine Klicks von anderen Websites.";
inline constexpr char16_t NoStore[] =
    u"Noch keine Statistik. „Statistik aktualisieren“ in der Liste der Links holt die Klicks vom "
    u"Webspace.";

} // namespace statstext

// A count in German form, with thousands separators: "1.204".
QString GermanNumber(qint64 number);
// "Klicks: 1.204 (dazu 37 von Robotern)".
QString ClicksText(qint64 people, qint64 robots);
// "Letzter Klick: 16.12.2026 14:00" for the hour (UTC) of the last click by a person, shown in
// local time; "Letzter Klick: noch keiner" when it is invalid.
QString LastClickText(const QDateTime& utcHour);
// A day on the chart's axis: "16.12.".
QString DayLabel(QDate day);
// "N Zeilen der Protokolle konnten nicht gelesen werden." (one: "1 Zeile … konnte …").
QString SkippedLinesText(qint64 lines);
// The question before "Statistik löschen" forgets the counts of code.
QString ForgetQuestion(const QString& code);

} // namespace kurz
