#pragma once

#include <QFont>
#include <QList>
#include <QString>

namespace kurz {

// A fixed text of the window and the width (logical pixels) that the layout leaves it.
struct TextSlot {
    QString text;
    int width = 0;
};

// The largest pixel size, not above the font's own, at which every text fits its text and a line
// of text is at most lineHeight pixels high; never below minimumPixelSize. The window's layout is
// fixed, so a desktop font that is larger or wider than the design font is set a little smaller
// instead of letting texts run into their neighbours.
int FittingPixelSize(const QFont& font, const QList<TextSlot>& texts, int lineHeight,
                     int minimumPixelSize = 8);

} // namespace kurz
