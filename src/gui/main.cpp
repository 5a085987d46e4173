// The program kurz: the window "Links verkürzen" with the real desktop adapters, the desktop's
// keyring and the publishing module. It takes no arguments of its own.
#include "DesktopWindow.h"
#include "ProcessHardening.h"
#include "QtGerman.h"
#include "SecretServiceStore.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // The password will be in memory: no core file may hold it.
    kurz::ForbidCoreDumps();
    QApplication app(argc, argv);
    // The window is German whatever the desktop's language: Qt's own texts follow it.
    kurz::LoadQtGerman(app);
    // The name of the installed kurz.desktop: docks group the window under its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("kurz"));
    kurz::SecretServiceStore keyring;
    kurz::DesktopWindow desktop(QCoreApplication::applicationFilePath(), keyring);
    desktop.window().show();
    return app.exec();
}
