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
    buildCard2();
    setTabOrders();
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
    setWindowIcon(programIcon());
    setFont(designFont());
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

QPushButton* Tkurz::addButton(Card* card, const char* name, const QString& text,
                              const QRect& design, Card::Anchor anchor) {
    auto* button = new QPushButton(text, card);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setDefault(false);
    card->place(button, scaled(design), anchor);
    return button;
}

LabeledEdit* Tkurz::addEdit(Card* card, const char* name, const QRect& design,
                            const QString& labelText, bool labelAbove, int spacing) {
    auto* edit = new LabeledEdit(
        card, labelAbove ? LabeledEdit::LabelPosition::Above : LabeledEdit::LabelPosition::Left,
        scaled(spacing));
    edit->setObjectName(QString::fromLatin1(name));
    edit->editLabel()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
    card->place(edit, scaled(design));
    edit->setLabelText(labelText);
    return edit;
}

void Tkurz::buildCard1() {
    Label1 = new ClickLabel(QStringLiteral("© kurz-Entwickler · Lizenz"), Card1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setToolTip(QStringLiteral("Lizenzvereinbarung anzeigen"));
    Label1->setCursor(Qt::WhatsThisCursor);
    Label1->move(scaled(16), scaled(14));

    edmachkurz = addEdit(Card1, "edmachkurz", QRect(16, 55, 447, 25),
                         QStringLiteral("Zu verkürzender Link (keine Funktionsprüfung!)"), true, 3);
    edkurz =
        addEdit(Card1, "edkurz", QRect(273, 86, 190, 25), QStringLiteral("Kurzlink"), false, 5);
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

    btKonfig = addButton(Card1, "btKonfig", QStringLiteral("Konfiguration"),
                         QRect(353, 10, 110, 25), Card::Anchor::RightTop);
    // The published links, beside "Konfiguration" and in line with Label1.
    Links = new ClickLabel(QStringLiteral("Links"), Card1);
    Links->setObjectName(QStringLiteral("Links"));
    Links->setShortcut(LinksKeys);
    Links->setToolTip(Links->tipWithShortcut(
        QStringLiteral("Veröffentlichte Links anzeigen, ändern und löschen")));
    Links->setCursor(Qt::PointingHandCursor);
    Links->move(scaled(300), scaled(14));
    btKuerzen = addButton(Card1, "btKuerzen", QStringLiteral("Verkürzen"), QRect(169, 137, 88, 25),
                          Card::Anchor::RightBottom);
    btupload = addButton(Card1, "btupload", QStringLiteral("Hochladen"), QRect(273, 137, 100, 25),
                         Card::Anchor::RightBottom);
    btExit = addButton(Card1, "btExit", QStringLiteral("Fertig!"), QRect(378, 137, 85, 25),
                       Card::Anchor::RightBottom);

    meter = new SegmentedMeter(Card1);
    meter->setObjectName(QStringLiteral("meter"));
    meter->setValue(m_coolDown.value());
    Card1->place(meter, scaled(QRect(0, 168, 482, 11)), Card::Anchor::AlignBottom);
    meter->hide();
}

void Tkurz::buildCard2() {
    btKurz = addButton(Card2, "btKurz", QStringLiteral("Verkürzen"), QRect(353, 10, 110, 25),
                       Card::Anchor::RightTop);
    edBenutzer = addEdit(Card2, "edBenutzer", QRect(112, 9, 209, 25), QStringLiteral("Login-Name"),
                         false, 5);
    edPasswort = addEdit(Card2, "edPasswort", QRect(112, 43, 209, 25),
                         QStringLiteral("Login Passwort"), false, 5);
    edPasswort->setEchoMode(QLineEdit::Password);
    // Every character of the password shows as a bullet, whatever the style would choose.
    edPasswort->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    edHost = addEdit(Card2, "edHost", QRect(112, 77, 351, 25), QStringLiteral("Host"), false, 6);
    edBasis = addEdit(Card2, "edBasis", QRect(112, 112, 351, 25), QStringLiteral("Basisadresse"),
                      false, 5);
    btsavekonfig = addButton(Card2, "btsavekonfig", QStringLiteral("Speichern"),
                             QRect(360, 143, 103, 25), Card::Anchor::LeftTop);
    // Beside the password, under "Verkürzen": there is no room for a longer text on the card.
    btPruefen = addButton(Card2, "btPruefen", QStringLiteral("Prüfen"), QRect(353, 43, 110, 25),
                          Card::Anchor::RightTop);
    btPruefen->setToolTip(QStringLiteral("Einstellungen prüfen: Anmeldung, config.php und die "
                                         "Weiterleitung eines Kurzlinks"));
    // Examples in the empty fields; the labels stay as they are.
    edBenutzer->setPlaceholderText(QStringLiteral("z. B. kurzlinks"));
    edHost->setPlaceholderText(QStringLiteral("z. B. ftpes://ftp.example.de/k/"));
    edBasis->setPlaceholderText(QStringLiteral("z. B. https://example.de/k/"));
    cbSchluesselbund = new QCheckBox(QStringLiteral("Passwort im Schlüsselbund speichern"), Card2);
    cbSchluesselbund->setObjectName(QStringLiteral("cbSchluesselbund"));
    Card2->place(cbSchluesselbund, scaled(QRect(16, 145, 335, 21)));
}

void Tkurz::setTabOrders() {
    const QList<QWidget*> order = {edmachkurz, btKuerzen,        btupload,     btExit,     btKonfig,
                                   edkurz,     btKurz,           edBenutzer,   edPasswort, edHost,
                                   edBasis,    cbSchluesselbund, btsavekonfig, btPruefen};
    for (qsizetype i = 1; i < order.size(); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
}

void Tkurz::connectHandlers() {
    const auto on = [this](QPushButton* button, void (Tkurz::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { runHandler(handler); });
    };
    on(btKonfig, &Tkurz::btKonfigClick);
    on(btKurz, &Tkurz::btKurzClick);
    on(btsavekonfig, &Tkurz::btsavekonfigClick);
    on(btPruefen, &Tkurz::btPruefenClick);
    on(btExit, &Tkurz::btExitClick);
    on(btKuerzen, &Tkurz::btKuerzenClick);
    on(btupload, &Tkurz::btuploadClick);
    connect(Card2, &Card::clicked, this, [this] { runHandler(&Tkurz::Card2Click); });
    connect(Label1, &ClickLabel::clicked, this, [this] { runHandler(&Tkurz::Label1Click); });
    connect(Label2, &ClickLabel::clicked, this, [this] { runHandler(&Tkurz::Label2Click); });
    connect(lbQrCode, &ClickLabel::clicked, this, [this] { runHandler(&Tkurz::lbQrCodeClick); });
    connect(Links, &ClickLabel::clicked, this, [this] { runHandler(&Tkurz::LinksClick); });
    connect(Timer, &QTimer::timeout, this, [this] { runHandler(&Tkurz::TimerTimer); });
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
    for (const LabeledEdit* edit : {edBenutzer, edPasswort, edHost, edBasis}) {
        room.append({edit->labelText(), edit->x() - edit->labelSpacing() - LabelGap});
    }
    const int indicator =
        style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, cbSchluesselbund) +
        style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, cbSchluesselbund);
    room.append({cbSchluesselbund->text(), cbSchluesselbund->width() - indicator});
    for (const QPushButton* button : findChildren<QPushButton*>()) {
        const int padding =
            2 * (style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                 style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
        room.append({button->text(), button->width() - padding});
    }
    return room;
}

void Tkurz::takeOverFont(QFont windowFont) {
    const int fitting = FittingPixelSize(windowFont, textSlots(), scaled(25) - EditFrameHeight);
    if (fitting < QFontInfo(windowFont).pixelSize()) {
        windowFont.setPixelSize(fitting);
    }
    windowFont.setResolveMask(QFont::AllPropertiesResolved);
    setFont(windowFont);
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
    QWidget* focus = focusWidget();
    const bool focusWasOnLeftCard = focus && left->isAncestorOf(focus);
    Cards->setCurrentWidget(card);
    if (focusWasOnLeftCard) {
        (card == Card1 ? static_cast<QWidget*>(edmachkurz) : btKurz)->setFocus();
    }
}

} // namespace kurz
