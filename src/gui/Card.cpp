/*
 * Card widget that keeps its placed children anchored to a design size and reports clicks. place
 * records each child with its design rect, and resizeEvent recomputes every child's geometry
 * through anchoredRect.
 */
#include "Card.h"

#include <QMouseEvent>

namespace kurz {

Card::Card(const QSize& layoutSize, QWidget* parent) : QWidget(parent), m_layoutSize(layoutSize) {
    resize(layoutSize);
}

void Card::place(QWidget* child, const QRect& rect, Anchor anchor) {
    // The item is appended before its geometry is set, so constLast is the entry just added.
    m_anchored.append({child, rect, anchor});
    child->setGeometry(anchoredRect(m_anchored.constLast()));
}

QRect Card::anchoredRect(const Anchored& item) const {
    // Example: laid out at 300x200 and resized to 340x200 gives dx 40, so a RightTop rect at x 250
    // moves to x 290.
    const int dx = width() - m_layoutSize.width();
    const int dy = height() - m_layoutSize.height();
    QRect rect = item.rect;
    switch (item.anchor) {
    case Anchor::LeftTop:
        break;
    case Anchor::RightTop:
        rect.translate(dx, 0);
        break;
    case Anchor::RightBottom:
        rect.translate(dx, dy);
        break;
    case Anchor::AlignBottom:
        // Only the design height is kept; x, y and width come from the card's current size.
        rect = QRect(0, height() - rect.height(), width(), rect.height());
        break;
    }
    return rect;
}

void Card::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void Card::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // A release dragged off the card emits nothing; accepting the press is what routes the release
    // here.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

void Card::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (const Anchored& item : std::as_const(m_anchored)) {
        item.child->setGeometry(anchoredRect(item));
    }
}

} // namespace kurz
