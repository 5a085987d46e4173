#include "Tkurz.h"

#include "ClickLabel.h"
#include "DesignScale.h"
#include "ErrorReport.h"
#include "HandlerGuard.h"
#include "KurzError.h"
#include "LabeledEdit.h"
#include "SegmentedMeter.h"
#include "SettingsPlace.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace kurz {

const QString Tkurz::StartStatus = QStringLiteral("Zu verkürzenden Link einfügen und „verkürzen“");
const QString Tkurz::ShortenedStatus =
    QStringLiteral("ggf. bearbeiten und dann hochladen, neu Generierung nach Wartezeit");
const QString Tkurz::UploadedStatus = QStringLiteral("Hochgeladen und ins Klemmbrett kopiert");
const QKeySequence Tkurz::LinksKeys(Qt::ALT | Qt::Key_L);
const QKeySequence Tkurz::QrCodeKeys(Qt::ALT | Qt::Key_Q);

namespace {

// Sizes at the design resolution (see DesignScale.h).
const QSize DesignCardSize(482, 179);
constexpr int CardEdge = 1;
constexpr int DesignFontHeight = 13;
// Room that an edit field's frame and margins take from its height, and that a label keeps
// free before the next control or the card's edge (logical pixels).
constexpr int EditFrameHeight = 6;
constexpr int LabelGap = 4;

QFont designFont() {
    QFont font(QStringLiteral("Segoe UI"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(scaled(DesignFontHeight));
    return font;
}

// Card 2 at the design resolution: buildCard2 makes its controls from these when the card is
// first shown, and the window's font is fitted to their texts at the start, before they exist.
const ButtonDesign BackButton{"btKurz", QStringLiteral("Verkürzen"), QRect(353, 10, 110, 25),
                              Card::Anchor::RightTop};
const EditDesign LoginEdit{"edBenutzer", QStringLiteral("Login-Name"), QRect(112, 9, 209, 25)};
const EditDesign PasswordEdit{"edPasswort", QStringLiteral("Login Passwort"),
                              QRect(112, 43, 209, 25)};
const EditDesign HostEdit{"edHost", QStringLiteral("Host"), QRect(112, 77, 351, 25), false, 6};
const EditDesign BaseEdit{"edBasis", QStringLiteral("Basisadresse"), QRect(112, 112, 351, 25)};
const ButtonDesign SaveButton{"btsavekonfig", QStringLiteral("Speichern"),
                              QRect(360, 143, 103, 25)};
// Beside the password, under "Verkürzen": there is no room for a longer text on the card.
const ButtonDesign CheckButton{"btPruefen", QStringLiteral("Prüfen"), QRect(353, 43, 110, 25),
                               Card::Anchor::RightTop};
const QString KeyringText = QStringLiteral("Passwort im Schlüsselbund speichern");
const QRect KeyringDesign(16, 145, 335, 21);

// The room of an edit's label at its left: up to the card's edge, less a gap.
int leftLabelRoom(const EditDesign& edit) {
    return scaled(edit.rect).x() - scaled(edit.spacing) - LabelGap;
}

QIcon programIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128}) {
        // Read as PNG, never guessed: guessing loads every image format plugin Qt has (Qt SVG,
        // libjpeg, …) at the start.
        QImageReader reader(QStringLiteral(":/icons/kurz-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

} // namespace

Tkurz::Tkurz(const TkurzServices& services, QWidget* parent)
    : QWidget(parent), m_services(services),
      m_applicationTitle(ApplicationTitle(services.programFile)) {
    buildWindow();
    buildCard1();
    chainTabOrder({edmachkurz, btKuerzen, btupload, btExit, btKonfig, edkurz});
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(m_services.tickInterval);
    connectHandlers();
    Timer->start();
    runHandler(&Tkurz::FormCreate);
    edmachkurz->setFocus();
    centreOnScreen();
}

Tkurz::~Tkurz() = default;

void Tkurz::buildWindow() {
    setObjectName(QStringLiteral("kurz"));
    setWindowTitle(QStringLiteral("Links verkürzen"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Card 1 is built in the desktop's font at once (FormCreate fits its size): no font is
    // looked up twice at the start.
    setFont(startFont());
    // The client area is the card panel: the cards at their scaled size inside a 1-pixel edge.
    // (Scaling the design client size of 484 x 181 on its own would round one pixel short.)
    const QSize cardSize = scaled(DesignCardSize);
    setFixedSize(cardSize + QSize(2 * CardEdge, 2 * CardEdge));

    Cards = new QStackedWidget(this);
    Cards->setObjectName(QStringLiteral("Cards"));
    Cards->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Cards->setLineWidth(CardEdge);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Cards);

    Card1 = new Card(cardSize, Cards);
    Card1->setObjectName(QStringLiteral("Card1"));
    Card2 = new Card(cardSize, Cards);
    Card2->setObjectName(QStringLiteral("Card2"));
    Cards->addWidget(Card1);
    Cards->addWidget(Card2);
    Cards->setCurrentWidget(Card1);
}

QPushButton* Tkurz::addButton(Card* card, const ButtonDesign& design) {
    auto* button = new QPushButton(design.text, card);
    button->setObjectName(QString::fromLatin1(design.name));
    button->setAutoDefault(false);
    button->setDefault(false);
    card->place(button, scaled(design.rect), design.anchor);
    return button;
}

LabeledEdit* Tkurz::addEdit(Card* card, const EditDesign& design) {
    auto* edit = new LabeledEdit(card,
                                 design.labelAbove ? LabeledEdit::LabelPosition::Above
                                                   : LabeledEdit::LabelPosition::Left,
                                 scaled(design.spacing));
    const QString name = QString::fromLatin1(design.name);
    edit->setObjectName(name);
    edit->editLabel()->setObjectName(name + QStringLiteral("Label"));
    card->place(edit, scaled(design.rect));
    edit->setLabelText(design.label);
    return edit;
}

void Tkurz::buildCard1() {
    Label1 = new ClickLabel(QStringLiteral("© kurz-Entwickler · Lizenz"), Card1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setToolTip(QStringLiteral("Lizenzvereinbarung anzeigen"));
    Label1->setCursor(Qt::WhatsThisCursor);
    Label1->move(scaled(16), scaled(14));

    edmachkurz = addEdit(Card1, {"edmachkurz",
                                 QStringLiteral("Zu verkürzender Link (keine Funktionsprüfung!)"),
                                 QRect(16, 55, 447, 25), true, 3});
    edkurz = addEdit(Card1, {"edkurz", QStringLiteral("Kurzlink"), QRect(273, 86, 190, 25)});
    edkurz->setEnabled(false);

    lbresult = new QLabel(StartStatus, Card1);
    lbresult->setObjectName(QStringLiteral("lbresult"));
    lbresult->setTextFormat(Qt::PlainText);
    lbresult->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Card1->place(lbresult, scaled(QRect(16, 111, 447, 22)));

    // Shown after a successful upload, at the left end of the status line.
    lbQrCode = new ClickLabel(QStringLiteral("QR-Code"), Card1);
    lbQrCode->setObjectName(QStringLiteral("lbQrCode"));
    lbQrCode->setCursor(Qt::PointingHandCursor);
    lbQrCode->setShortcut(QrCodeKeys);
    lbQrCode->move(scaled(16), scaled(111));
    lbQrCode->hide();

    Label2 = new ClickLabel(QStringLiteral("Version 2 | Zur Homepage"), Card1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setToolTip(QStringLiteral("Zur Programmhomepage/Hilfe"));
    Label2->setCursor(Qt::WhatsThisCursor);
    Label2->move(scaled(16), scaled(139));

    btKonfig = addButton(Card1, {"btKonfig", QStringLiteral("Konfiguration"),
                                 QRect(353, 10, 110, 25), Card::Anchor::RightTop});
    // The published links, beside "Konfiguration" and in line with Label1.
    Links = new ClickLabel(QStringLiteral("Links"), Card1);
    Links->setObjectName(QStringLiteral("Links"));
    Links->setShortcut(LinksKeys);
    Links->setToolTip(Links->tipWithShortcut(
        QStringLiteral("Veröffentlichte Links anzeigen, ändern und löschen")));
    Links->setCursor(Qt::PointingHandCursor);
    Links->move(scaled(300), scaled(14));
    btKuerzen = addButton(Card1, {"btKuerzen", QStringLiteral("Verkürzen"), QRect(169, 137, 88, 25),
                                  Card::Anchor::RightBottom});
    btupload = addButton(Card1, {"btupload", QStringLiteral("Hochladen"), QRect(273, 137, 100, 25),
                                 Card::Anchor::RightBottom});
    btExit = addButton(Card1, {"btExit", QStringLiteral("Fertig!"), QRect(378, 137, 85, 25),
                               Card::Anchor::RightBottom});

    meter = new SegmentedMeter(Card1);
    meter->setObjectName(QStringLiteral("meter"));
    meter->setValue(m_coolDown.value());
    Card1->place(meter, scaled(QRect(0, 168, 482, 11)), Card::Anchor::AlignBottom);
    meter->hide();
}

void Tkurz::buildCard2() {
    if (btKurz) {
        return;
    }
    btKurz = addButton(Card2, BackButton);
    edBenutzer = addEdit(Card2, LoginEdit);
    edPasswort = addEdit(Card2, PasswordEdit);
    edPasswort->setEchoMode(QLineEdit::Password);
    // Every character of the password shows as a bullet, whatever the style would choose.
    edPasswort->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    edHost = addEdit(Card2, HostEdit);
    edBasis = addEdit(Card2, BaseEdit);
    btsavekonfig = addButton(Card2, SaveButton);
    btPruefen = addButton(Card2, CheckButton);
    btPruefen->setToolTip(QStringLiteral("Einstellungen prüfen: Anmeldung, config.php und die "
                                         "Weiterleitung eines Kurzlinks"));
    // Examples in the empty fields; the labels stay as they are.
    edBenutzer->setPlaceholderText(QStringLiteral("z. B. kurzlinks"));
    edHost->setPlaceholderText(QStringLiteral("z. B. ftpes://ftp.example.de/k/"));
    edBasis->setPlaceholderText(QStringLiteral("z. B. https://example.de/k/"));
    cbSchluesselbund = new QCheckBox(KeyringText, Card2);
    cbSchluesselbund->setObjectName(QStringLiteral("cbSchluesselbund"));
    Card2->place(cbSchluesselbund, scaled(KeyringDesign));
    // Card 2's controls follow card 1's in the window's tab order.
    chainTabOrder({edkurz, btKurz, edBenutzer, edPasswort, edHost, edBasis, cbSchluesselbund,
                   btsavekonfig, btPruefen});
    connectCard2Handlers();
}

void Tkurz::chainTabOrder(const QList<QWidget*>& order) {
    for (qsizetype i = 1; i < order.size(); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
}

void Tkurz::onClick(QPushButton* button, void (Tkurz::*handler)()) {
    connect(button, &QPushButton::clicked, this, [this, handler] { runHandler(handler); });
}

void Tkurz::connectHandlers() {
    onClick(btKonfig, &Tkurz::btKonfigClick);
    onClick(btExit, &Tkurz::btExitClick);
    onClick(btKuerzen, &Tkurz::btKuerzenClick);
    onClick(btupload, &Tkurz::btuploadClick);
    connect(Card2, &Card::clicked, this, [this] { runHandler(&Tkurz::Card2Click); });
    connect(Label1, &ClickLabel::clicked, this, [this] { runHandler(&Tkurz::Label1Click); });
    connect(Label2, &ClickLabel::clicked, this, [this] { runHandler(&Tkurz::Label2Click); });
    connect(lbQrCode, &ClickLabel::clicked, this, [this] { runHandler(&Tkurz::lbQrCodeClick); });
    connect(Links, &ClickLabel::clicked, this, [this] { runHandler(&Tkurz::LinksClick); });
    connect(Timer, &QTimer::timeout, this, [this] { runHandler(&Tkurz::TimerTimer); });
}

void Tkurz::connectCard2Handlers() {
    onClick(btKurz, &Tkurz::btKurzClick);
    onClick(btsavekonfig, &Tkurz::btsavekonfigClick);
    onClick(btPruefen, &Tkurz::btPruefenClick);
}

void Tkurz::centreOnScreen() {
    if (const QScreen* shown = screen()) {
        move(shown->geometry().center() - rect().center());
    }
}

QList<TextSlot> Tkurz::textSlots() const {
    QList<TextSlot> room = {
        {Label1->text(), Links->x() - Label1->x() - LabelGap},
        {Links->text(), btKonfig->x() - Links->x() - LabelGap},
        {Label2->text(), btKuerzen->x() - Label2->x() - LabelGap},
        {edmachkurz->labelText(), edmachkurz->width()},
    };
    for (const QString& status : {StartStatus, ShortenedStatus, UploadedStatus}) {
        room.append({status, lbresult->width()});
    }
    // Card 2 from its design: its controls do not exist yet.
    for (const EditDesign* edit : {&LoginEdit, &PasswordEdit, &HostEdit, &BaseEdit}) {
        room.append({edit->label, leftLabelRoom(*edit)});
    }
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                          style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    room.append({KeyringText, scaled(KeyringDesign).width() - indicator});
    for (const QPushButton* button : Card1->findChildren<QPushButton*>()) {
        room.append({button->text(), button->width() - buttonPadding(button)});
    }
    for (const ButtonDesign* button : {&BackButton, &SaveButton, &CheckButton}) {
        // Card 1's first button stands in for card 2's in the style's measures.
        room.append({button->text, scaled(button->rect).width() - buttonPadding(btKonfig)});
    }
    return room;
}

int Tkurz::buttonPadding(const QPushButton* button) const {
    return 2 * (style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
}

QFont Tkurz::startFont() const {
    QFont font = designFont();
    if (m_services.applyIconTitleFont) {
        m_services.applyIconTitleFont(font);
    }
    return font;
}

void Tkurz::takeOverFont(QFont windowFont) {
    const int fitting = FittingPixelSize(windowFont, textSlots(), scaled(25) - EditFrameHeight);
    if (fitting < QFontInfo(windowFont).pixelSize()) {
        windowFont.setPixelSize(fitting);
    }
    windowFont.setResolveMask(QFont::AllPropertiesResolved);
    setFont(windowFont);
}

void Tkurz::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_iconAsked) {
        // The show event comes before the map: the icon follows in the event loop's next round.
        m_iconAsked = true;
        QTimer::singleShot(0, this, [this] { setWindowIcon(programIcon()); });
    }
}

void Tkurz::runHandler(void (Tkurz::*handler)()) {
    runGuarded(m_services.dialogs, m_applicationTitle, [this, handler] { (this->*handler)(); });
}

void Tkurz::refuse(MessageType type, const QString& text, MessageButton button) {
    m_services.dialogs.showMessage(type, text, button);
    throw SilentAbort{};
}

QString Tkurz::settingsPath() const {
    return SettingsFilePath(m_services.programFile);
}

void Tkurz::showCard(Card* card) {
    QWidget* left = Cards->currentWidget();
    if (left == card) {
        return;
    }
    if (card == Card2) {
        buildCard2();
    }
    QWidget* focus = focusWidget();
    const bool focusWasOnLeftCard = focus && left->isAncestorOf(focus);
    Cards->setCurrentWidget(card);
    if (focusWasOnLeftCard) {
        (card == Card1 ? static_cast<QWidget*>(edmachkurz) : btKurz)->setFocus();
    }
}

} // namespace kurz
