// The program kurz: the window "Links verkürzen" with the real desktop adapters, the desktop's
// keyring and the publishing module. It takes no arguments of its own.
#include "DesktopWindow.h"
#include "SecretServiceStore.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The name of the installed kurz.desktop: docks group the window under its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("kurz"));
    kurz::SecretServiceStore keyring;
    kurz::DesktopWindow desktop(QCoreApplication::applicationFilePath(), keyring);
    desktop.window().show();
    return app.exec();
}
