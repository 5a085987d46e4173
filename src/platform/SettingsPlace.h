#pragma once

#include <QString>

namespace kurz {

// Where kurz.ini is kept. Portable use first: beside the program file, when a kurz.ini is there
// already or the program's folder lets the program make new files. Otherwise in the user's
// configuration folder: $XDG_CONFIG_HOME/kurz/kurz.ini, or ~/.config/kurz/kurz.ini when
// XDG_CONFIG_HOME is unset, empty or not an absolute path.
QString SettingsFilePath(const QString& programFile);

// Makes the folder that is to hold the file at path when it is missing, that folder for its
// owner only (0700), missing folders above it as usual. An existing folder is left as it is.
// Throws CreateError naming path.
void MakeFolderFor(const QString& path);

// Whether the process may make new files in folder.
bool IsWritableFolder(const QString& folder);

} // namespace kurz
