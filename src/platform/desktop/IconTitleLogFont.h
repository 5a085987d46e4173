#pragma once

#include <cstdint>
#include <optional>

namespace kurz {

// The desktop's font record as Windows gives it for the icon titles (a LOGFONTW, 92 bytes).
struct IconTitleLogFont {
    std::int32_t height = 0; // negative: character height in pixels; positive: cell height
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0; // tenths of a degree
    std::int32_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    char16_t faceName[32] = {};
};
static_assert(sizeof(IconTitleLogFont) == 92, "the record must match LOGFONTW");

// On Windows the record of SystemParametersInfoW(SPI_GETICONTITLELOGFONT); nullopt where the
// desktop has none (every other system) or does not give it.
std::optional<IconTitleLogFont> DesktopIconTitleLogFont();

} // namespace kurz
