// The program kurz: the window "Links verkürzen" with the real desktop adapters, the desktop's
// keyring and the FTP client. It takes no arguments of its own.
#include "Clock.h"
#include "CurlFtpClient.h"
#include "QtClipboard.h"
#include "QtDialogs.h"
#include "QtShell.h"
#include "SecretServiceStore.h"
#include "Tkurz.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The name of the installed kurz.desktop: docks group the window under its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("kurz"));
    kurz::QtDialogs dialogs;
    kurz::QtClipboard clipboard;
    kurz::QtShell shell;
    kurz::SystemClock clock;
    kurz::CurlFtpClient ftp;
    kurz::SecretServiceStore keyring;
    kurz::Tkurz window(kurz::TkurzServices{
        .dialogs = dialogs,
        .clipboard = clipboard,
        .shell = shell,
        .clock = clock,
        .ftp = ftp,
        .programFile = QCoreApplication::applicationFilePath(),
        .passwords = keyring,
    });
    dialogs.setParentWidget(&window);
    window.show();
    return app.exec();
}
