/*
 * Derives the default error report's caption from the program path and its text from a message.
 */
#include "ErrorReport.h"

#include <QFileInfo>

namespace kurz {

QString ApplicationTitle(const QString& programFilePath) {
    QString name = QFileInfo(programFilePath).fileName();
    // Cuts at the first stop: "KURZ.tool.exe" gives "KURZ", then "Kurz".
    const qsizetype stop = name.indexOf(QLatin1Char('.'));
    if (stop >= 0) {
        name.truncate(stop);
    }
    if (name.isEmpty()) {
        return name;
    }
    return name.left(1) + name.mid(1).toLower();
}

QString WithFullStop(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.') {
        return message + QLatin1Char('.');
    }
    return message;
}

} // namespace kurz
