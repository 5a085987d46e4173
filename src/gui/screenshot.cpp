// Takes pictures of the window for a look at its layout: card 1 at start, card 1 during a
// cool-down, card 2 with settings, and two message boxes; with a server given, card 1 during a
// publish to it and the box of the settings check as well.
// Usage: kurz_screenshot OUTPUT_FOLDER [HOST USER PASSWORD]   (the password may come in the
// environment variable KURZ_SCREENSHOT_PASSWORD instead)
// The window works in a temporary folder of its own, so no kurz.ini of the user is touched.
#include "DesktopWindow.h"
#include "SettingsFile.h"
#include "SettingsPlace.h"
#include "WidgetPicture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

// Clicks button and photographs the modal box that it opens (within 20 s: the settings check
// asks the servers first), then closes the box.
bool shootBox(QPushButton* button, const QString& folder, const QString& name) {
    bool saved = false;
    QTimer look;
    look.setInterval(100);
    int looks = 0;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            QTest::qWait(200); // laid out and painted
            look.stop();
            saved = kurz::SaveWidgetPicture(box, folder, name);
            box->close();
        } else if (++looks > 200) {
            look.stop();
        }
    });
    look.start();
    button->click();
    return saved;
}

// Clicks "Hochladen" and photographs the window once the status line shows a step of the
// publish; the publish then goes on to its end.
bool shootPublish(kurz::Tkurz& window, const QString& folder) {
    auto* status = window.findChild<QLabel*>(QStringLiteral("lbresult"));
    bool saved = false;
    QTimer look;
    look.setInterval(100);
    int looks = 0;
    QObject::connect(&look, &QTimer::timeout, [&] {
        ++looks;
        if (status->text().startsWith(QStringLiteral("Lade")) || looks > 100) {
            look.stop();
            saved = kurz::SaveWidgetPicture(&window, folder, QStringLiteral("card1-publishing"));
        }
    });
    look.start();
    window.findChild<QPushButton*>(QStringLiteral("btupload"))->click();
    return saved;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2 && argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: kurz_screenshot OUTPUT_FOLDER [HOST USER [PASSWORD]]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    QTemporaryDir work;
    const QString programFile = work.filePath(QStringLiteral("kurz"));
    kurz::DesktopWindow desktop(programFile, kurz::NoKeyring(),
                                kurz::ProgramWebSpace(kurz::SettingsFilePath(programFile)));
    kurz::Tkurz& window = desktop.window();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }
    bool ok = kurz::SaveWidgetPicture(&window, folder, QStringLiteral("card1"));
    ok = shootBox(window.findChild<QPushButton*>(QStringLiteral("btupload")), folder,
                  QStringLiteral("box-error")) &&
         ok;
    ok = shootBox(window.findChild<QPushButton*>(QStringLiteral("btKuerzen")), folder,
                  QStringLiteral("box-warning")) &&
         ok;

    const bool publish = argc >= 4;
    const QString password = argc == 5 ? QString::fromLocal8Bit(argv[4])
                                       : qEnvironmentVariable("KURZ_SCREENSHOT_PASSWORD");
    kurz::SaveSettings(work.filePath(QStringLiteral("kurz.ini")),
                       publish ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("webuser"),
                       publish ? password : QStringLiteral("geheim123"),
                       publish ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("ftp.example.de"),
                       QStringLiteral("https://k.example.de/"));
    window.findChild<QLineEdit*>(QStringLiteral("edmachkurz"))
        ->setText(QStringLiteral("https://www.example.de/ein/sehr/langer/pfad?mit=parametern"));
    window.findChild<QPushButton*>(QStringLiteral("btKuerzen"))->click();
    window.TimerTimer();
    window.TimerTimer();
    window.TimerTimer();
    QTest::qWait(50);
    ok = kurz::SaveWidgetPicture(&window, folder, QStringLiteral("card1-cooling")) && ok;

    if (publish) {
        ok = shootPublish(window, folder) && ok;
    }

    window.findChild<QPushButton*>(QStringLiteral("btKonfig"))->click();
    QTest::qWait(50);
    ok = kurz::SaveWidgetPicture(&window, folder, QStringLiteral("card2")) && ok;
    if (publish) {
        // "Prüfen" with the server's settings; the base address is the example one.
        ok = shootBox(window.findChild<QPushButton*>(QStringLiteral("btPruefen")), folder,
                      QStringLiteral("box-check")) &&
             ok;
    }
    return ok ? 0 : 1;
}
