// The program kurz: the window "Links verkürzen" with the real desktop adapters and the FTP
// client. It takes no arguments of its own.
#include "Clock.h"
#include "CurlFtpClient.h"
#include "QtClipboard.h"
#include "QtDialogs.h"
#include "QtShell.h"
#include "Tkurz.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    kurz::QtDialogs dialogs;
    kurz::QtClipboard clipboard;
    kurz::QtShell shell;
    kurz::SystemClock clock;
    kurz::CurlFtpClient ftp;
    kurz::Tkurz window(kurz::TkurzServices{
        .dialogs = dialogs,
        .clipboard = clipboard,
        .shell = shell,
        .clock = clock,
        .ftp = ftp,
        .programFile = QCoreApplication::applicationFilePath(),
    });
    dialogs.setParentWidget(&window);
    window.show();
    return app.exec();
}
