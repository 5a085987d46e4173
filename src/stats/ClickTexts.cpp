#include "ClickTexts.h"

#include <QLocale>

namespace kurz {

QString GermanCount(qint64 count) {
    return QLocale(QLocale::German, QLocale::Germany).toString(count);
}

QString GermanClickHour(const QDateTime& utcHour) {
    return utcHour.isValid() ? utcHour.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                             : QString();
}

QString ClickCountTip(qint64 people, qint64 robots) {
    return (people == 1 ? QStringLiteral("1 Klick von Menschen")
                        : QStringLiteral("%1 Klicks von Menschen").arg(GermanCount(people))) +
           (robots == 1 ? QStringLiteral("\nnicht gezählt: 1 Aufruf von Robotern")
                        : QStringLiteral("\nnicht gezählt: %1 Aufrufe von Robotern")
                              .arg(GermanCount(robots)));
}

QString StatsRefreshedText(const StatsFetchResult& result) {
    QString text = QStringLiteral("Statistik aktualisiert: ");
    if (result.records == 0) {
        text += QStringLiteral("keine neuen Klicks.");
    } else if (result.records == 1) {
        text += QStringLiteral("1 neuer Klick.");
    } else {
        text += QStringLiteral("%1 neue Klicks.").arg(GermanCount(result.records));
    }
    if (result.skipped == 1) {
        text += QStringLiteral(" 1 Zeile übersprungen.");
    } else if (result.skipped > 1) {
        text += QStringLiteral(" %1 Zeilen übersprungen.").arg(GermanCount(result.skipped));
    }
    return text;
}

} // namespace kurz
