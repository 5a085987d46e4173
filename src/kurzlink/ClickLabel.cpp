/*
 * Label whose clicked signal fires only on a left-button release inside it, after the label has
 * taken the press. It sizes itself to its plain text when constructed and again on each font
 * change, then reports that with fontFitted.
 */
#include "ClickLabel.h"

#include <QEvent>
#include <QMouseEvent>

namespace kurz {

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    adjustSize();
}

void ClickLabel::mousePressEvent(QMouseEvent* event) {
    // Taking the press makes the release come here too.
    event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

void ClickLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        adjustSize();
        emit fontFitted();
    }
}

} // namespace kurz
