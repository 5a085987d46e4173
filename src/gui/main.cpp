// The program kurz: the window "Links verkürzen" with the real desktop adapters, the desktop's
// keyring and the publishing module. It takes no arguments of its own. The keyring and the
// publishing module come from kurz-transports.so when first asked for: the start needs neither.
#include "DesktopWindow.h"
#include "LazyKeyring.h"
#include "LazyWebSpace.h"
#include "ProcessHardening.h"
#include "QtGerman.h"
#include "SettingsPlace.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // The password will be in memory: no core file may hold it.
    kurz::ForbidCoreDumps();
    QApplication app(argc, argv);
    // The window is German whatever the desktop's language: Qt's own texts follow it. Loaded
    // before the window exists: the load takes 0.06 ms, while a load after the show sends every
    // widget a LanguageChange and repaints the window (0.6 ms of CPU more, bench/startup).
    kurz::LoadQtGerman(app);
    // The name of the installed kurz.desktop: docks group the window under its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("kurz"));
    const QString programFile = QCoreApplication::applicationFilePath();
    kurz::LazyKeyring keyring(programFile);
    kurz::DesktopWindow desktop(
        programFile, keyring, kurz::LazyWebSpace(programFile, kurz::SettingsFilePath(programFile)));
    desktop.window().show();
    return app.exec();
}
