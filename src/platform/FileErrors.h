#pragma once

#include "KurzError.h"

#include <QString>

namespace kurz {

// The open and create errors of a file, naming its full path and the system's reason (without
// trailing full stops): "Datei <path> kann nicht geöffnet werden. <reason>" and
// "Datei "<path>" kann nicht erstellt werden. <reason>".
OpenError FileOpenError(const QString& path, const QString& reason);
CreateError FileCreateError(const QString& path, const QString& reason);

} // namespace kurz
