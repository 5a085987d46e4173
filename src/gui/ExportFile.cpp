/*
 * Suggests file names derived from outside text and writes export files whole through QSaveFile.
 * SaveExportFile asks for a path and then calls WriteExportFile.
 */
#include "ExportFile.h"

#include "Dialogs.h"

#include <QDir>
#include <QSaveFile>

namespace kurz {

namespace {

constexpr qsizetype MaxNamePart = 64;

bool isNameCharacter(QChar c) {
    const char16_t unit = c.unicode();
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') ||
           (unit >= u'0' && unit <= u'9') || unit == u'-' || unit == u'_';
}

} // namespace

QString SuggestedFileName(const QString& prefix, const QString& text, const QString& fallback,
                          const QString& extension) {
    QString part;
    bool usable = false;
    for (const QChar c : text) {
        if (isNameCharacter(c)) {
            part += c;
            // Only ASCII letters and digits reach here, so text made only of '-' and '_' leaves
            // usable false and the fallback is used.
            usable = usable || c.isLetterOrNumber();
        } else if (!part.endsWith(QLatin1Char('_'))) {
            part += QLatin1Char('_');
        }
    }
    while (part.startsWith(QLatin1Char('_'))) {
        part.remove(0, 1);
    }
    // Trailing '_' is trimmed after truncation, because the cut may end on one.
    part.truncate(MaxNamePart);
    while (part.endsWith(QLatin1Char('_'))) {
        part.chop(1);
    }
    return prefix + (usable ? part : fallback) + extension;
}

bool SaveExportFile(Dialogs& dialogs, const QString& caption, const QString& suggestedName,
                    const QString& filter, const QByteArray& bytes) {
    const QString path = dialogs.askSaveFileName(caption, suggestedName, filter);
    // An empty path means the user cancelled, and nothing is written.
    if (path.isEmpty()) {
        return false;
    }
    WriteExportFile(path, bytes);
    return true;
}

void WriteExportFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and commit replaces the target, so any failed step
    // leaves the old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw ExportError(QStringLiteral("Die Datei „") + QDir::toNativeSeparators(path) +
                          QStringLiteral("“ kann nicht gespeichert werden: ") + file.errorString());
    }
}

} // namespace kurz
