#pragma once

#include <QRect>
#include <QSize>
#include <QtMath>

namespace kurz {

// The window is laid out in pixels at a design resolution of 120 pixels per inch. Qt's logical
// pixels are 96 per inch, so one design pixel is 0.8 logical pixels, rounded to whole pixels like
// every scaled position and size. Everything above that (a monitor at 125 % or 150 %, a move to a
// monitor of another resolution) is Qt's high-DPI scaling, which rescales the whole window, the
// font included, from logical to device pixels on the fly.
inline constexpr int DesignPixelsPerInch = 120;
inline constexpr int LogicalPixelsPerInch = 96;

inline int scaled(int designPixels) {
    return qRound(static_cast<qreal>(designPixels) * LogicalPixelsPerInch / DesignPixelsPerInch);
}

inline QRect scaled(const QRect& design) {
    return QRect(scaled(design.x()), scaled(design.y()), scaled(design.width()),
                 scaled(design.height()));
}

inline QSize scaled(const QSize& design) {
    return QSize(scaled(design.width()), scaled(design.height()));
}

} // namespace kurz
