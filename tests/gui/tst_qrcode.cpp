// The QR code of a short link: encoded, drawn, copied and saved as PNG and SVG, and read back by
// a real decoder (zbarimg from zbar-tools).
#include "ClickLabel.h"
#include "QrDialog.h"
#include "QrPicture.h"
#include "RecordingClipboard.h"
#include "RecordingDialogs.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using kurz::MessageButton;
using kurz::MessageType;

namespace {

// What zbarimg reads from the picture file: the text of the one code in it, or what went wrong.
QString decode(const QString& path) {
    // zbarimg's --raw prints only the decoded data, and -q keeps its status lines out of the
    // output. Failures come back as text in angle brackets, so a failing QCOMPARE shows the reason
    // where the link should be.
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    // Waits up to 30 seconds. A decoder that hangs gives a marker text instead of blocking the
    // test.
    if (!zbar.waitForFinished(30000)) {
        return QStringLiteral("<zbarimg did not finish>");
    }
    if (zbar.exitCode() != 0) {
        return QStringLiteral("<zbarimg exit %1>").arg(zbar.exitCode());
    }
    QString text = QString::fromUtf8(zbar.readAllStandardOutput());
    // The decoded text ends with a newline. Exactly one is removed so that the result compares
    // equal to the link.
    if (text.endsWith(QLatin1Char('\n'))) {
        text.chop(1);
    }
    return text;
}

// The SVG file drawn into a picture of side pixels, as a renderer for print would.
QImage renderSvg(const QString& path, int side) {
    // render() scales the SVG to the whole image, so the side chosen by the caller sets the size
    // of a module in pixels.
    QSvgRenderer renderer(path);
    // RGB32 has no alpha channel, so every pixel compares as a plain qRgb value.
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::red); // shows through wherever the SVG draws nothing
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// The names of all elements of an XML document, and the text of its <title>; error is set when
// the document is not well-formed XML.
struct SvgContent {
    // Every start element in document order, duplicates included, so callers can count them.
    QStringList elements;
    QString title;
    QString error;
};

SvgContent readSvg(const QByteArray& svg) {
    SvgContent content;
    QXmlStreamReader xml(svg);
    // atEnd() also turns true on the first syntax error, so a broken document stops the loop there
    // and leaves the error set.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        content.elements.append(xml.name().toString());
        if (xml.name() == u"title") {
            // IncludeChildElements gathers the text of any markup nested in the title. The reader
            // then carries on after the title's end tag.
            content.title = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    if (xml.hasError()) {
        content.error = xml.errorString();
    }
    return content;
}

} // namespace

// QtTest runs the private slots in the order declared here. Each _data slot supplies the rows for
// the slot of the same name.
class TestQrCode : public QObject {
    Q_OBJECT

  private slots:
    void savedPicturesReadBack_data();
    void savedPicturesReadBack();
    void quietZoneIsFourModules();
    void svgTitleStaysText_data();
    void svgTitleStaysText();
    void suggestedFileNamesAreSafe_data();
    void suggestedFileNamesAreSafe();
    void cancelledChooserSavesNothing();
    void unwritableFileIsReported();
    void tooLongLinkIsRefused();
    void offeredAfterUploadOnly();
    void keysOfTheDialog_data();
    void keysOfTheDialog();
    void mnemonicsDoNotCollide();
    void keysOpenTheDialogOnceOffered();
};

void TestQrCode::savedPicturesReadBack_data() {
    QTest::addColumn<QString>("shortLink");
    QTest::newRow("short link") << "https://k.example.de/2MGwE";
    QTest::newRow("upper-case host and code") << "HTTPS://K.EXAMPLE.DE/ABC";
    // A longer text needs a larger symbol, so this row covers more than the smallest version.
    QTest::newRow("long base") << "https://www.example.de/ein/sehr/langer/pfad/zu/den/kurzlinks/"
                                  "der/noch/ein/wenig/laenger/wird/als/gewohnt/7hxNz";
}

// PNG, SVG (rendered as a printer would) and the clipboard picture all decode to the link.
void TestQrCode::savedPicturesReadBack() {
    QFETCH(QString, shortLink);
    QTemporaryDir folder;
    RecordingDialogs dialogs;
    RecordingClipboard clipboard;
    const QString png = folder.filePath(QStringLiteral("code.png"));
    const QString svg = folder.filePath(QStringLiteral("code.svg"));
    // The answers are handed out in the order the choosers open: the PNG click below comes first,
    // then the SVG click.
    dialogs.saveFileAnswers = {png, svg};
    // The code "abc" only shapes the suggested file names QR-abc.png and QR-abc.svg. The link
    // alone is encoded.
    kurz::QrDialog dialog(shortLink, QStringLiteral("abc"), dialogs, clipboard);
    dialog.findChild<QPushButton*>(QStringLiteral("btQrPng"))->click();
    dialog.findChild<QPushButton*>(QStringLiteral("btQrSvg"))->click();
    dialog.findChild<QPushButton*>(QStringLiteral("btQrCopy"))->click();
    // Any message box here means a save failed; its texts are printed with the failure.
    QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.texts().join(QLatin1Char('|'))));
    // Each entry records the chooser's title, the suggested name and the filter.
    QCOMPARE(dialogs.asked,
             QStringList({"QR-Code als PNG speichern [QR-abc.png; PNG-Bild (*.png)]",
                          "QR-Code als SVG speichern [QR-abc.svg; SVG-Grafik (*.svg)]"}));

    QCOMPARE(decode(png), shortLink);
    const QString rendered = folder.filePath(QStringLiteral("svg.png"));
    // 600 pixels is not a whole multiple of the code's width in modules, so the decoder must cope
    // with scaled, uneven modules.
    QVERIFY(renderSvg(svg, 600).save(rendered));
    QCOMPARE(decode(rendered), shortLink);
    const QString copied = folder.filePath(QStringLiteral("copied.png"));
    QCOMPARE(clipboard.writes, 1);
    // The clipboard picture is written to PNG only so that zbarimg can read it.
    QVERIFY(clipboard.image.save(copied));
    QCOMPARE(decode(copied), shortLink);
}

void TestQrCode::quietZoneIsFourModules() {
    const kurz::QrMatrix matrix = kurz::EncodeQr(QStringLiteral("https://k.example.de/x"));
    QCOMPARE(matrix.size, 25);    // version 2
    QVERIFY(matrix.isDark(0, 0)); // the finder pattern's corner
    // Ten pixels per module.
    const int module = 10;
    const QImage image = kurz::QrImage(matrix, module);
    // The 25 modules plus a quiet zone of four modules on each side give 33 modules, 330 pixels.
    QCOMPARE(image.width(), (25 + 8) * module);
    // White up to the fourth module, dark from the fifth, on the diagonal into the finder.
    QCOMPARE(image.pixel(4 * module - 1, 4 * module - 1), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(4 * module, 4 * module), qRgb(0, 0, 0));
    // The SVG fills its whole view box: no part is left transparent.
    QTemporaryDir folder;
    const QString svg = folder.filePath(QStringLiteral("x.svg"));
    QFile file(svg);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kurz::QrSvg(matrix, QStringLiteral("x"), module));
    file.close();
    // 330 pixels give the same 10 pixels per module as the PNG. The corners (0, 0) and (329, 329)
    // lie in the quiet zone and must be white, not the red fill. Pixel (45, 45) is the middle of
    // module (0, 0).
    const QImage rendered = renderSvg(svg, 330);
    QCOMPARE(rendered.pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(rendered.pixel(329, 329), qRgb(255, 255, 255));
    QCOMPARE(rendered.pixel(45, 45), qRgb(0, 0, 0));
}

void TestQrCode::svgTitleStaysText_data() {
    QTest::addColumn<QString>("shortLink");
    QTest::addColumn<QString>("title");
    // The text closes the title and opens a script. Unless it is escaped, the SVG would gain a
    // script element.
    const QString script =
        QStringLiteral("https://k.example.de/x</title><script>alert(1)</script>");
    QTest::newRow("markup in the code") << script << script;
    QTest::newRow("ampersand in the base address") << "https://k.example.de/?a=1&b=2&c"
                                                   << "https://k.example.de/?a=1&b=2&c";
    // "&amp;" must come back literally, so the writer has to escape its ampersand as well.
    QTest::newRow("quotes, CDATA end, entity") << "https://k.example.de/\"']]>&amp;"
                                               << "https://k.example.de/\"']]>&amp;";
    // Characters XML 1.0 cannot hold at all become U+FFFD.
    QTest::newRow("control characters")
        << QStringLiteral("https://k.example.de/a\x01"
                          "b\x1b\uffff")
        << QStringLiteral("https://k.example.de/a\ufffdb\ufffd\ufffd");
    // The literal is split so that "b", a hex digit, is not read as part of the \xd800 escape. The
    // lone surrogate becomes one U+FFFD.
    QTest::newRow("unpaired surrogate") << QString::fromUtf16(u"https://k.example.de/a\xd800"
                                                              "b")
                                        << QStringLiteral("https://k.example.de/a\ufffdb");
}

// The saved SVG is well-formed XML whose title is the short link as text, with no element the
// link brought in, and a renderer draws it.
void TestQrCode::svgTitleStaysText() {
    QFETCH(QString, shortLink);
    QFETCH(QString, title);
    QTemporaryDir folder;
    RecordingDialogs dialogs;
    RecordingClipboard clipboard;
    const QString path = folder.filePath(QStringLiteral("code.svg"));
    // One answer, for the one chooser the SVG button opens.
    dialogs.saveFileAnswers = {path};
    kurz::QrDialog dialog(shortLink, QStringLiteral("x"), dialogs, clipboard);
    dialog.findChild<QPushButton*>(QStringLiteral("btQrSvg"))->click();
    QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.texts().join(QLatin1Char('|'))));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const SvgContent svg = readSvg(file.readAll());
    QVERIFY2(svg.error.isEmpty(), qPrintable(svg.error));
    // Checked without regard to case, so an upper-case SCRIPT element counts as well.
    QVERIFY2(!svg.elements.contains(QStringLiteral("script"), Qt::CaseInsensitive),
             qPrintable(svg.elements.join(QLatin1Char(' '))));
    // Exactly one title: a "</title>" in the link neither ended it early nor started another.
    QCOMPARE(svg.elements.count(QStringLiteral("title")), 1);
    // The reader resolves entities, so this compares the text as a viewer would show it.
    QCOMPARE(svg.title, title);
    QVERIFY(QSvgRenderer(path).isValid());
}

void TestQrCode::suggestedFileNamesAreSafe_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain code") << "2MGwE"
                                << "QR-2MGwE";
    // Dot and tilde become underscores; dash and underscore stay.
    QTest::newRow("code with dot, tilde and dash") << "a.b~c-d_e"
                                                   << "QR-a_b_c-d_e";
    // A run of unusable characters becomes one underscore, and runs at the start or end vanish:
    // "../../." goes, each "/" becomes "_".
    QTest::newRow("up the folders") << "../../.config/autostart/x"
                                    << "QR-config_autostart_x";
    QTest::newRow("absolute path") << "/etc/passwd"
                                   << "QR-etc_passwd";
    // The override character counts as an unusable character between "abc" and "gnp", not as
    // nothing.
    QTest::newRow("right-to-left override")
        << QString::fromUtf16(u"abc\u202Egnp.exe") << "QR-abc_gnp_exe";
    QTest::newRow("markup") << "x</title><script>"
                            << "QR-x_title_script";
    QTest::newRow("control characters") << "a\nb\tc\x01"
                                        << "QR-a_b_c";
    // ":\" is one run, so "C:\Windows" gives "C_Windows".
    QTest::newRow("backslash and colon") << "C:\\Windows\\x"
                                         << "QR-C_Windows_x";
    QTest::newRow("umlauts") << QString::fromUtf16(u"straße") << "QR-stra_e";
    // When nothing usable is left, the name falls back to "QR-Code".
    QTest::newRow("nothing usable") << ".."
                                    << "QR-Code";
    QTest::newRow("only format characters") << QString::fromUtf16(u"\u202E\u200B") << "QR-Code";
    QTest::newRow("empty") << ""
                           << "QR-Code";
    // Only the first 64 of the 200 characters are kept after "QR-".
    QTest::newRow("very long") << QString(200, QLatin1Char('a'))
                               << QStringLiteral("QR-") + QString(64, QLatin1Char('a'));
}

// "Als PNG speichern …" and "Als SVG speichern …" suggest a name of A–Z a–z 0–9 - _ only.
void TestQrCode::suggestedFileNamesAreSafe() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    RecordingDialogs dialogs;
    RecordingClipboard clipboard;
    // The link is the same in every row; only the code that names the files varies.
    kurz::QrDialog dialog(QStringLiteral("https://k.example.de/x"), code, dialogs, clipboard);
    // No answers are queued, so both choosers come back without a file and only the asked titles
    // are recorded.
    dialog.findChild<QPushButton*>(QStringLiteral("btQrPng"))->click();
    dialog.findChild<QPushButton*>(QStringLiteral("btQrSvg"))->click();
    QCOMPARE(dialogs.asked,
             QStringList({"QR-Code als PNG speichern [" + name + ".png; PNG-Bild (*.png)]",
                          "QR-Code als SVG speichern [" + name + ".svg; SVG-Grafik (*.svg)]"}));
}

void TestQrCode::cancelledChooserSavesNothing() {
    RecordingDialogs dialogs;
    RecordingClipboard clipboard;
    kurz::QrDialog dialog(QStringLiteral("https://k.example.de/a"), QStringLiteral("a"), dialogs,
                          clipboard);
    // The save slots are called directly, without the buttons. Each still opens its chooser.
    dialog.savePng();
    dialog.saveSvg();
    QCOMPARE(dialogs.asked.size(), 2);
    // A cancelled chooser is no error and shows no box.
    QVERIFY(dialogs.shown.isEmpty());
}

void TestQrCode::unwritableFileIsReported() {
    QTemporaryDir folder;
    RecordingDialogs dialogs;
    RecordingClipboard clipboard;
    // The folder "fehlt" is never created, so the PNG cannot be written there.
    const QString path = folder.filePath(QStringLiteral("fehlt/code.png"));
    dialogs.saveFileAnswers = {path};
    kurz::QrDialog dialog(QStringLiteral("https://k.example.de/a"), QStringLiteral("a"), dialogs,
                          clipboard);
    dialog.findChild<QPushButton*>(QStringLiteral("btQrPng"))->click();
    QCOMPARE(dialogs.shown.size(), 1);
    // The message starts with the path in German quotes; the reason after the colon is not
    // compared.
    QVERIFY2(dialogs.shown.first().text.startsWith(QStringLiteral("Die Datei „") + path +
                                                   QStringLiteral("“ kann nicht gespeichert "
                                                                  "werden: ")),
             qPrintable(dialogs.shown.first().text));
    // The failed save leaves no file behind.
    QVERIFY(!QFile::exists(path));
}

void TestQrCode::tooLongLinkIsRefused() {
    // With 3000 more characters, the text is longer than even the largest QR version holds, so
    // encoding throws instead of producing a picture.
    QVERIFY_THROWS_EXCEPTION(
        kurz::QrTooLongError,
        kurz::EncodeQr(QStringLiteral("https://k.example.de/") + QString(3000, QLatin1Char('a'))));
}

void TestQrCode::offeredAfterUploadOnly() {
    WindowFixture f;
    auto* offer = f.child<kurz::ClickLabel>("lbQrCode");
    f.saveSettings("u", "p", "ftp.example.de", "https://k.example.de/");
    // The remote table is an empty PHP block, so the first "Verkürzen" has nothing to collide
    // with.
    f.web.setTable(QByteArray("<?php\r\n?>\r\n"));
    f.edit("edmachkurz")->setText(QStringLiteral("https://www.example.de/"));
    f.click("btKuerzen");
    // Shortening alone does not offer the code; only a finished upload does.
    QVERIFY(offer->isHidden());
    f.edit("edkurz")->setText(QStringLiteral("plan"));
    f.click("btupload");
    QVERIFY(!offer->isHidden());

    // The clicked signal is emitted directly, in place of a mouse click.
    emit offer->clicked();
    auto* dialog = f.window->findChild<kurz::QrDialog*>();
    QVERIFY(dialog);
    // The dialog shows the base address followed by the code typed into edkurz.
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("lbQrLink"))->text(),
             QStringLiteral("https://k.example.de/plan"));
    dialog->close();

    // The next "Verkürzen" takes the offer away; a failed upload does not bring it back.
    f.window->TimerTimer();
    for (int i = 0; i < 10; ++i) {
        f.window->TimerTimer();
    }
    f.click("btKuerzen");
    QVERIFY(offer->isHidden());
    // The next upload fails with this FTP reply.
    f.web.replaceFailure = QStringLiteral("553 nein");
    f.click("btupload");
    QVERIFY(offer->isHidden());
}

void TestQrCode::keysOfTheDialog_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("closes");
    // The key columns are plain ints; keysOfTheDialog casts them back to Qt::Key and
    // Qt::KeyboardModifiers.
    const int alt = Qt::AltModifier;
    const int none = Qt::NoModifier;
    // An empty asked text means no file chooser may open.
    QTest::newRow("Alt+K copies") << int(Qt::Key_K) << alt << "" << 1 << false;
    QTest::newRow("Alt+P saves PNG")
        << int(Qt::Key_P) << alt << "QR-Code als PNG speichern [QR-a.png; PNG-Bild (*.png)]" << 0
        << false;
    QTest::newRow("Alt+S saves SVG")
        << int(Qt::Key_S) << alt << "QR-Code als SVG speichern [QR-a.svg; SVG-Grafik (*.svg)]" << 0
        << false;
    QTest::newRow("Alt+C closes") << int(Qt::Key_C) << alt << "" << 0 << true;
    QTest::newRow("Enter closes") << int(Qt::Key_Return) << none << "" << 0 << true;
    QTest::newRow("Esc closes") << int(Qt::Key_Escape) << none << "" << 0 << true;
}

// Every button of the dialog has its mnemonic; Enter takes the default button "Schließen".
void TestQrCode::keysOfTheDialog() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, asked);
    QFETCH(int, copies);
    QFETCH(bool, closes);
    RecordingDialogs dialogs;
    RecordingClipboard clipboard;
    kurz::QrDialog dialog(QStringLiteral("https://k.example.de/a"), QStringLiteral("a"), dialogs,
                          clipboard);
    // The dialog must be shown and active, or the key never reaches its mnemonics and default
    // button.
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The key goes to the widget that has focus, as a real key press would; if nothing has focus,
    // to the dialog.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog,
                    Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // A mnemonic clicks its button the way a mouse would, after a short press.
    QTRY_COMPARE(dialogs.asked, asked.isEmpty() ? QStringList() : QStringList{asked});
    QTRY_COMPARE(clipboard.writes, copies);
    QTRY_COMPARE(dialog.isVisible(), !closes);
}

void TestQrCode::mnemonicsDoNotCollide() {
    RecordingDialogs dialogs;
    RecordingClipboard clipboard;
    kurz::QrDialog dialog(QStringLiteral("https://k.example.de/a"), QStringLiteral("a"), dialogs,
                          clipboard);
    QSet<QKeySequence> seen;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
        // The mnemonic is the letter after "&" in the text. A text without one gives an empty
        // sequence and fails.
        const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
        QVERIFY2(!mnemonic.isEmpty(), qPrintable(button->text()));
        // Two buttons with the same letter would leave one of them unreachable by its key.
        QVERIFY2(!seen.contains(mnemonic), qPrintable(button->text()));
        seen.insert(mnemonic);
    }
}

// "QR-Code" takes no focus: Alt+Q stands in for the click, once the label is offered.
void TestQrCode::keysOpenTheDialogOnceOffered() {
    WindowFixture f;
    auto* offer = f.child<kurz::ClickLabel>("lbQrCode");
    f.saveSettings("u", "p", "ftp.example.de", "https://k.example.de/");
    f.web.setTable(QByteArray("<?php\r\n?>\r\n"));
    f.window->show();
    QApplication::setActiveWindow(f.window.get());
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    // Before any upload the label is hidden, so Alt+Q opens nothing.
    QTest::keyClick(f.window.get(), Qt::Key_Q, Qt::AltModifier);
    QVERIFY(!f.window->findChild<kurz::QrDialog*>());

    f.edit("edmachkurz")->setText(QStringLiteral("https://www.example.de/"));
    f.click("btKuerzen");
    f.edit("edkurz")->setText(QStringLiteral("plan"));
    f.click("btupload");
    QVERIFY(!offer->isHidden());
    // The tooltip names the key, since the label cannot be reached with Tab.
    QVERIFY2(offer->toolTip().endsWith(QStringLiteral(" (Alt+Q)")), qPrintable(offer->toolTip()));
    // The window is made active again before the key, because a shortcut only fires in the active
    // window.
    QApplication::setActiveWindow(f.window.get());
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    // Sent to whatever widget has focus, since the label itself takes none.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::AltModifier);
    auto* dialog = f.window->findChild<kurz::QrDialog*>();
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("lbQrLink"))->text(),
             QStringLiteral("https://k.example.de/plan"));
}

QTEST_MAIN(TestQrCode)
#include "tst_qrcode.moc"
