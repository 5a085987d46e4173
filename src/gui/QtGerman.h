#pragma once

class QCoreApplication;

namespace kurz {

// Installs Qt's own German translations (qtbase_de from Qt's translations folder, Debian package
// qt6-translations-l10n) in app, so that file dialogs, the context menus of the edit fields and
// the standard buttons speak German like the rest of the window. False when the file is
// missing: Qt's texts then stay English and everything else works.
bool LoadQtGerman(QCoreApplication& app);

} // namespace kurz
