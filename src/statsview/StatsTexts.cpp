/*
 * Builds the German texts of the statistics view. Every count goes through one German-locale
 * formatter, so the clicks line and the skipped-lines line both get thousands separators; the last
 * click's hour is turned from UTC into local time before it is formatted.
 */
#include "StatsTexts.h"

#include <QLocale>

namespace kurz {

QString GermanNumber(qint64 number) {
    return QLocale(QLocale::German, QLocale::Germany).toString(number);
}

QString ClicksText(qint64 people, qint64 robots) {
    return QStringLiteral("Klicks: %1 (dazu %2 von Robotern)")
        .arg(GermanNumber(people), GermanNumber(robots));
}

// An invalid hour means no click by a person yet and gives "noch keiner"; a valid one is converted
// to the machine's local zone first, so the shown hour can differ from the stored UTC hour.
QString LastClickText(const QDateTime& utcHour) {
    return QStringLiteral("Letzter Klick: ") +
           (utcHour.isValid() ? utcHour.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                              : QStringLiteral("noch keiner"));
}

QString DayLabel(QDate day) {
    return day.toString(QStringLiteral("dd.MM."));
}

// Only exactly one line takes the singular; zero and every other count take the plural.
QString SkippedLinesText(qint64 lines) {
    if (lines == 1) {
        return QStringLiteral("1 Zeile der Protokolle konnte nicht gelesen werden.");
    }
    return QStringLiteral("%1 Zeilen der Protokolle konnten nicht gelesen werden.")
        .arg(GermanNumber(lines));
}

QString ForgetQuestion(const QString& code) {
    return QStringLiteral("Die Statistik des Links „%1“ löschen?\r\rDie gezählten Klicks dieses "
                          "Links gehen verloren.")
        .arg(code);
}

} // namespace kurz
