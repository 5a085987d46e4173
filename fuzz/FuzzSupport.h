#pragma once

// Small independent references that the fuzz targets check the program's rules against.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kurz::fuzz {

// Reports a broken rule on stderr and aborts, so that libFuzzer keeps the input as a crash and
// the replay run fails.
void check(bool holds, const char* rule, const QString& detail = {});

// The bytes of a fuzz input.
QByteArray bytesOf(const uint8_t* data, size_t size);

// Strict UTF-8 (RFC 3629): no overlong forms, no encoded surrogates, nothing above U+10FFFF, no
// stray or missing continuation bytes. Empty when the bytes are not valid UTF-8.
std::optional<QString> decodeUtf8Strict(QByteArrayView bytes);

// Windows-1252 byte by byte; the five bytes the code page leaves undefined (81, 8D, 8F, 90, 9D)
// stand for the control character of the same code.
QString decodeWindows1252(QByteArrayView bytes);
// Whether windows-1252 holds the UTF-16 code unit (as a character of its own).
bool inWindows1252(char16_t unit);

// Lines cut at CR LF, a lone CR and a lone LF; a break at the very end adds no line.
QStringList splitLines(QStringView text);

// The code points of a text: a surrogate pair is one, an unpaired surrogate is one too.
QList<char32_t> codePoints(QStringView text);

// The text with every unpaired surrogate replaced by U+FFFD.
QString withoutLoneSurrogates(QStringView text);

} // namespace kurz::fuzz
