/*
 * Turns the desktop's icon-title font record into a Qt font. The record is first mapped into a
 * plain style, which is then applied to a QFont using the primary screen's pixel ratio. Without a
 * record, Qt's general system font is taken instead.
 */
#include "IconTitleFont.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

namespace kurz {

namespace {

constexpr int BoldWeight = 700;

// Only the low four bits carry the pitch; the family bits above them are dropped.
FontPitch pitchOf(std::uint8_t pitchAndFamily) {
    switch (pitchAndFamily & 0x0F) {
    case 1:
        return FontPitch::Fixed;
    case 2:
        return FontPitch::Variable;
    default:
        return FontPitch::Default;
    }
}

// The face-name array need not end in a NUL, so at most 32 UTF-16 units are read.
QString faceNameOf(const char16_t (&faceName)[32]) {
    int length = 0;
    while (length < 32 && faceName[length] != 0) {
        ++length;
    }
    return QString::fromUtf16(faceName, length);
}

} // namespace

IconTitleFontStyle MapIconTitleLogFont(const IconTitleLogFont& record) {
    IconTitleFontStyle style;
    style.height = record.height;
    style.orientation = record.orientation;
    style.charSet = record.charSet;
    style.faceName = faceNameOf(record.faceName);
    style.bold = record.weight >= BoldWeight;
    style.italic = record.italic == 1;
    style.underline = record.underline == 1;
    style.strikeOut = record.strikeOut == 1;
    style.pitch = pitchOf(record.pitchAndFamily);
    return style;
}

void ApplyIconTitleFontStyle(QFont& font, const IconTitleFontStyle& style, qreal devicePixelRatio) {
    if (style.height < 0) {
        // Example: a height of -16 at a ratio of 1.25 gives 12.8, rounded to 13 logical pixels;
        // qMax keeps very small heights at 1 px.
        font.setPixelSize(qMax(1, qRound(-style.height / devicePixelRatio)));
    } else if (style.height > 0) {
        font.setPixelSize(qMax(1, qRound(style.height / devicePixelRatio)));
    }
    if (!style.faceName.isEmpty()) {
        font.setFamilies({style.faceName});
    }
    font.setWeight(style.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setStrikeOut(style.strikeOut);
    font.setFixedPitch(style.pitch == FontPitch::Fixed);
    font.setStyleHint(style.pitch == FontPitch::Fixed ? QFont::TypeWriter : QFont::AnyStyle);
}

void ApplyIconTitleFont(QFont& font) {
    if (const std::optional<IconTitleLogFont> record = DesktopIconTitleLogFont()) {
        // Without a primary screen the ratio 1.0 keeps the record's pixel values unchanged.
        const QScreen* screen = QGuiApplication::primaryScreen();
        ApplyIconTitleFontStyle(font, MapIconTitleLogFont(*record),
                                screen ? screen->devicePixelRatio() : 1.0);
        return;
    }
    const QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // An empty family counts as no usable answer from the platform theme, so the caller's font is
    // kept.
    if (desktop.family().isEmpty()) {
        return;
    }
    font = desktop;
}

} // namespace kurz
