// The window: its start state and layout, the configuration card with kurz.ini, shortening with
// the cool-down, the web page labels and the end of the program.
#include "ClickLabel.h"
#include "DesignScale.h"
#include "LinkListDialog.h"
#include "PageAddresses.h"
#include "Scrambler.h"
#include "SegmentedMeter.h"
#include "SettingsFile.h"
#include "ShortCode.h"
#include "WindowFixture.h"
#include "WindowTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

using kurz::scaled;
using Kind = RecordingDialogs::Kind;

namespace {

const QByteArray Bom("\xEF\xBB\xBF");

// A kurz.ini whose unscrambled text holds the given lines (the last of which gets the two
// characters that the file's own line end unscrambles to).
QByteArray scrambledIni(const QString& settingsText) {
    // The whole text is scrambled with ConfigKey, written after Bom as UTF-8 and closed with CRLF.
    // The scrambled lines are therefore followed by that line end, which the last line takes in as
    // extra characters; see the one-line rows of openingTheCard.
    return Bom + kurz::VigenereEncrypt(settingsText, kurz::ConfigKey).toUtf8() + "\r\n";
}

// texts needs at least four entries, in the order user, password, host, base, which is also the
// order settingsFields returns, so the two compare directly.
void fillSettingsFields(const WindowFixture& f, const QStringList& texts) {
    const char* names[] = {"edBenutzer", "edPasswort", "edHost", "edBasis"};
    for (int i = 0; i < 4; ++i) {
        f.edit(names[i])->setText(texts[i]);
    }
}

QStringList settingsFields(const WindowFixture& f) {
    return {f.edit("edBenutzer")->text(), f.edit("edPasswort")->text(), f.edit("edHost")->text(),
            f.edit("edBasis")->text()};
}

// Sends Tab to the widget that holds the focus now, and returns what the window's focus moved to.
QWidget* focusAfterTab(QWidget* window) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    return window->focusWidget();
}

} // namespace

class TestKurzWindow : public QObject {
    Q_OBJECT

  private slots:
    void startState();
    void layout_data();
    void layout();
    void labelsBesideTheirEdits();
    void minimiseAndRestoreKeepTheLayout();
    void editFieldsTakeLongTextWhole_data();
    void editFieldsTakeLongTextWhole();
    void fontTakenOverAtCreation_data();
    void fontTakenOverAtCreation();
    void tabOrder();
    void passwordShowsBullets();

    void settingsRoundTrip();
    void baseAddressEndAsksBeforeSaving_data();
    void baseAddressEndAsksBeforeSaving();
    void emptySettingsShowExamples();
    void openingTheCard_data();
    void openingTheCard();
    void openingTheCardWithTwoLines();
    void failedEmptyFileWriteIsReported();
    void refusedSettingKeepsFieldsAndFile_data();
    void refusedSettingKeepsFieldsAndFile();

    void startUpRunDown();
    void shortenAndCoolDown();
    void clickDuringRunDownKeepsTheRhythm();
    void emptyLinkIsRefused_data();
    void emptyLinkIsRefused();
    void missingConfiguration_data();
    void missingConfiguration();
    void settingsWithFewerThanFourLines_data();
    void settingsWithFewerThanFourLines();
    void clockBefore2017();
    void emptyBaseAddressLabel();

    void labelsOpenPages();
    void clickOnFreeAreaChangesNothing();
    void endOfProgram_data();
    void endOfProgram();
    void focusReturnsAfterTheLinkList_data();
    void focusReturnsAfterTheLinkList();
    void keysOpenTheLinkList();
};

void TestKurzWindow::startState() {
    WindowFixture f;
    kurz::Tkurz& w = *f.window;
    QCOMPARE(w.objectName(), QStringLiteral("kurz"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Links verkürzen"));
    // Equal minimum and maximum sizes make the window fixed; there is no maximise button, but it
    // can be minimised.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    // The icon comes once the window is shown, see below.
    QVERIFY(w.windowIcon().isNull());

    auto* cards = f.child<QStackedWidget>("Cards");
    QCOMPARE(cards->currentWidget(), f.child<QWidget>("Card1"));
    QCOMPARE(cards->indexOf(f.child<QWidget>("Card2")), 1);
    // Card 2's controls are made when the card is first shown (or asked for, as here).
    QVERIFY(f.child<QWidget>("Card2")->children().isEmpty());
    w.buildCard2();

    const QList<std::pair<const char*, QString>> texts = {
        {"btKonfig", "Konfiguration"}, {"btKuerzen", "Verkürzen"}, {"btupload", "Hochladen"},
        {"btExit", "Fertig!"},         {"btKurz", "Verkürzen"},    {"btsavekonfig", "Speichern"}};
    for (const auto& [name, text] : texts) {
        QCOMPARE(f.button(name)->text(), text);
        QVERIFY(f.button(name)->isEnabled());
        // Neither default nor autoDefault, so Return in an edit field presses no button.
        QVERIFY(!f.button(name)->isDefault() && !f.button(name)->autoDefault());
    }
    const QList<std::pair<const char*, QString>> labels = {
        {"edmachkurz", "Zu verkürzender Link (keine Funktionsprüfung!)"},
        {"edkurz", "Kurzlink"},
        {"edBenutzer", "Login-Name"},
        {"edPasswort", "Login Passwort"},
        {"edHost", "Host"},
        {"edBasis", "Basisadresse"}};
    for (const auto& [name, text] : labels) {
        QCOMPARE(f.edit(name)->labelText(), text);
        QVERIFY(f.edit(name)->text().isEmpty());
    }
    // The short-code field and its label stay disabled until a link has been shortened;
    // shortenAndCoolDown enables both.
    QVERIFY(!f.edit("edkurz")->isEnabled());
    QVERIFY(!f.edit("edkurz")->editLabel()->isEnabled());
    QVERIFY(f.edit("edmachkurz")->isEnabled());
    QCOMPARE(f.child<QLabel>("lbresult")->text(),
             QStringLiteral("Zu verkürzenden Link einfügen und „verkürzen“"));
    QCOMPARE(f.child<QLabel>("lbresult")->alignment(), Qt::AlignRight | Qt::AlignTop);
    QCOMPARE(f.child<QLabel>("Label2")->text(), QStringLiteral("Version 2 | Zur Homepage"));
    QCOMPARE(f.child<QLabel>("Label2")->toolTip(), QStringLiteral("Zur Programmhomepage/Hilfe"));
    QVERIFY(!f.child<QLabel>("Label1")->toolTip().isEmpty());
    for (const char* name : {"Label1", "Label2"}) {
        QCOMPARE(f.child<QLabel>(name)->cursor().shape(), Qt::WhatsThisCursor);
    }

    auto* meter = f.child<kurz::SegmentedMeter>("meter");
    QVERIFY(meter->isHidden());
    QCOMPARE(meter->value(), 10);
    // The timer runs from creation for the start-up run-down that startUpRunDown steps through,
    // while the meter stays hidden.
    QVERIFY(f.child<QTimer>("Timer")->isActive());
    QCOMPARE(w.RemoteFileName(), QStringLiteral("config.php"));
    // kurz.ini's path is empty until the settings are first needed, by opening card 2 or by
    // shortening.
    QVERIFY(w.IniPath().isEmpty());
    QVERIFY(!w.hasConfigEditLines());
    QVERIFY(f.dialogs.shown.isEmpty());

    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(QApplication::focusWidget(), f.edit("edmachkurz"));
    QVERIFY(f.child<QWidget>("Card1")->isVisible());
    QVERIFY(!f.child<QWidget>("Card2")->isVisible());
    QVERIFY(!meter->isVisible());
    // QTRY_VERIFY, since the icon may arrive only after further events have been handled.
    QTRY_VERIFY(!w.windowIcon().isNull());
}

void TestKurzWindow::layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("design");
    QTest::addColumn<bool>("onCard2");
    using Row = std::pair<const char*, QRect>;
    // Design rectangles in unscaled pixels, relative to each widget's parent; layout compares them
    // after scaled(). The cards sit at (1, 1), inside the one-pixel edge.
    const QList<Row> card1 = {
        {"Card1", {1, 1, 482, 179}},       {"edmachkurz", {16, 55, 447, 25}},
        {"edkurz", {273, 86, 190, 25}},    {"lbresult", {16, 111, 447, 22}},
        {"btKonfig", {353, 10, 110, 25}},  {"btKuerzen", {169, 137, 88, 25}},
        {"btupload", {273, 137, 100, 25}}, {"btExit", {378, 137, 85, 25}},
        {"meter", {0, 168, 482, 11}},
    };
    const QList<Row> card2 = {
        {"Card2", {1, 1, 482, 179}},           {"btKurz", {353, 10, 110, 25}},
        {"edBenutzer", {112, 9, 209, 25}},     {"edPasswort", {112, 43, 209, 25}},
        {"edHost", {112, 77, 351, 25}},        {"edBasis", {112, 112, 351, 25}},
        {"btsavekonfig", {360, 143, 103, 25}}, {"btPruefen", {353, 43, 110, 25}},
    };
    for (const auto& [name, design] : card1) {
        QTest::newRow(name) << QString::fromLatin1(name) << design << false;
    }
    for (const auto& [name, design] : card2) {
        QTest::newRow(name) << QString::fromLatin1(name) << design << true;
    }
}

void TestKurzWindow::layout() {
    QFETCH(QString, name);
    QFETCH(QRect, design);
    QFETCH(bool, onCard2);
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    if (onCard2) {
        // Card 2's widgets get their places only when the card is shown, so those rows open it
        // first.
        f.click("btKonfig"); // a hidden card gets its place when it is shown
    }
    // The client area is the card panel: the scaled cards inside a one-pixel edge.
    QCOMPARE(f.window->size(), scaled(QSize(482, 179)) + QSize(2, 2));
    auto* widget = f.window->findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), scaled(design));
}

void TestKurzWindow::labelsBesideTheirEdits() {
    WindowFixture f;
    f.window->buildCard2();
    for (const char* name : {"edkurz", "edBenutzer", "edPasswort", "edHost", "edBasis"}) {
        const kurz::LabeledEdit* edit = f.edit(name);
        const QRect label = edit->editLabel()->geometry();
        QCOMPARE(label.size(), edit->editLabel()->sizeHint());
        // Each left-hand label ends labelSpacing + 1 columns left of its edit and is centred
        // vertically on it, as LabeledEdit does.
        QCOMPARE(label.right() + 1 + edit->labelSpacing(), edit->x());
        QCOMPARE(label.top(), edit->y() + (edit->height() - label.height()) / 2);
    }
    const kurz::LabeledEdit* above = f.edit("edmachkurz");
    const QRect label = above->editLabel()->geometry();
    QCOMPARE(label.left(), above->x());
    QCOMPARE(label.bottom() + 1 + above->labelSpacing(), above->y());
    // The spacings differ from field to field: 3 for the label above the link, 6 for Host, 5 for
    // Basisadresse, all scaled.
    QCOMPARE(above->labelSpacing(), scaled(3));
    QCOMPARE(f.edit("edHost")->labelSpacing(), scaled(6));
    QCOMPARE(f.edit("edBasis")->labelSpacing(), scaled(5));

    auto* label2 = f.child<QLabel>("Label2");
    QCOMPARE(label2->geometry(), QRect(QPoint(scaled(16), scaled(139)), label2->sizeHint()));
}

void TestKurzWindow::minimiseAndRestoreKeepTheLayout() {
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    const auto geometries = [&f] {
        QList<std::pair<QString, QRect>> all;
        // Every child by object name and geometry, plus the window size. Children do not change,
        // so findChildren gives the same order for both calls.
        for (const QWidget* widget : f.window->findChildren<QWidget*>()) {
            all.append({widget->objectName(), widget->geometry()});
        }
        all.append({QStringLiteral("window"), QRect(QPoint(), f.window->size())});
        return all;
    };
    const auto before = geometries();
    const QFont font = f.window->font();

    f.window->showMinimized();
    QTRY_VERIFY(f.window->isMinimized());
    f.window->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QVERIFY(!f.window->isMinimized());
    QCOMPARE(geometries(), before);
    QCOMPARE(f.window->font(), font);
}

void TestKurzWindow::editFieldsTakeLongTextWhole_data() {
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"edmachkurz", "edkurz", "edBenutzer", "edPasswort", "edHost", "edBasis"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

// Qt's edit fields cut text at 32767 characters unless told otherwise; nothing is cut here, so a
// rule that refuses a too long text sees all of it.
void TestKurzWindow::editFieldsTakeLongTextWhole() {
    QFETCH(QString, name);
    WindowFixture f;
    f.window->buildCard2();
    auto* edit = f.window->findChild<kurz::LabeledEdit*>(name);
    QVERIFY(edit);
    // 40 019 characters, over Qt's default line-edit limit of 32767.
    const QString text = QStringLiteral("https://example.de/") + QString(40000, QLatin1Char('a'));
    edit->setText(text);
    QCOMPARE(edit->text().size(), text.size());
    // edkurz starts disabled; enabling it lets the insert below run as a paste into an editable
    // field would.
    edit->setEnabled(true);
    edit->clear();
    edit->insert(text); // as a paste does
    QCOMPARE(edit->text().size(), text.size());
}

void TestKurzWindow::fontTakenOverAtCreation_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("keepsSize");
    // An 8-pixel desktop font is taken over as it is. 15 and 20 pixels are too large and are
    // shrunk, with their family kept.
    QTest::newRow("small font kept") << "DejaVu Sans" << 8 << true;
    QTest::newRow("large font fitted") << "DejaVu Sans" << 15 << false;
    QTest::newRow("large serif fitted") << "DejaVu Serif" << 20 << false;
}

void TestKurzWindow::fontTakenOverAtCreation() {
    QFETCH(QString, family);
    QFETCH(int, pixelSize);
    QFETCH(bool, keepsSize);
    QFont desktop(family);
    desktop.setPixelSize(pixelSize);
    WindowFixture f({}, desktop);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // The font was fitted to card 2's texts before its controls existed; they fit it.
    f.click("btKonfig");
    const QFont taken = f.window->font();
    QCOMPARE(taken.family(), family);
    // The pixel size stays only in the "kept" row and never grows, and card 2's labels use the
    // same font.
    QCOMPARE(taken.pixelSize() == pixelSize, keepsSize);
    QVERIFY(taken.pixelSize() <= pixelSize);
    QCOMPARE(f.edit("edHost")->editLabel()->font(), taken);

    // No text of the fixed layout runs into its neighbour or out of the card.
    auto* label1 = f.child<QLabel>("Label1");
    auto* label2 = f.child<QLabel>("Label2");
    QCOMPARE(label2->size(), label2->sizeHint());
    // Each label's right edge must lie left of the button beside it, so no text runs into its
    // neighbour.
    QVERIFY(label1->geometry().right() < f.button("btKonfig")->x());
    QVERIFY(label2->geometry().right() < f.button("btKuerzen")->x());
    const QFontMetrics metrics(taken);
    QVERIFY(metrics.horizontalAdvance(kurz::Tkurz::ShortenedStatus) <=
            f.child<QLabel>("lbresult")->width());
    QVERIFY(metrics.height() <= f.edit("edmachkurz")->height());
    for (const char* name : {"edBenutzer", "edPasswort", "edHost", "edBasis"}) {
        // Left-hand labels grow leftwards with the font, and must still start inside the card.
        QVERIFY(f.edit(name)->editLabel()->x() >= 0);
    }
    for (QPushButton* button : f.window->findChildren<QPushButton*>()) {
        // Strictly less than the width, so each button text leaves room at its edges.
        QVERIFY2(metrics.horizontalAdvance(button->text()) < button->width(),
                 qPrintable(button->text()));
    }
    const auto* keyring = f.child<QCheckBox>("cbSchluesselbund");
    QCOMPARE(keyring->font(), taken);
    // The keyring check box uses the taken font and fits its text into its fixed width.
    QVERIFY(keyring->sizeHint().width() <= keyring->width());
}

void TestKurzWindow::tabOrder() {
    WindowFixture f;
    kurz::Tkurz* w = f.window.get();
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(w->focusWidget(), f.edit("edmachkurz"));
    // The disabled code field is skipped, and the order comes round to the link field.
    QCOMPARE(focusAfterTab(w), f.button("btKuerzen"));
    QCOMPARE(focusAfterTab(w), f.button("btupload"));
    QCOMPARE(focusAfterTab(w), f.button("btExit"));
    QCOMPARE(focusAfterTab(w), f.button("btKonfig"));
    QCOMPARE(focusAfterTab(w), f.edit("edmachkurz"));

    // Once enabled, edkurz sits between btKonfig and edmachkurz in the chain.
    f.edit("edkurz")->setEnabled(true);
    f.button("btKonfig")->setFocus();
    QCOMPARE(focusAfterTab(w), f.edit("edkurz"));
    QCOMPARE(focusAfterTab(w), f.edit("edmachkurz"));

    // A click on "Konfiguration" leaves the focus on card 1; it moves to card 2's first control.
    QTest::mouseClick(f.button("btKonfig"), Qt::LeftButton);
    // Card 2's chain runs btKurz, edBenutzer, edPasswort, edHost, edBasis, btsavekonfig,
    // btPruefen, then back to btKurz. The keyring check box, disabled without a keyring, is not in
    // the round.
    QCOMPARE(w->focusWidget(), f.button("btKurz"));
    QCOMPARE(focusAfterTab(w), f.edit("edBenutzer"));
    QCOMPARE(focusAfterTab(w), f.edit("edPasswort"));
    QCOMPARE(focusAfterTab(w), f.edit("edHost"));
    QCOMPARE(focusAfterTab(w), f.edit("edBasis"));
    QCOMPARE(focusAfterTab(w), f.button("btsavekonfig"));
    QCOMPARE(focusAfterTab(w), f.button("btPruefen"));
    QCOMPARE(focusAfterTab(w), f.button("btKurz"));
    QTest::mouseClick(f.button("btKurz"), Qt::LeftButton);
    QCOMPARE(w->focusWidget(), f.edit("edmachkurz"));
}

void TestKurzWindow::passwordShowsBullets() {
    WindowFixture f;
    f.window->buildCard2();
    f.edit("edPasswort")->setText(QStringLiteral("gEh3im"));
    // Six characters give six U+2022 bullets on screen, while text() keeps the password itself.
    QCOMPARE(f.edit("edPasswort")->displayText(), QString(6, QChar(0x2022)));
    QCOMPARE(f.edit("edPasswort")->text(), QStringLiteral("gEh3im"));
}

void TestKurzWindow::settingsRoundTrip() {
    WindowFixture f;
    f.click("btKonfig");
    QCOMPARE(f.child<QStackedWidget>("Cards")->currentWidget(), f.child<QWidget>("Card2"));
    QCOMPARE(f.window->IniPath(), f.iniPath());
    QVERIFY(f.window->hasConfigEditLines());
    // Opening card 2 creates kurz.ini holding only Bom, and the four fields start empty.
    QCOMPARE(f.iniBytes(), Bom);
    QCOMPARE(settingsFields(f), QStringList(4, QString()));
    // Without a keyring the password is kept scrambled in kurz.ini, as always.
    const auto* keyring = f.child<QCheckBox>("cbSchluesselbund");
    // Without a keyring, the check box is neither enabled nor ticked.
    QVERIFY(!keyring->isEnabled() && !keyring->isChecked());

    // The password holds a non-ASCII character and dollar signs, to check that they survive
    // scrambling and the file's UTF-8.
    const QStringList saved = {"webuser", "pä$$wort", "ftp.example.de", "https://k.example.de/"};
    fillSettingsFields(f, saved);
    f.click("btsavekonfig");
    QCOMPARE(settingsFields(f), saved);
    QCOMPARE(f.child<QStackedWidget>("Cards")->currentWidget(), f.child<QWidget>("Card2"));
    const kurz::TextLineList lines = kurz::LoadSettings(f.iniPath());
    // LoadSettings unscrambles the file; its first four lines must equal what was typed.
    QCOMPARE(lines.lines().mid(0, 4), saved);

    // Typed but not saved, then back and forth: the saved settings come back.
    fillSettingsFields(f, {"a", "b", "c", "d"});
    f.click("btKurz");
    QCOMPARE(f.child<QStackedWidget>("Cards")->currentWidget(), f.child<QWidget>("Card1"));
    QVERIFY(!f.window->hasConfigEditLines());
    QCOMPARE(settingsFields(f), QStringList({"a", "b", "c", "d"}));
    f.click("btKonfig");
    QCOMPARE(settingsFields(f), saved);
    // "pä$$wort" has 8 characters, so 8 bullets.
    QCOMPARE(f.edit("edPasswort")->displayText(), QString(saved[1].size(), QChar(0x2022)));
    QVERIFY(f.dialogs.shown.isEmpty());
}

void TestKurzWindow::baseAddressEndAsksBeforeSaving_data() {
    QTest::addColumn<bool>("saveAnyway");
    QTest::newRow("cancelled") << false;
    QTest::newRow("saved anyway") << true;
}

// "Speichern" with a base address that breaks every short link asks first; the user may save it.
void TestKurzWindow::baseAddressEndAsksBeforeSaving() {
    QFETCH(bool, saveAnyway);
    WindowFixture f;
    f.click("btKonfig");
    // The base address ends in "k" without a slash, which the window asks about before saving.
    const QStringList typed = {"webuser", "geheim", "ftp.example.de", "https://k.example.de/k"};
    fillSettingsFields(f, typed);
    f.dialogs.questionAnswer = saveAnyway;
    f.click("btsavekonfig");
    QCOMPARE(f.dialogs.asked.size(), 1);
    // The question quotes a short link made by writing the base address and the rest directly
    // together, so "/k" runs into the code.
    QVERIFY2(f.dialogs.asked[0].contains(QStringLiteral("„https://k.example.de/kk2oL9x“")),
             qPrintable(f.dialogs.asked[0]));
    QVERIFY2(f.dialogs.asked[0].endsWith(
                 QStringLiteral("Trotzdem speichern? [Trotzdem &speichern|&Abbrechen]")),
             qPrintable(f.dialogs.asked[0]));
    QVERIFY(f.dialogs.shown.isEmpty());
    // The fields keep what was typed either way. Only "saved anyway" writes the file; after a
    // cancel it still holds only the Bom that opening the card wrote.
    QCOMPARE(settingsFields(f), typed);
    if (saveAnyway) {
        QCOMPARE(kurz::LoadSettings(f.iniPath()).lines().mid(0, 4), typed);
    } else {
        QCOMPARE(f.iniBytes(), Bom);
    }
}

// Empty settings fields show an example of their own; the labels stay as they are.
void TestKurzWindow::emptySettingsShowExamples() {
    WindowFixture f;
    f.click("btKonfig");
    QCOMPARE(settingsFields(f), QStringList(4, QString()));
    // Each settings field has an example as placeholder, except the password field, which has
    // none.
    QCOMPARE(f.edit("edBenutzer")->placeholderText(), QStringLiteral("z. B. kurzlinks"));
    QCOMPARE(f.edit("edPasswort")->placeholderText(), QString());
    QCOMPARE(f.edit("edHost")->placeholderText(),
             QStringLiteral("z. B. ftpes://ftp.example.de/k/"));
    QCOMPARE(f.edit("edBasis")->placeholderText(), QStringLiteral("z. B. https://example.de/k/"));
    QCOMPARE(f.edit("edBasis")->labelText(), QStringLiteral("Basisadresse"));
    QCOMPARE(f.edit("edHost")->labelText(), QStringLiteral("Host"));
}

void TestKurzWindow::openingTheCard_data() {
    // "<absent>" and "<folder>" are not file contents: they tell openingTheCard to write no file,
    // or to make a folder at kurz.ini's path.
    QTest::addColumn<QByteArray>("file"); // "<absent>": no file, "<folder>": a folder
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("fileAfter");
    QTest::addColumn<QString>("warning"); // "", "invalid" or "unreadable"
    const QStringList typed = {"t1", "t2", "t3", "t4"};
    // An absent file is created with Bom alone, while a file of zero bytes is left at zero bytes.
    // Both keep the typed fields, as does a file with only Bom.
    QTest::newRow("absent") << QByteArray("<absent>") << typed << Bom << "";
    QTest::newRow("zero bytes") << QByteArray() << typed << QByteArray() << "";
    QTest::newRow("empty file") << Bom << typed << Bom << "";
    const QByteArray invalid = Bom + QByteArray("\xC3\x28 abc");
    QTest::newRow("invalid UTF-8") << invalid << typed << invalid << "invalid";
    const QByteArray oneLine = scrambledIni(QStringLiteral("eins"));
    // A single line fills only the user field and is reported as invalid. Five lines fill all four
    // fields, the fifth is ignored, and there is no warning.
    QTest::newRow("one line") << oneLine << QStringList({"", "t2", "t3", "t4"}) << oneLine
                              << "invalid";
    QTest::newRow("kurz.ini is a folder")
        << QByteArray("<folder>") << typed << QByteArray("<absent>") << "unreadable";
    const QByteArray fiveLines = scrambledIni(QStringLiteral("u\r\np\r\nh\r\nb\r\nmehr"));
    QTest::newRow("five lines") << fiveLines << QStringList({"u", "p", "h", "b"}) << fiveLines
                                << "";
}

void TestKurzWindow::openingTheCard() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, fileAfter);
    QFETCH(QString, warning);
    WindowFixture f;
    if (file == "<folder>") {
        QVERIFY(QDir().mkdir(f.iniPath()));
    } else if (file != "<absent>") {
        f.writeIni(file);
    }
    // The fields are made and filled with t1..t4 first, so the expected rows show which fields
    // loading overwrites and which it leaves alone.
    f.window->buildCard2();
    fillSettingsFields(f, {"t1", "t2", "t3", "t4"});
    f.click("btKonfig");
    // The one line ends with the characters the unscrambled line end adds, which the test does not
    // spell out. It checks the start, then takes the field as it is.
    if (fields[0].isEmpty()) {
        // The only line carries the unscrambled line end of the file after "eins".
        QVERIFY(f.edit("edBenutzer")->text().startsWith(QStringLiteral("eins")));
        fields[0] = f.edit("edBenutzer")->text();
    }
    QCOMPARE(settingsFields(f), fields);
    // The file stays as it was until the user saves.
    QCOMPARE(f.iniBytes(), fileAfter);
    QCOMPARE(f.child<QStackedWidget>("Cards")->currentWidget(), f.child<QWidget>("Card2"));
    if (warning.isEmpty()) {
        QCOMPARE(f.dialogs.texts(), QStringList());
        return;
    }
    // For "unreadable", the reason is the message of LoadSettings' own OpenError, so the test does
    // not fix the system's wording. If no OpenError is thrown, the reason stays the invalid-file
    // text.
    QString reason =
        QStringLiteral("Die Datei „%1“ enthält keine gültigen Einstellungen.").arg(f.iniPath());
    if (warning == "unreadable") {
        try {
            kurz::LoadSettings(f.iniPath());
        } catch (const kurz::OpenError& error) {
            reason = error.message();
        }
    }
    // The warning is the reason, a carriage return and the note that the file stays unchanged
    // until saving; single() expects exactly one recorded box.
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(kurz::MessageType::Warning, kurz::MessageButton::Ok,
                                   reason + QStringLiteral("\rSie bleibt unverändert, bis die "
                                                           "Einstellungen gespeichert werden.")));
}

void TestKurzWindow::openingTheCardWithTwoLines() {
    WindowFixture f;
    const QByteArray twoLines = scrambledIni(QStringLiteral("eins\r\nzwei"));
    f.writeIni(twoLines);
    f.window->buildCard2();
    fillSettingsFields(f, {"t1", "t2", "t3", "t4"});
    f.click("btKonfig");
    // Two lines fill the user field and, with the trailing line-end characters, the password
    // field. Host and base keep t3 and t4, and one warning is shown.
    QCOMPARE(f.edit("edBenutzer")->text(), QStringLiteral("eins"));
    QVERIFY(f.edit("edPasswort")->text().startsWith(QStringLiteral("zwei")));
    QCOMPARE(f.edit("edHost")->text(), QStringLiteral("t3"));
    QCOMPARE(f.edit("edBasis")->text(), QStringLiteral("t4"));
    QCOMPARE(f.iniBytes(), twoLines);
    QCOMPARE(f.dialogs.shown.size(), 1);

    // Opening the card again with the empty file keeps what the fields show.
    f.writeIni(Bom);
    f.click("btKurz");
    f.click("btKonfig");
    QCOMPARE(f.edit("edBenutzer")->text(), QStringLiteral("eins"));
    QCOMPARE(f.edit("edHost")->text(), QStringLiteral("t3"));
    QCOMPARE(f.dialogs.shown.size(), 1);
}

void TestKurzWindow::failedEmptyFileWriteIsReported() {
    // No program folder, and a configuration folder below a file: kurz.ini can be made nowhere.
    QTemporaryDir root;
    QFile blocker(root.filePath(QStringLiteral("datei")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME points below a regular file, so no configuration folder can be made there,
    // and the program folder "fehlt" does not exist.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker.fileName() + QStringLiteral("/config")));
    WindowFixture f(root.filePath(QStringLiteral("fehlt")));
    f.click("btKonfig");
    // Restored before the first comparison, so a failing test does not leave the changed variable
    // to later tests.
    qputenv("XDG_CONFIG_HOME", oldConfig);
    QCOMPARE(f.dialogs.shown.size(), 1);
    const RecordingDialogs::Shown report = f.dialogs.shown[0];
    QCOMPARE(report.kind, Kind::ErrorReport);
    QCOMPARE(report.title, QStringLiteral("kurz"));
    QVERIFY2(report.text.contains(QStringLiteral("/config/kurz/kurz.ini")),
             qPrintable(report.text));
    // The error report names the intended path, ends with a full stop, and card 2 still opens.
    QVERIFY(report.text.endsWith(QLatin1Char('.')));
    QCOMPARE(f.child<QStackedWidget>("Cards")->currentWidget(), f.child<QWidget>("Card2"));
}

void TestKurzWindow::refusedSettingKeepsFieldsAndFile_data() {
    QTest::addColumn<QStringList>("refused");
    QTest::newRow("line break in the password")
        << QStringList{"webuser", "zwei\nZeilen", "ftp.example.de", "https://k/"};
    QTest::newRow("user and password in the base address")
        << QStringList{"webuser", "geheim", "ftp.example.de", "https://webuser:geheim@k/"};
}

void TestKurzWindow::refusedSettingKeepsFieldsAndFile() {
    QFETCH(QStringList, refused);
    WindowFixture f;
    // "alt" settings give a file whose bytes must still be the same after the refused save.
    f.saveSettings("alt", "alt", "alt", "alt");
    const QByteArray before = f.iniBytes();
    f.click("btKonfig");
    fillSettingsFields(f, refused);
    f.click("btsavekonfig");
    QCOMPARE(f.dialogs.shown.size(), 1);
    const RecordingDialogs::Shown box = f.dialogs.shown[0];
    QCOMPARE(box.kind, Kind::Message);
    QCOMPARE(box.type, kurz::MessageType::Warning);
    QCOMPARE(box.button, kurz::MessageButton::Ok);
    QString storeMessage;
    try {
        // The expected text comes from CheckSettings itself. The check on the next line makes sure
        // the row really is one that it refuses.
        kurz::CheckSettings(refused[0], refused[1], refused[2], refused[3]);
    } catch (const kurz::InvalidSettingError& error) {
        storeMessage = error.message();
    }
    QVERIFY(!storeMessage.isEmpty());
    // The box shows the refusal followed by "\rAktion abgebrochen.", and the fields keep the
    // refused text, so the user can correct it.
    QCOMPARE(box.text, storeMessage + QStringLiteral("\rAktion abgebrochen."));
    QCOMPARE(settingsFields(f), refused);
    QCOMPARE(f.iniBytes(), before);
}

void TestKurzWindow::startUpRunDown() {
    WindowFixture f;
    auto* meter = f.child<kurz::SegmentedMeter>("meter");
    auto* timer = f.child<QTimer>("Timer");
    for (int expected = 9; expected >= 1; --expected) {
        // TimerTimer is called directly instead of waiting for the timer. The meter counts down
        // from 10 while hidden; the tenth call reaches 0 and stops the timer.
        f.window->TimerTimer();
        QCOMPARE(meter->value(), expected);
        QVERIFY(meter->isHidden());
        QVERIFY(timer->isActive());
    }
    f.window->TimerTimer();
    QCOMPARE(meter->value(), 0);
    QVERIFY(meter->isHidden());
    QVERIFY(!timer->isActive());
    QVERIFY(f.dialogs.shown.isEmpty());
}

void TestKurzWindow::shortenAndCoolDown() {
    WindowFixture f;
    auto* meter = f.child<kurz::SegmentedMeter>("meter");
    auto* timer = f.child<QTimer>("Timer");
    for (int i = 0; i < 10; ++i) {
        // Ten ticks run the start-up count from 10 down to 0, so the click below starts from the
        // idle state.
        f.window->TimerTimer(); // to idle
    }
    f.saveSettings("webuser", "geheim", "ftp.example.de", "https://k.example.de/");
    f.edit("edmachkurz")->setText(QStringLiteral("https://www.example.de/ein/langer/pfad"));
    f.click("btKuerzen");

    QVERIFY(f.dialogs.shown.isEmpty());
    QCOMPARE(f.window->IniPath(), f.iniPath());
    QCOMPARE(f.window->UseSettings().login, QStringLiteral("webuser"));
    QCOMPARE(f.window->UseSettings().password, QStringLiteral("geheim"));
    QCOMPARE(f.window->UseSettings().host, QStringLiteral("ftp.example.de"));
    QCOMPARE(f.window->UseSettings().baseAddress, QStringLiteral("https://k.example.de/"));
    // A shortening shows the meter at 10 with the timer running: the cool-down. The code comes
    // from the fixture clock, and the label of the code field now carries the base address.
    QVERIFY(!meter->isHidden());
    QCOMPARE(meter->value(), 10);
    QVERIFY(timer->isActive());
    const QString code = kurz::MakeShortCode(kurz::LocalTimeReading::fromDateTime(f.clock.reading));
    QCOMPARE(f.edit("edkurz")->text(), code);
    QCOMPARE(f.edit("edkurz")->labelText(), QStringLiteral("Kurzlink: https://k.example.de/"));
    QVERIFY(f.edit("edkurz")->isEnabled());
    QVERIFY(f.edit("edkurz")->editLabel()->isEnabled());
    QCOMPARE(f.child<QLabel>("lbresult")->text(), kurz::test::ShortenedStatus);

    // During the cool-down a click only beeps: kurz.ini is not even read.
    QFile::remove(f.iniPath());
    f.edit("edkurz")->setText(QStringLiteral("bearbeitet"));
    f.clock.reading = f.clock.reading.addSecs(3600);
    f.click("btKuerzen");
    QCOMPARE(f.dialogs.beeps(), 1);
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.edit("edkurz")->text(), QStringLiteral("bearbeitet"));

    for (int expected = 9; expected >= 1; --expected) {
        f.window->TimerTimer();
        QCOMPARE(meter->value(), expected);
        QVERIFY(!meter->isHidden());
        QVERIFY(timer->isActive());
    }
    // The tenth tick ends the cool-down: meter at 0 and hidden, timer stopped, and the code field
    // stays enabled.
    f.window->TimerTimer();
    QCOMPARE(meter->value(), 0);
    QVERIFY(meter->isHidden());
    QVERIFY(!timer->isActive());
    QVERIFY(f.edit("edkurz")->isEnabled());
}

void TestKurzWindow::clickDuringRunDownKeepsTheRhythm() {
    WindowFixture f;
    auto* timer = f.child<QTimer>("Timer");
    // Read the remaining time to the millisecond (Qt keeps long coarse timers to seconds).
    timer->setTimerType(Qt::PreciseTimer);
    timer->start();
    f.window->TimerTimer();
    f.saveSettings("u", "p", "h", "b");
    f.edit("edmachkurz")->setText(QStringLiteral("https://example.de/"));
    // Waiting 20 ms makes the remaining time measurably shorter than the interval.
    QTest::qWait(20);
    const int remainingBefore = timer->remainingTime();
    f.click("btKuerzen");
    // Accepted, and the running timer was not started afresh.
    QCOMPARE(f.child<kurz::SegmentedMeter>("meter")->value(), 10);
    QVERIFY(!f.child<kurz::SegmentedMeter>("meter")->isHidden());
    QVERIFY(timer->isActive());
    // Had the click restarted the timer, the remaining time would be back near the full interval.
    // The following check makes sure the wait took effect, or this one would prove nothing.
    QVERIFY(timer->remainingTime() <= remainingBefore);
    QVERIFY(remainingBefore < timer->interval());
}

void TestKurzWindow::emptyLinkIsRefused_data() {
    QTest::addColumn<bool>("cooling");
    QTest::newRow("idle") << false;
    QTest::newRow("cooling") << true;
}

void TestKurzWindow::emptyLinkIsRefused() {
    QFETCH(bool, cooling);
    WindowFixture f;
    f.saveSettings("u", "p", "h", "b");
    if (cooling) {
        // In the "cooling" row, shortening "x" starts the cool-down before the link field is
        // emptied.
        f.edit("edmachkurz")->setText(QStringLiteral("x"));
        f.click("btKuerzen");
        f.edit("edmachkurz")->clear();
    }
    const QString codeBefore = f.edit("edkurz")->text();
    // An empty link gets its warning even during the cool-down, where a non-empty link only beeps.
    // The code field is left alone, and the meter stays as it was.
    f.click("btKuerzen");
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(
                 kurz::MessageType::Warning, kurz::MessageButton::Ok,
                 QStringLiteral("Bitte einen Link zum Verkürzen angeben.\rAktion abgebrochen.")));
    QCOMPARE(f.edit("edkurz")->text(), codeBefore);
    QCOMPARE(f.child<kurz::SegmentedMeter>("meter")->isHidden(), !cooling);
}

void TestKurzWindow::missingConfiguration_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("absent") << QByteArray("<absent>");
    // An absent file and one that does not decode both ask for a configuration. The path is set
    // all the same, and no setting is taken over.
    QTest::newRow("invalid UTF-8") << QByteArray("\xEF\xBB\xBF\xFF\xFE");
}

void TestKurzWindow::missingConfiguration() {
    QFETCH(QByteArray, file);
    WindowFixture f;
    if (file != "<absent>") {
        f.writeIni(file);
    }
    f.edit("edmachkurz")->setText(QStringLiteral("https://example.de/"));
    f.click("btKuerzen");
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::box(
                 kurz::MessageType::Warning, kurz::MessageButton::Ok,
                 QStringLiteral("Bitte eine Konfiguration anlegen!\rAktion abgebrochen.")));
    QCOMPARE(f.window->IniPath(), f.iniPath());
    QVERIFY(f.child<kurz::SegmentedMeter>("meter")->isHidden());
    QVERIFY(!f.edit("edkurz")->isEnabled());
    QVERIFY(f.window->UseSettings().login.isEmpty());
}

void TestKurzWindow::settingsWithFewerThanFourLines_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("missingIndex");
    QTest::addColumn<QString>("username");
    // The index in the report is the first missing line: 0 for a file with Bom only, 3 when only
    // user, password and host are there. The lines read before it are taken over, so the host is
    // set only in the three-line row.
    QTest::newRow("empty file") << Bom << 0 << QString();
    QTest::newRow("three lines") << scrambledIni(QStringLiteral("anna\r\npw\r\nhost")) << 3
                                 << QStringLiteral("anna");
}

void TestKurzWindow::settingsWithFewerThanFourLines() {
    QFETCH(QByteArray, file);
    QFETCH(int, missingIndex);
    QFETCH(QString, username);
    WindowFixture f;
    f.writeIni(file);
    f.edit("edmachkurz")->setText(QStringLiteral("https://example.de/"));
    f.click("btKuerzen");
    // It ends with a closing parenthesis: no full stop is added.
    QCOMPARE(
        f.dialogs.single(),
        RecordingDialogs::report(
            QStringLiteral("kurz"),
            QStringLiteral("Listenindex außerhalb des gültigen Bereichs (%1)").arg(missingIndex)));
    QCOMPARE(f.window->UseSettings().login, username);
    QVERIFY(f.window->UseSettings().host.isEmpty() || missingIndex == 3);
    QVERIFY(f.window->UseSettings().baseAddress.isEmpty());
    QVERIFY(f.child<kurz::SegmentedMeter>("meter")->isHidden());
    QVERIFY(!f.edit("edkurz")->isEnabled());
}

void TestKurzWindow::clockBefore2017() {
    WindowFixture f;
    f.saveSettings("u", "p", "h", "https://k/");
    // A clock before 2017 gives the report with the quoted value.
    f.clock.reading = QDateTime(QDate(2016, 12, 31), QTime(12, 0));
    f.edit("edmachkurz")->setText(QStringLiteral("https://example.de/"));
    f.click("btKuerzen");
    QCOMPARE(f.dialogs.single(),
             RecordingDialogs::report(QStringLiteral("kurz"),
                                      QStringLiteral("'0-4320' ist kein gültiger Integerwert.")));
    // What came before the clock stays changed; the code field and the status line do not.
    QCOMPARE(f.window->UseSettings().host, QStringLiteral("h"));
    QCOMPARE(f.window->UseSettings().baseAddress, QStringLiteral("https://k/"));
    // The meter is shown and the timer runs, but the code field stays empty and disabled, and the
    // status line keeps its start text and alignment.
    QVERIFY(!f.child<kurz::SegmentedMeter>("meter")->isHidden());
    QVERIFY(f.child<QTimer>("Timer")->isActive());
    QVERIFY(!f.edit("edkurz")->isEnabled());
    QVERIFY(f.edit("edkurz")->text().isEmpty());
    QCOMPARE(f.edit("edkurz")->labelText(), QStringLiteral("Kurzlink"));
    QCOMPARE(f.child<QLabel>("lbresult")->text(),
             QStringLiteral("Zu verkürzenden Link einfügen und „verkürzen“"));
    QCOMPARE(f.child<QLabel>("lbresult")->alignment(), Qt::AlignRight | Qt::AlignTop);
}

void TestKurzWindow::emptyBaseAddressLabel() {
    WindowFixture f;
    f.saveSettings("u", "p", "h", "");
    // A link of spaces is not refused as empty, and an empty base address gives the label
    // "Kurzlink: " with its trailing space.
    f.edit("edmachkurz")->setText(QStringLiteral("   "));
    const kurz::LabeledEdit* edkurz = f.edit("edkurz");
    const int labelRight = edkurz->editLabel()->geometry().right();
    f.click("btKuerzen");
    QVERIFY(f.dialogs.shown.isEmpty());
    QCOMPARE(edkurz->labelText(), QStringLiteral("Kurzlink: "));
    // The longer label grows to the left.
    QCOMPARE(edkurz->editLabel()->geometry().right(), labelRight);
    QVERIFY(edkurz->editLabel()->width() > 0);
}

void TestKurzWindow::labelsOpenPages() {
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QTest::mouseClick(f.child<QLabel>("Label1"), Qt::LeftButton);
    QTest::mouseClick(f.child<QLabel>("Label2"), Qt::LeftButton);
    // Label1 opens the licence page and Label2 the home page, in the order clicked; neither shows
    // a dialog.
    QCOMPARE(f.shell.opened, QStringList({kurz::LicencePageAddress(f.programFile),
                                          kurz::HomePageAddress(f.programFile)}));
    QVERIFY(f.dialogs.shown.isEmpty());

    // Installed below a prefix, the program finds the licence there as a local file.
    QCOMPARE(kurz::LicencePageAddress(QStringLiteral("/opt/kurz/bin/kurz")),
             QStringLiteral("file:///opt/kurz/share/kurz/LICENSE"));
    const QString home = kurz::HomePageAddress(QStringLiteral("/opt/kurz/bin/kurz"));
    // The home page must be a valid URL that does not contain "example".
    QVERIFY2(QUrl(home).isValid() && !home.contains(QStringLiteral("example")), qPrintable(home));
}

void TestKurzWindow::clickOnFreeAreaChangesNothing() {
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // Clicks on free areas of card 1 at (200, 30) and of card 2 at (20, 130) must change no field,
    // no file and no card, and must open nothing.
    QTest::mouseClick(f.child<QWidget>("Card1"), Qt::LeftButton, {}, QPoint(200, 30));
    f.click("btKonfig");
    fillSettingsFields(f, {"a", "b", "c", "d"});
    const QByteArray file = f.iniBytes();
    QTest::mouseClick(f.child<QWidget>("Card2"), Qt::LeftButton, {}, QPoint(20, 130));
    QCOMPARE(settingsFields(f), QStringList({"a", "b", "c", "d"}));
    QCOMPARE(f.iniBytes(), file);
    QCOMPARE(f.child<QStackedWidget>("Cards")->currentWidget(), f.child<QWidget>("Card2"));
    QVERIFY(f.dialogs.shown.isEmpty() && f.shell.opened.isEmpty());
}

void TestKurzWindow::endOfProgram_data() {
    QTest::addColumn<bool>("onCard2");
    QTest::addColumn<bool>("byCloseButton");
    QTest::newRow("Fertig!") << false << false;
    QTest::newRow("close on card 1") << false << true;
    QTest::newRow("close on card 2") << true << true;
}

void TestKurzWindow::endOfProgram() {
    QFETCH(bool, onCard2);
    QFETCH(bool, byCloseButton);
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    if (onCard2) {
        f.click("btKonfig");
        fillSettingsFields(f, {"nicht", "gespeichert", "x", "y"});
    }
    // Queued with a zero timeout, so the close or the click on "Fertig!" runs inside the exec()
    // below.
    QTimer::singleShot(0, f.window.get(), [&] {
        if (byCloseButton) {
            f.window->close();
        } else {
            f.click("btExit");
        }
    });
    // A loop that does not end fails the test instead of hanging it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    // exec() returning 0 means the end of the window ended the application's loop; the guard would
    // make it return 99 after ten seconds.
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(f.dialogs.shown.isEmpty());
    if (onCard2) {
        // Fields typed on card 2 and not saved leave kurz.ini at Bom alone, and no question is
        // asked before quitting.
        QCOMPARE(f.iniBytes(), Bom); // what was typed was not saved
    }
}

void TestKurzWindow::focusReturnsAfterTheLinkList_data() {
    QTest::addColumn<bool>("movedMeanwhile");
    QTest::newRow("closed") << false;
    QTest::newRow("focus moved in the window meanwhile") << true;
}

// The link list is a window of its own: closing it gives the focus back to the control that had
// it when "Links" was clicked, unless the user put it on another control of the window meanwhile.
void TestKurzWindow::focusReturnsAfterTheLinkList() {
    QFETCH(bool, movedMeanwhile);
    WindowFixture f;
    f.saveSettings("webuser", "geheim", "ftp.example.de", "https://k.example.de/");
    // Gives the link list one entry to load.
    f.web.setTable("<?php\r\n$conf['x1'] = \"https://example.org/\";\r\n?>\r\n");
    f.window->show();
    QApplication::setActiveWindow(f.window.get());
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QWidget* starter = f.button("btKuerzen");
    starter->setFocus();
    // The click signal is emitted directly, since "Links" takes no focus.
    emit f.child<kurz::ClickLabel>("Links")->clicked();
    auto* list = f.window->findChild<kurz::LinkListDialog*>();
    QVERIFY(list);
    QSignalSpy idle(list, &kurz::LinkListDialog::idle);
    // Waits up to ten seconds for the list to finish loading before it is used.
    QVERIFY(!list->isBusy() || idle.wait(10000));
    QApplication::setActiveWindow(list);
    QVERIFY(QTest::qWaitForWindowActive(list));
    // The focus moves into the list's search field, so returning it to the main window is the
    // list's doing.
    list->findChild<QLineEdit*>("edSuche")->setFocus();
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("edSuche"));
    QWidget* expected = starter;
    if (movedMeanwhile) {
        expected = f.edit("edmachkurz");
        // setFocus on a widget of the inactive main window changes that window's focus widget, as
        // a click there by the user would.
        expected->setFocus();
    }
    // Space on the focused close button presses it, and QTRY waits until the list is gone.
    QTest::keyClick(list->findChild<QPushButton*>("btLinksClose"), Qt::Key_Space);
    QTRY_VERIFY(!f.window->findChild<kurz::LinkListDialog*>());
    QApplication::setActiveWindow(f.window.get());
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QVERIFY2(QApplication::focusWidget(), "no focus");
    // Names are compared, so a wrong widget shows up by name in the failure message.
    QCOMPARE(QApplication::focusWidget()->objectName(), expected->objectName());
}

// "Links" takes no focus: Alt+L, named in its tooltip, stands in for the click while card 1 shows.
void TestKurzWindow::keysOpenTheLinkList() {
    WindowFixture f;
    f.saveSettings("webuser", "geheim", "ftp.example.de", "https://k.example.de/");
    f.web.setTable("<?php\r\n$conf['x1'] = \"https://example.org/\";\r\n?>\r\n");
    auto* links = f.child<kurz::ClickLabel>("Links");
    QVERIFY2(links->toolTip().endsWith(QStringLiteral(" (Alt+L)")), qPrintable(links->toolTip()));
    f.window->show();
    QApplication::setActiveWindow(f.window.get());
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));

    f.click("btKonfig");
    // On card 2, Alt+L opens no list; back on card 1, the same keys open it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::AltModifier);
    QVERIFY(!f.window->findChild<kurz::LinkListDialog*>());

    f.click("btKurz");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::AltModifier);
    auto* list = f.window->findChild<kurz::LinkListDialog*>();
    QVERIFY(list);
    QSignalSpy idle(list, &kurz::LinkListDialog::idle);
    // Waits until the list is idle before closing it, so no loading is still going on at the end
    // of the test.
    QVERIFY(!list->isBusy() || idle.wait(10000));
    list->close();
}

QTEST_MAIN(TestKurzWindow)
#include "tst_kurzwindow.moc"
