/*
 * Shows one short link as selectable text above its QR code, with buttons to copy the code as a
 * picture or save it as PNG or SVG. The matrix is encoded once while the dialog is constructed and
 * reused by every action. The on-screen picture is sized to about ScreenSide pixels, while copied
 * and saved pictures use PictureModulePixels per module. The copy and save actions run through
 * guarded, so their failures are reported through the dialogs adapter instead of leaving the Qt
 * slot as exceptions.
 */
#include "QrDialog.h"

#include "Clipboard.h"
#include "Dialogs.h"
#include "ExportFile.h"
#include "HandlerGuard.h"
#include "QrPicture.h"
#include "ScreenFit.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kurz {

namespace {

// The code's side on the screen, quiet zone included, in logical pixels: about 8 cm on a
// common monitor, which a phone camera reads from arm's length.
constexpr int ScreenSide = 320;
// Keeps modules visible for long links, at the price of a picture larger than ScreenSide.
constexpr int MinimumModulePixels = 4;

// Turning autoDefault off stops Enter from pressing whichever button has focus, so only the close
// button, made default below, answers Enter.
QPushButton* addButton(QHBoxLayout* row, const QString& text, const char* name) {
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

} // namespace

// EncodeQr runs among the member initialisers, so a link that does not fit aborts construction
// before any child widget is created.
QrDialog::QrDialog(const QString& shortLink, const QString& code, Dialogs& dialogs,
                   Clipboard& clipboard, QWidget* parent)
    : QDialog(parent), m_shortLink(shortLink), m_code(code), m_dialogs(dialogs),
      m_clipboard(clipboard), m_matrix(EncodeQr(shortLink)) {
    setObjectName(QStringLiteral("QrDialog"));
    setWindowTitle(QStringLiteral("QR-Code"));

    auto* linkLabel = new QLabel(shortLink);
    linkLabel->setObjectName(QStringLiteral("lbQrLink"));
    // Plain text, so the link is never interpreted as rich text.
    linkLabel->setTextFormat(Qt::PlainText);
    linkLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    linkLabel->setAlignment(Qt::AlignCenter);

    const int modules = m_matrix.size + 2 * QrMatrix::QuietZone;
    // Integer division rounds down. With 37 modules in total, 320 / 37 gives 8 pixels, a 296-pixel
    // side. With 100 modules, 320 / 100 gives 3, which is raised to 4, a 400-pixel side.
    const int modulePixels = std::max(MinimumModulePixels, ScreenSide / modules);
    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("lbQrPicture"));
    picture->setPixmap(QPixmap::fromImage(QrImage(m_matrix, modulePixels)));
    picture->setAlignment(Qt::AlignCenter);

    auto* buttons = new QHBoxLayout;
    // Each button has a mnemonic letter of its own; Enter closes, like Esc.
    connect(addButton(buttons, QStringLiteral("&Kopieren"), "btQrCopy"), &QPushButton::clicked,
            this, [this] { guarded([this] { copyPicture(); }); });
    connect(addButton(buttons, QStringLiteral("Als &PNG speichern …"), "btQrPng"),
            &QPushButton::clicked, this, [this] { guarded([this] { savePng(); }); });
    connect(addButton(buttons, QStringLiteral("Als &SVG speichern …"), "btQrSvg"),
            &QPushButton::clicked, this, [this] { guarded([this] { saveSvg(); }); });
    buttons->addStretch();
    auto* close = addButton(buttons, QStringLiteral("S&chließen"), "btQrClose");
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(linkLabel);
    layout->addWidget(picture);
    layout->addLayout(buttons);
    // The dialog then takes the layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Called after the layout is complete, so the size hint it fits counts every child.
    FitToScreen(*this);
}

void QrDialog::copyPicture() {
    m_clipboard.setImage(QrImage(m_matrix, PictureModulePixels));
}

void QrDialog::savePng() {
    // The PNG is encoded into memory so that SaveExportFile receives bytes, just as it does for
    // the SVG.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QrImage(m_matrix, PictureModulePixels).save(&buffer, "PNG");
    SaveExportFile(m_dialogs, QStringLiteral("QR-Code als PNG speichern"),
                   suggestedName(QStringLiteral(".png")), QStringLiteral("PNG-Bild (*.png)"), png);
}

void QrDialog::saveSvg() {
    SaveExportFile(m_dialogs, QStringLiteral("QR-Code als SVG speichern"),
                   suggestedName(QStringLiteral(".svg")), QStringLiteral("SVG-Grafik (*.svg)"),
                   QrSvg(m_matrix, m_shortLink, PictureModulePixels));
}

QString QrDialog::suggestedName(const QString& extension) const {
    return SuggestedFileName(QStringLiteral("QR-"), m_code, QStringLiteral("Code"), extension);
}

void QrDialog::guarded(const std::function<void()>& action) {
    runGuarded(m_dialogs, action);
}

} // namespace kurz
