/*
 * Reference helpers that the fuzz targets hold the program's results against. check aborts the
 * process on a broken rule. decodeUtf8Strict and decodeWindows1252 turn bytes into QString.
 * splitLines, codePoints and withoutLoneSurrogates work on UTF-16 text. decodeWindows1252 and
 * inWindows1252 share the High1252 table, so they agree on which units the code page holds.
 */
#include "FuzzSupport.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace kurz::fuzz {

void check(bool holds, const char* rule, const QString& detail) {
    if (holds) {
        return;
    }
    std::fprintf(stderr, "RULE BROKEN: %s\n", rule);
    if (!detail.isEmpty()) {
        std::fprintf(stderr, "  %s\n", detail.toUtf8().constData());
    }
    // std::abort does not flush stdio buffers, so the message is flushed first so that it reaches
    // the log.
    std::fflush(stderr);
    std::abort();
}

QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

namespace {

// Describes a lead byte: the sequence length in bytes, its payload bits, and the smallest code
// point that length may encode, which is how overlong forms are caught.
struct Lead {
    int length;
    char32_t bits;
    char32_t minimum;
};

// C0, C1 and F5 to FF are never leads: C0 and C1 could only start overlong two-byte forms, and F5
// and above would exceed U+10FFFF. For example, E2 gives length 3, bits 2 and minimum 0x800.
std::optional<Lead> leadOf(unsigned char byte) {
    if (byte < 0x80) {
        return Lead{1, byte, 0};
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
        return Lead{2, char32_t(byte & 0x1F), 0x80};
    }
    if (byte >= 0xE0 && byte <= 0xEF) {
        return Lead{3, char32_t(byte & 0x0F), 0x800};
    }
    if (byte >= 0xF0 && byte <= 0xF4) {
        return Lead{4, char32_t(byte & 0x07), 0x10000};
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> decodeUtf8Strict(QByteArrayView bytes) {
    QString text;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const std::optional<Lead> lead = leadOf(static_cast<unsigned char>(bytes[i]));
        // A sequence cut short by the end of the input fails here, before any follower is read.
        if (!lead || i + lead->length > bytes.size()) {
            return std::nullopt;
        }
        char32_t cp = lead->bits;
        for (int k = 1; k < lead->length; ++k) {
            const auto follower = static_cast<unsigned char>(bytes[i + k]);
            if ((follower & 0xC0) != 0x80) {
                return std::nullopt;
            }
            // For E2 82 AC: 2 becomes (2<<6)|0x02 = 0x82, then (0x82<<6)|0x2C = 0x20AC.
            cp = (cp << 6) | (follower & 0x3F);
        }
        // E0 80 80 decodes to 0, which is below 0x800, so it is rejected as overlong. F4 90 80 80
        // gives 0x110000, which is too large.
        if (cp < lead->minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return std::nullopt;
        }
        // Not QString::fromUcs4, which would drop a U+FEFF as a byte-order mark.
        if (QChar::requiresSurrogates(cp)) {
            text.append(QChar(QChar::highSurrogate(cp)));
            text.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            text.append(QChar(char16_t(cp)));
        }
        i += lead->length;
    }
    return text;
}

namespace {

// Bytes 80 to 9F of windows-1252; the five undefined ones stand for themselves.
constexpr std::array<char16_t, 32> High1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t unitOf1252(unsigned char byte) {
    // Only 80 to 9F are remapped; every other byte equals its Latin-1 code unit.
    return byte >= 0x80 && byte <= 0x9F ? High1252[byte - 0x80] : char16_t(byte);
}

} // namespace

QString decodeWindows1252(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        text.append(QChar(unitOf1252(static_cast<unsigned char>(byte))));
    }
    return text;
}

bool inWindows1252(char16_t unit) {
    // A unit from 80 to 9F counts only if the table holds it. That includes the five undefined
    // bytes, but not 0x80 itself, which the table maps to U+20AC.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        return true;
    }
    for (const char16_t high : High1252) {
        if (high == unit) {
            return true;
        }
    }
    return false;
}

QStringList splitLines(QStringView text) {
    QStringList lines;
    QString current;
    // open marks text after the last break. For example, "a\r\nb\n" gives ["a","b"] and "\n" gives
    // [""].
    bool open = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(current);
            current.clear();
            open = false;
            // CR LF is consumed as one break, not two.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
            continue;
        }
        current.append(c);
        open = true;
    }
    if (open) {
        lines.append(current);
    }
    return lines;
}

QList<char32_t> codePoints(QStringView text) {
    QList<char32_t> points;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Only a high surrogate followed by a low one is joined; a lone surrogate passes through
        // as its own unit value.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            points.append(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            points.append(c.unicode());
        }
    }
    return points;
}

QString withoutLoneSurrogates(QStringView text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            result.append(c);
            result.append(text[i + 1]);
            ++i;
        } else {
            // A lone high or low surrogate becomes U+FFFD, one unit for one unit.
            result.append(c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c);
        }
    }
    return result;
}

} // namespace kurz::fuzz
