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

// The file name to suggest for saving something named after outside text (a code of the table):
// prefix, then text with every run of characters outside A–Z a–z 0–9 - _ turned into one "_"
// (so no folder separator, "..", control, format or bidi character), "_" trimmed at both ends,
// at most 64 characters of it, then extension (with its dot). When no letter or digit is left,
// fallback takes the place of the text. prefix, fallback and extension are the program's own.
QString SuggestedFileName(const QString& prefix, const QString& text, const QString& fallback,
                          const QString& extension);

// Asks the user where to save (caption, suggested file name, filter as for
// Dialogs::askSaveFileName) and writes bytes there whole: the file is the old one or the new
// one, never half written. Returns false when the user cancelled; throws ExportError.
// Writes bytes to path whole (the old file or the new one, never half written); throws
// ExportError.
void WriteExportFile(const QString& path, const QByteArray& bytes);

bool SaveExportFile(Dialogs& dialogs, const QString& caption, const QString& suggestedName,
                    const QString& filter, const QByteArray& bytes);

} // namespace kurz
