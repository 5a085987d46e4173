#include "SegmentedMeter.h"

#include <QApplication>
#include <QPainter>

namespace kurz {

SegmentedMeter::SegmentedMeter(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SegmentedMeter::setValue(int value) {
    const int clamped = qBound(Minimum, value, Maximum);
    if (clamped == m_value) {
        return;
    }
    m_value = clamped;
    update();
    emit valueChanged(m_value);
}

QRect SegmentedMeter::segmentRect(int index, int width, int height) {
    // Spread the rounding over the row so that all gaps are exactly SegmentGap wide and the
    // last segment ends at the right edge.
    const int span = width + SegmentGap;
    const int left = index * span / SegmentCount;
    const int right = (index + 1) * span / SegmentCount - SegmentGap;
    return QRect(left, 0, qMax(0, right - left), height);
}

QColor SegmentedMeter::offColour() const {
    // Qt has no palette role of its own for menus; the menu class's palette gives their colour.
    return QApplication::palette("QMenu").color(QPalette::Window);
}

void SegmentedMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor off = offColour();
    painter.fillRect(rect(), off);
    for (int i = 0; i < SegmentCount; ++i) {
        painter.fillRect(segmentRect(i, width(), height()), i < m_value ? onColour() : off);
    }
}

} // namespace kurz
