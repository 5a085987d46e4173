#pragma once

#include "IconTitleLogFont.h"

#include <QFont>
#include <QString>
#include <cstdint>

namespace kurz {

enum class FontPitch { Default, Fixed, Variable };

// What the window's font takes over from the record.
struct IconTitleFontStyle {
    int height = 0; // as the record gives it
    int orientation = 0;
    std::uint8_t charSet = 0;
    QString faceName;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    FontPitch pitch = FontPitch::Default;

    bool operator==(const IconTitleFontStyle&) const = default;
};

// Bold for a weight of 700 or more; italic, underline and strike-out only for a byte of exactly
// 1; the pitch from the low four bits of pitchAndFamily (1 fixed, 2 variable, else default); the
// face name up to its first NUL. Width, escapement and the precision and quality bytes are not
// used.
IconTitleFontStyle MapIconTitleLogFont(const IconTitleLogFont& record);

// Applies the mapped style to font. A negative height is the character height in device pixels,
// turned into logical pixels by devicePixelRatio; a positive one (a cell height) is taken as the
// pixel size; 0 keeps the size. Qt fonts carry no orientation and no character set: Qt draws
// Unicode text and turns text by the painter, so those two stay in the style only.
void ApplyIconTitleFontStyle(QFont& font, const IconTitleFontStyle& style,
                             qreal devicePixelRatio = 1.0);

// Replaces font by the desktop's icon-title font: the record of DesktopIconTitleLogFont (Windows)
// where there is one, else the general font that Qt's platform theme reports for the desktop.
// When none can be had, font stays as it was.
void ApplyIconTitleFont(QFont& font);

} // namespace kurz
