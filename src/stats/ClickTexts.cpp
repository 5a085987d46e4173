/*
 * Formats click counts and click hours as German text for the window and the command line.
 */
#include "ClickTexts.h"

#include <QLocale>

namespace kurz {

QString GermanCount(qint64 count) {
    // German digit grouping: 1204 becomes "1.204".
    return QLocale(QLocale::German, QLocale::Germany).toString(count);
}

QString GermanClickHour(const QDateTime& utcHour) {
    // toLocalTime uses the machine's time zone, so the same UTC hour can show differently on
    // another machine.
    return utcHour.isValid() ? utcHour.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                             : QString();
}

QString ClickCountTip(qint64 people, qint64 robots) {
    // Only exactly 1 takes the singular; the robots line is always added, so 0 robots gives "nicht
    // gezählt: 0 Aufrufe von Robotern".
    return (people == 1 ? QStringLiteral("1 Klick von Menschen")
                        : QStringLiteral("%1 Klicks von Menschen").arg(GermanCount(people))) +
           (robots == 1 ? QStringLiteral("\nnicht gezählt: 1 Aufruf von Robotern")
                        : QStringLiteral("\nnicht gezählt: %1 Aufrufe von Robotern")
                              .arg(GermanCount(robots)));
}

QString StatsRefreshedText(qint64 people, qint64 robots, qint64 skipped) {
    QString text = QStringLiteral("Statistik aktualisiert: ");
    if (people == 0) {
        text += QStringLiteral("keine neuen Klicks");
    } else if (people == 1) {
        text += QStringLiteral("1 neuer Klick");
    } else {
        text += QStringLiteral("%1 neue Klicks").arg(GermanCount(people));
    }
    // With 0 robots and 0 skipped lines, 5 people give only "Statistik aktualisiert: 5 neue
    // Klicks."
    if (robots > 0) {
        text += QStringLiteral(" (dazu %1 von Robotern)").arg(GermanCount(robots));
    }
    text += QLatin1Char('.');
    if (skipped == 1) {
        text += QStringLiteral(" 1 Zeile übersprungen.");
    } else if (skipped > 1) {
        text += QStringLiteral(" %1 Zeilen übersprungen.").arg(GermanCount(skipped));
    }
    return text;
}

} // namespace kurz
