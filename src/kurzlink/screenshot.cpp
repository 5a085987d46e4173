// Takes pictures of the window for a look at its layout: card 1 at start, card 1 during a
// cool-down, card 2 with settings, and two message boxes. Usage: kurz_screenshot OUTPUT_FOLDER.
// The window works in a temporary folder of its own, so no kurz.ini of the user is touched.
#include "Clock.h"
#include "CurlFtpClient.h"
#include "QtClipboard.h"
#include "QtDialogs.h"
#include "QtShell.h"
#include "SettingsFile.h"
#include "Tkurz.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

// Grabs the widget into a pixmap and writes it as folder/name.png. It prints "saved" or "FAILED"
// with the path and returns whether the file was written.
bool save(QWidget* widget, const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    const bool saved = widget->grab().save(path);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(path));
    return saved;
}

// Clicks button and photographs the modal box that it opens, then closes the box.
bool shootBox(QPushButton* button, const QString& folder, const QString& name) {
    // The timer is armed before the click because click() runs the modal box's own event loop and
    // returns only after the box is closed. The 500 ms delay gives the box time to appear before
    // it is grabbed and closed.
    bool saved = false;
    QTimer::singleShot(500, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            saved = save(box, folder, name);
            box->close();
        }
    });
    button->click();
    return saved;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // argc is checked after QApplication is built, because QApplication takes its own options out
    // of argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: kurz_screenshot OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // mkpath creates the folder and any missing parents. Its result is not checked; a folder that
    // cannot be made shows up as FAILED saves.
    QDir().mkpath(folder);
    QTemporaryDir work;
    kurz::QtDialogs dialogs;
    kurz::QtClipboard clipboard;
    kurz::QtShell shell;
    kurz::SystemClock clock;
    kurz::CurlFtpClient ftp;
    // The program file is placed in the temporary folder, and kurz.ini is written there later, so
    // the window reads settings from that folder.
    kurz::Tkurz window(kurz::TkurzServices{.dialogs = dialogs,
                                           .clipboard = clipboard,
                                           .shell = shell,
                                           .clock = clock,
                                           .ftp = ftp,
                                           .programFile = work.filePath(QStringLiteral("kurz"))});
    // Message boxes get the window as their parent widget.
    dialogs.setParentWidget(&window);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }
    // Each later shot is written as call && ok, so every picture is still taken after an earlier
    // one has failed.
    bool ok = save(&window, folder, QStringLiteral("card1"));
    ok = shootBox(window.findChild<QPushButton*>(QStringLiteral("btupload")), folder,
                  QStringLiteral("box-error")) &&
         ok;
    ok = shootBox(window.findChild<QPushButton*>(QStringLiteral("btKuerzen")), folder,
                  QStringLiteral("box-warning")) &&
         ok;

    // The settings are saved only after both boxes are taken, so the first two clicks run with no
    // settings file.
    kurz::SaveSettings(work.filePath(QStringLiteral("kurz.ini")), QStringLiteral("webuser"),
                       QStringLiteral("geheim123"), QStringLiteral("ftp.example.de"),
                       QStringLiteral("https://k.example.de/"));
    window.findChild<QLineEdit*>(QStringLiteral("edmachkurz"))
        ->setText(QStringLiteral("https://www.example.de/ein/sehr/langer/pfad?mit=parametern"));
    window.findChild<QPushButton*>(QStringLiteral("btKuerzen"))->click();
    // The window's timer handler is called three times by hand instead of waiting, so the shot
    // shows card 1 part way into the cool-down.
    window.TimerTimer();
    window.TimerTimer();
    window.TimerTimer();
    // The short wait lets pending paint events run before the grab.
    QTest::qWait(50);
    ok = save(&window, folder, QStringLiteral("card1-cooling")) && ok;

    window.findChild<QPushButton*>(QStringLiteral("btKonfig"))->click();
    QTest::qWait(50);
    ok = save(&window, folder, QStringLiteral("card2")) && ok;
    // The exit code is 0 only when every picture was saved.
    return ok ? 0 : 1;
}
