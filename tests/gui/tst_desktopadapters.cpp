// The real desktop adapters on the offscreen platform: the message boxes as the user sees them,
// the clipboard and the shell.
#include "QtClipboard.h"
#include "QtDialogs.h"
#include "QtShell.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <functional>

namespace {

// What a shown box looked like.
struct SeenBox {
    // The window title of the box, which the message boxes compare against the German caption of
    // each message type.
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QStringList buttons;
    // True when the default button is the first of box->buttons(). QList::value(0) gives nullptr
    // on an empty list, so a box with no buttons and no default also counts as true.
    bool buttonIsDefault = false;
    // Text of the default button, mnemonic ampersand included, or an empty string when the box has
    // none.
    QString defaultButton;
    // Only Qt::ApplicationModal counts; a window-modal box would read as not modal.
    bool modal = false;
    // Starts true and is set false only by the guard timer in seeBox, which closes the box itself
    // after five seconds.
    bool closedByKey = true; // false: the key did not close it
};

// Runs show (which opens a modal box), looks at the box, then closes it with key.
SeenBox seeBox(const std::function<void()>& show, Qt::Key key,
               Qt::KeyboardModifiers modifiers = {}) {
    SeenBox seen;
    // Both timers are started before show(), because show() waits until the box is closed;
    // meanwhile only timer slots run, from the event loop that keeps the box open.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A mnemonic such as Alt+A reaches the box only once it is the active window, which the
        // window system makes it a moment after it is shown.
        if (!box || !box->isVisible() || QApplication::activeWindow() != box) {
            return;
        }
        // Stopped before anything else, so the box is read and keyed once; a later tick must not
        // press the key into the box again, or into another box.
        poll.stop();
        seen.caption = box->windowTitle();
        seen.icon = box->icon();
        seen.text = box->text();
        seen.format = box->textFormat();
        for (QAbstractButton* button : box->buttons()) {
            seen.buttons.append(button->text());
        }
        // Compares pointers, not texts, so two buttons with the same label cannot be mixed up.
        seen.buttonIsDefault = box->defaultButton() == box->buttons().value(0);
        seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        seen.modal = box->windowModality() == Qt::ApplicationModal;
        // The key goes to the box itself. If it does not close the box, show() keeps waiting until
        // the guard fires.
        QTest::keyClick(box, key, modifiers);
    });
    poll.start();
    // When seeBox returns, both timers are destroyed with its stack, so a guard still pending
    // cannot close a later test's box.
    QTimer guard; // a box that does not close fails the test instead of hanging it
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        // If the box never became the active window, poll never ran, and seen keeps its defaults;
        // the caller's comparisons then fail.
        if (QWidget* box = QApplication::activeModalWidget()) {
            seen.closedByKey = false;
            box->close();
        }
    });
    guard.start(5000);
    show();
    return seen;
}

// Takes the addresses that the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
  public slots:
    // The slot's name must match the "open" string given to QDesktopServices::setUrlHandler, which
    // calls it by that name with the QUrl to open.
    void open(const QUrl& url) { opened.append(url); }

  public:
    QList<QUrl> opened;
};

} // namespace

class TestDesktopAdapters : public QObject {
    Q_OBJECT

  private slots:
    void messageBoxes_data();
    void messageBoxes();
    void abortButtonAnswersAltA();
    void errorReport();
    void question_data();
    void question();
    void clipboardTakesTheText();
    void clipboardTakesThePicture();
    void shellOpensTheAddress();
};

// The icon column is an int, so the QMessageBox::Icon values need no metatype; messageBoxes
// compares int(seen.icon) against it. "&Abbrechen" keeps its mnemonic ampersand, because a
// button's text() includes it.
void TestDesktopAdapters::messageBoxes_data() {
    QTest::addColumn<kurz::MessageType>("type");
    QTest::addColumn<kurz::MessageButton>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("buttonText");
    QTest::newRow("information") << kurz::MessageType::Information << kurz::MessageButton::Ok
                                 << "Information" << int(QMessageBox::Information) << "OK";
    QTest::newRow("warning") << kurz::MessageType::Warning << kurz::MessageButton::Ok << "Warnung"
                             << int(QMessageBox::Warning) << "OK";
    QTest::newRow("error OK") << kurz::MessageType::Error << kurz::MessageButton::Ok << "Fehler"
                              << int(QMessageBox::Critical) << "OK";
    QTest::newRow("error abort") << kurz::MessageType::Error << kurz::MessageButton::Abort
                                 << "Fehler" << int(QMessageBox::Critical) << "&Abbrechen";
}

void TestDesktopAdapters::messageBoxes() {
    QFETCH(kurz::MessageType, type);
    QFETCH(kurz::MessageButton, button);
    QFETCH(QString, caption);
    QFETCH(int, icon);
    QFETCH(QString, buttonText);
    kurz::QtDialogs dialogs;
    // The carriage returns are expected back as "\n\n", and the <b> tags stay literal because the
    // box must use Qt::PlainText: markup in a message is shown as typed.
    const QString text = QStringLiteral("Zeile <b>1</b>\r\rZeile 3");
    // Escape is expected to close each row's box, whether it has an OK or an Abort button.
    const SeenBox seen = seeBox([&] { dialogs.showMessage(type, text, button); }, Qt::Key_Escape);
    QCOMPARE(seen.caption, caption);
    QCOMPARE(int(seen.icon), icon);
    QCOMPARE(seen.text, QStringLiteral("Zeile <b>1</b>\n\nZeile 3"));
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.buttons, QStringList{buttonText});
    QVERIFY(seen.buttonIsDefault);
    QVERIFY(seen.modal);
    QVERIFY(seen.closedByKey); // Esc
}

// Alt+A is the mnemonic of "&Abbrechen". returned shows that showMessage came back after the key,
// and no modal widget may be left over.
void TestDesktopAdapters::abortButtonAnswersAltA() {
    kurz::QtDialogs dialogs;
    bool returned = false;
    const SeenBox seen = seeBox(
        [&] {
            dialogs.showMessage(kurz::MessageType::Error, QStringLiteral("x"),
                                kurz::MessageButton::Abort);
            returned = true;
        },
        Qt::Key_A, Qt::AltModifier);
    QVERIFY(returned);
    QVERIFY(seen.closedByKey);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestDesktopAdapters::errorReport() {
    kurz::QtDialogs dialogs;
    const SeenBox seen =
        seeBox([&] { dialogs.showErrorReport(QStringLiteral("kurz"), QStringLiteral("Weg.")); },
               Qt::Key_Return);
    QCOMPARE(seen.caption, QStringLiteral("kurz"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.text, QStringLiteral("Weg."));
    QCOMPARE(seen.buttons, QStringList{QStringLiteral("OK")});
    QVERIFY(seen.closedByKey); // Return presses the default button
}

// Key and modifiers are stored as ints and cast back in question(). Return rejects because
// "Abbrechen" is the default button, as question checks.
void TestDesktopAdapters::question_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("Esc rejects") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
    QTest::newRow("Return takes the default, reject")
        << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
    QTest::newRow("Alt+V accepts") << int(Qt::Key_V) << int(Qt::AltModifier) << true;
}

void TestDesktopAdapters::question() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, accepted);
    kurz::QtDialogs dialogs;
    // Starts as the opposite of the expected answer, so askQuestion returning without assigning
    // shows up as a mismatch.
    bool answer = !accepted;
    const SeenBox seen = seeBox(
        [&] {
            answer = dialogs.askQuestion(QStringLiteral("Frage"), QStringLiteral("Trauen?\rJa"),
                                         QStringLiteral("&Vertrauen"), QStringLiteral("Abbrechen"));
        },
        Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(seen.closedByKey);
    QCOMPARE(answer, accepted);
    QCOMPARE(seen.caption, QStringLiteral("Frage"));
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(seen.text, QStringLiteral("Trauen?\nJa"));
    // The order of the buttons in the box is not checked, only the set. Sorted, "&Vertrauen" comes
    // first, since '&' sorts before 'A'.
    QStringList buttons = seen.buttons;
    buttons.sort();
    QCOMPARE(buttons, QStringList({QStringLiteral("&Vertrauen"), QStringLiteral("Abbrechen")}));
    QCOMPARE(seen.defaultButton, QStringLiteral("Abbrechen"));
    QVERIFY(seen.modal);
}

void TestDesktopAdapters::clipboardTakesThePicture() {
    kurz::QtClipboard clipboard;
    // A white 33×33 image with one black pixel at (5, 5), so an image that came back shifted or
    // mirrored (the pixel at 27) differs. The clipboard's copy is converted back to RGB32 before
    // comparing, as it may hand back another format.
    QImage picture(33, 33, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixel(5, 5, qRgb(0, 0, 0));
    clipboard.setImage(picture);
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), picture);
}

void TestDesktopAdapters::clipboardTakesTheText() {
    kurz::QtClipboard clipboard;
    // The non-ASCII character shows that the text reaches the clipboard unchanged, not narrowed to
    // Latin-1 or ASCII.
    const QString link = QStringLiteral("https://k.example.de/2oIf0ä");
    clipboard.setText(link);
    QCOMPARE(QGuiApplication::clipboard()->text(), link);
}

void TestDesktopAdapters::shellOpensTheAddress() {
    UrlCatcher catcher;
    // The https handler stands in for the desktop's browser. The call must reach catcher.open
    // before openAddress returns.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    kurz::QtShell shell;
    shell.openAddress(QStringLiteral("https://kurz.example.de/lizenz"));
    // Unset before the comparison: a failing QCOMPARE returns at once, which would leave the
    // handler pointing at the destroyed catcher.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://kurz.example.de/lizenz"))});
}

QTEST_MAIN(TestDesktopAdapters)
#include "tst_desktopadapters.moc"
