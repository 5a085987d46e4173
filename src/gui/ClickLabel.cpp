#include "ClickLabel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QShortcut>

namespace kurz {

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    adjustSize();
}

void ClickLabel::setShortcut(const QKeySequence& keys) {
    m_shortcut = keys;
    // A shortcut of a widget is live only while that widget is visible and enabled.
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &ClickLabel::clicked);
}

QString ClickLabel::tipWithShortcut(const QString& tip) const {
    if (m_shortcut.isEmpty()) {
        return tip;
    }
    return tip + QStringLiteral(" (") + m_shortcut.toString(QKeySequence::NativeText) +
           QLatin1Char(')');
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
