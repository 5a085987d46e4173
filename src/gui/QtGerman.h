#pragma once

class QCoreApplication;

namespace kurz {

// Installs Qt's own German translations (qtbase_de from Qt's translations folder, Debian package
// qt6-translations-l10n) in app, so that file dialogs, the context menus of the edit fields and
// the standard buttons speak German like the rest of the window. False when the file is
// missing: Qt's texts then stay English and everything else works.
bool LoadQtGerman(QCoreApplication& app);

// The program's rule for when: LoadQtGerman runs in the first round of app's event loop, called
// right after the window's show() has sent the map request, so the start does not wait for it.
// It still comes before any input is handled, and Qt's texts appear only on input (context
// menus, dialogs); the one Qt text the window takes earlier is a key name in a tooltip
// ("Alt+L"), which German writes the same.
void LoadQtGermanOnceRunning(QCoreApplication& app);

} // namespace kurz
