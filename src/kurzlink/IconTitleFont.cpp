/*
 * Turns the desktop's icon title font into a QFont. On Windows the LOGFONTW record from
 * SystemParametersInfoW is copied into IconTitleLogFont, mapped to a spec, and applied in logical
 * pixels. Elsewhere Qt's general system font is taken whole. MapIconTitleLogFont and
 * ApplyIconTitleFontSpec sit outside the platform branch and work on plain data.
 */
#include "IconTitleFont.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace kurz {

namespace {

constexpr int BoldWeight = 700;

FontPitch pitchOf(std::uint8_t pitchAndFamily) {
    // Only the low four bits count: 1 gives fixed pitch, 2 gives variable pitch, and any other
    // value gives the default.
    switch (pitchAndFamily & 0x0F) {
    case 1:
        return FontPitch::Fixed;
    case 2:
        return FontPitch::Variable;
    default:
        return FontPitch::Default;
    }
}

QString faceNameOf(const char16_t (&faceName)[32]) {
    int length = 0;
    // The name may fill all 32 slots without a closing zero, so the count stops at 32 at the
    // latest.
    while (length < 32 && faceName[length] != 0) {
        ++length;
    }
    return QString::fromUtf16(faceName, length);
}

} // namespace

IconTitleFontSpec MapIconTitleLogFont(const IconTitleLogFont& record) {
    IconTitleFontSpec spec;
    spec.height = record.height;
    spec.orientation = record.orientation;
    spec.charSet = record.charSet;
    spec.faceName = faceNameOf(record.faceName);
    // Weights of 700 and above count as bold, so a weight of 600 stays normal.
    spec.bold = record.weight >= BoldWeight;
    spec.italic = record.italic == 1;
    spec.underline = record.underline == 1;
    spec.strikeOut = record.strikeOut == 1;
    spec.pitch = pitchOf(record.pitchAndFamily);
    return spec;
}

void ApplyIconTitleFontSpec(QFont& font, const IconTitleFontSpec& spec, qreal devicePixelRatio) {
    // The sign is dropped and the height divided by the device pixel ratio, with a minimum of 1:
    // -24 at ratio 2 gives 12 pixels. A height of 0 keeps the font's size.
    if (spec.height < 0) {
        font.setPixelSize(qMax(1, qRound(-spec.height / devicePixelRatio)));
    } else if (spec.height > 0) {
        font.setPixelSize(qMax(1, qRound(spec.height / devicePixelRatio)));
    }
    if (!spec.faceName.isEmpty()) {
        font.setFamilies({spec.faceName});
    }
    font.setWeight(spec.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeOut);
    font.setFixedPitch(spec.pitch == FontPitch::Fixed);
    font.setStyleHint(spec.pitch == FontPitch::Fixed ? QFont::TypeWriter : QFont::AnyStyle);
}

void ApplyIconTitleFont(QFont& font) {
#ifdef Q_OS_WIN
    LOGFONTW native{};
    // If the query fails, the font stays exactly as the caller passed it.
    if (!SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(native), &native, 0)) {
        return;
    }
    IconTitleLogFont record;
    // The raw copy relies on both records having the same size, which is checked at compile time.
    static_assert(sizeof(record) == sizeof(native));
    std::memcpy(&record, &native, sizeof(record));
    const QScreen* screen = QGuiApplication::primaryScreen();
    ApplyIconTitleFontSpec(font, MapIconTitleLogFont(record),
                           screen ? screen->devicePixelRatio() : 1.0);
#else
    const QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // An empty family leaves the caller's font unchanged.
    if (desktop.family().isEmpty()) {
        return;
    }
    font = desktop;
#endif
}

} // namespace kurz
