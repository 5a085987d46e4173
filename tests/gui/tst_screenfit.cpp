// Every dialog fits the available area of a small screen at scale factor 2 and keeps its buttons
// on it: a 1600 × 1000 screen of the offscreen platform, 800 × 500 logical pixels.
#include "ClickLabel.h"
#include "DeletedLinksDialog.h"
#include "LinkListDialog.h"
#include "QrDialog.h"
#include "ScreenFit.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every push button of the dialog lies whole inside the screen's available area.
void verifyOnScreen(QWidget* dialog) {
    // The whole frame, window decoration included, must fit before any button is looked at; the
    // message names the dialog, its frame position and size, and the room, so a failing case shows
    // by how much it overhangs.
    const QRect room = dialog->screen()->availableGeometry();
    QVERIFY2(room.contains(dialog->frameGeometry()),
             qPrintable(QStringLiteral("%1 at %2,%3 %4×%5 in %6×%7")
                            .arg(dialog->objectName())
                            .arg(dialog->frameGeometry().x())
                            .arg(dialog->frameGeometry().y())
                            .arg(dialog->frameGeometry().width())
                            .arg(dialog->frameGeometry().height())
                            .arg(room.width())
                            .arg(room.height())));
    // findChildren searches recursively, so buttons inside nested layouts and group boxes count as
    // well; an empty list fails, since a dialog without buttons would pass the loop without
    // checking anything.
    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    QVERIFY(!buttons.isEmpty());
    for (const QPushButton* button : buttons) {
        // A button's own geometry is relative to its parent, so its top-left corner is mapped to
        // global coordinates to get where it really lies on the screen.
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        QVERIFY2(room.contains(onScreen), qPrintable(button->objectName()));
    }
}

} // namespace

class TestScreenFit : public QObject {
    Q_OBJECT

  private slots:
    void screenIsSmallAndScaled();
    void oversizedDialogIsShrunk();
    void linkListFits();
    void deletedLinksFit();
    void qrCodeFits();
};

void TestScreenFit::screenIsSmallAndScaled() {
    // 1600 × 1000 device pixels from the configuration file, divided by QT_SCALE_FACTOR 2, give
    // 800 × 500; the file sets dpr 1, so a ratio of 2.0 can only come from the scale factor.
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(800, 500));
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
}

// A dialog whose minimum size and own size exceed the screen.
void TestScreenFit::oversizedDialogIsShrunk() {
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("big"));
    new QPushButton(QStringLiteral("OK"), &dialog);
    // The minimum of 900 × 600 is larger than the 800 × 500 room in both directions, so shrinking
    // the size alone cannot bring this dialog inside it.
    dialog.setMinimumSize(900, 600);
    dialog.resize(1000, 700);
    // FitToScreen runs before show, so the first exposed frame is the one that is checked.
    kurz::FitToScreen(dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    verifyOnScreen(&dialog);
}

void TestScreenFit::linkListFits() {
    WindowFixture f;
    f.saveSettings("webuser", "geheim", "ftp.example.de", "https://k.example.de/");
    f.web.setTable("<?php\r\n$conf['x1'] = \"https://example.org/\";\r\n?>\r\n");
    f.window->show();
    emit f.child<kurz::ClickLabel>("Links")->clicked();
    auto* list = f.window->findChild<kurz::LinkListDialog*>();
    QVERIFY(list);
    QSignalSpy idle(list, &kurz::LinkListDialog::idle);
    // When the list is no longer busy its idle signal may already have fired, so the test waits up
    // to ten seconds only while isBusy is true.
    QVERIFY(!list->isBusy() || idle.wait(10000));
    QVERIFY(QTest::qWaitForWindowExposed(list));
    verifyOnScreen(list);
    list->close();
}

void TestScreenFit::deletedLinksFit() {
    WindowFixture f;
    f.saveSettings("webuser", "geheim", "ftp.example.de", "https://k.example.de/");
    f.web.setTable("<?php\r\n$conf['x1'] = \"https://example.org/\";\r\n?>\r\n");
    f.window->show();
    emit f.child<kurz::ClickLabel>("Links")->clicked();
    auto* list = f.window->findChild<kurz::LinkListDialog*>();
    QVERIFY(list);
    QSignalSpy idle(list, &kurz::LinkListDialog::idle);
    QVERIFY(!list->isBusy() || idle.wait(10000));
    // The deleted-links dialog is then looked up among the list's children, so it is only found
    // when it is created with the list as its parent.
    list->findChild<QPushButton*>(QStringLiteral("btGeloeschteLinks"))->click();
    auto* dialog = list->findChild<kurz::DeletedLinksDialog*>();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    verifyOnScreen(dialog);
    list->close();
}

void TestScreenFit::qrCodeFits() {
    WindowFixture f;
    f.saveSettings("u", "p", "ftp.example.de", "https://k.example.de/");
    // A table with no entries, so shortening and upload start from an empty table.
    f.web.setTable(QByteArray("<?php\r\n?>\r\n"));
    f.window->show();
    f.edit("edmachkurz")->setText(QStringLiteral("https://www.example.de/"));
    f.click("btKuerzen");
    f.edit("edkurz")->setText(QStringLiteral("plan"));
    f.click("btupload");
    // The QR label is clicked only after the upload, when there is a short link to show.
    emit f.child<kurz::ClickLabel>("lbQrCode")->clicked();
    auto* dialog = f.window->findChild<kurz::QrDialog*>();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    verifyOnScreen(dialog);
}

// The screen is chosen before the application starts: the offscreen platform reads it from a
// configuration file.
int main(int argc, char* argv[]) {
    // The folder and the configuration file in it live until main returns, that is for the whole
    // test run.
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    // Without the file the platform would not get the small screen, so the run stops before any
    // test can pass on a different screen.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1600,
                       "height": 1000, "logicalDpi": 96, "dpr": 1}]})") < 0) {
        return 2;
    }
    file.close();
    // The platform and the scale factor are read when QApplication is constructed, so both
    // variables have to be set before it.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestScreenFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenfit.moc"
