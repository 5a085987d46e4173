/*
 * Finds the largest pixel size for a fixed layout. It steps down one pixel at a time from the
 * font's resolved size, testing the line height and each text's advance against its width.
 */
#include "FontFit.h"

#include <QFontInfo>
#include <QFontMetrics>

namespace kurz {

namespace {

bool fits(const QFont& font, const QList<TextSlot>& texts, int lineHeight) {
    const QFontMetrics metrics(font);
    if (metrics.height() > lineHeight) {
        return false;
    }
    for (const TextSlot& place : texts) {
        if (metrics.horizontalAdvance(place.text) > place.width) {
            return false;
        }
    }
    return true;
}

} // namespace

int FittingPixelSize(const QFont& font, const QList<TextSlot>& texts, int lineHeight,
                     int minimumPixelSize) {
    QFont trial = font;
    int size = QFontInfo(font).pixelSize();
    for (; size > minimumPixelSize; --size) {
        trial.setPixelSize(size);
        if (fits(trial, texts, lineHeight)) {
            break;
        }
    }
    // At or below the minimum the size comes back without a test. For example, from 15 px a first
    // fit at 13 returns 13.
    return qMax(size, minimumPixelSize);
}

} // namespace kurz
