/*
 * Builds the German exceptions for files that cannot be opened or created. Each one names the
 * absolute path with native separators and appends the system's reason.
 */
#include "FileErrors.h"

#include <QDir>
#include <QFileInfo>

namespace kurz {

namespace {

QString fullPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The system's error text without trailing blanks and full stops.
QString trimmedReason(QString reason) {
    // For example, "No such file or directory. " becomes "No such file or directory", so that a
    // reason ending in a full stop is not doubled.
    while (!reason.isEmpty() && (reason.back() == u'.' || reason.back().isSpace())) {
        reason.chop(1);
    }
    return reason;
}

} // namespace

OpenError FileOpenError(const QString& path, const QString& reason) {
    return OpenError(QStringLiteral("Datei %1 kann nicht geöffnet werden. %2")
                         .arg(fullPath(path), trimmedReason(reason)));
}

CreateError FileCreateError(const QString& path, const QString& reason) {
    return CreateError(QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2")
                           .arg(fullPath(path), trimmedReason(reason)));
}

} // namespace kurz
