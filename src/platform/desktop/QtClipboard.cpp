/*
 * Puts text or an image on the system clipboard through Qt; each setter throws ClipboardError when
 * the application gives no clipboard, and otherwise replaces the clipboard's content.
 */
#include "QtClipboard.h"

#include "KurzError.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

namespace kurz {

void QtClipboard::setText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        throw ClipboardError(QStringLiteral("Zwischenablage (nicht verfügbar) kann nicht "
                                            "geöffnet werden"));
    }
    // Clipboard mode writes the main clipboard, not the mouse selection or find buffer.
    clipboard->setText(text, QClipboard::Clipboard);
}

void QtClipboard::setImage(const QImage& image) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        throw ClipboardError(QStringLiteral("Zwischenablage (nicht verfügbar) kann nicht "
                                            "geöffnet werden"));
    }
    clipboard->setImage(image, QClipboard::Clipboard);
}

} // namespace kurz
