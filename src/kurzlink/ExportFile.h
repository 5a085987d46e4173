#pragma once

#include "KurzError.h"

#include <QByteArray>
#include <QString>

namespace kurz {

class Dialogs;

// A file the user chose that cannot be written; the message is German.
class ExportError : public KurzError {
    using KurzError::KurzError;
};

// Asks the user where to save (caption, suggested file name, filter as for
// Dialogs::askSaveFileName) and writes bytes there whole: the file is the old one or the new
// one, never half written. Returns false when the user cancelled; throws ExportError.
bool SaveExportFile(Dialogs& dialogs, const QString& caption, const QString& suggestedName,
                    const QString& filter, const QByteArray& bytes);

} // namespace kurz
