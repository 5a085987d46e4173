/*
 * Asks the dialogs for a path, then writes the bytes through QSaveFile, which replaces the target
 * only when commit succeeds. An empty path counts as a cancel and returns false; any failed open,
 * short write or commit throws ExportError with the native path and Qt's error text.
 */
#include "ExportFile.h"

#include "Dialogs.h"

#include <QDir>
#include <QSaveFile>

namespace kurz {

bool SaveExportFile(Dialogs& dialogs, const QString& caption, const QString& suggestedName,
                    const QString& filter, const QByteArray& bytes) {
    const QString path = dialogs.askSaveFileName(caption, suggestedName, filter);
    if (path.isEmpty()) {
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw ExportError(QStringLiteral("Die Datei „") + QDir::toNativeSeparators(path) +
                          QStringLiteral("“ kann nicht gespeichert werden: ") + file.errorString());
    }
    return true;
}

} // namespace kurz
