#pragma once

#include "Card.h"

#include <QRect>
#include <QString>

namespace kurz {

// A push button of a card, at the design resolution (see DesignScale.h).
struct ButtonDesign {
    const char* name;
    QString text;
    QRect rect;
    Card::Anchor anchor = Card::Anchor::LeftTop;
};

// An edit field of a card with its label (above it or at its left, spacing pixels away), at the
// design resolution.
struct EditDesign {
    const char* name;
    QString label;
    QRect rect;
    bool labelAbove = false;
    int spacing = 5;
};

} // namespace kurz
