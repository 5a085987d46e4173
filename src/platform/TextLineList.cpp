#include "TextLineList.h"

#include "FileErrors.h"
#include "FileReplace.h"
#include "KurzError.h"
#include "LookAlike.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace kurz {

namespace {

// ---------------------------------------------------------------------------------------------
// Failures

[[noreturn]] void throwOpenError(const QString& path, const QString& reason) {
    throw FileOpenError(path, reason);
}

[[noreturn]] void throwDecodingError() {
    throw DecodingError(QStringLiteral(
        "Keine Zuordnung für Unicode-Zeichen in der Multibyte-Zielcodeseite vorhanden"));
}

// ---------------------------------------------------------------------------------------------
// Byte-order marks

constexpr char Utf8Mark[] = "\xEF\xBB\xBF";
constexpr char Utf16LEMark[] = "\xFF\xFE";
constexpr char Utf16BEMark[] = "\xFE\xFF";

// ---------------------------------------------------------------------------------------------
// The system code page

// A single-byte code page as two tables, read from ICU once per name.
struct CodePage {
    QByteArray name;
    std::array<char16_t, 256> toUnicode{};
    // Byte for each UTF-16 unit, -1 where the code page has none.
    std::vector<qint16> fromUnicode = std::vector<qint16>(0x10000, -1);
    char questionMark = '?';
};

bool isUndefined(const QString& decoded, int byte) {
    return decoded.size() == 1 &&
           (decoded[0] == QChar::ReplacementCharacter || (decoded[0] == u'\x1A' && byte != 0x1A));
}

QString decodeProbe(QStringDecoder& decoder, QByteArrayView bytes) {
    decoder.resetState();
    return decoder.decode(bytes);
}

// A byte the code page leaves undefined must not start a longer sequence either, or the
// encoding is not a single-byte one.
bool startsSequence(QStringDecoder& decoder, int byte) {
    for (const char follower : {'\x41', '\x80', '\xA1'}) {
        const char pair[] = {static_cast<char>(byte), follower};
        if (decodeProbe(decoder, QByteArrayView(pair, 2)).size() != 2) {
            return true;
        }
    }
    return false;
}

// Reads the 256 bytes of the named code page from ICU. Bytes the code page leaves undefined
// stand for the control character of the same code, as Windows reads the five gaps of
// windows-1252 (81, 8D, 8F, 90, 9D), so that decoding never fails and such bytes survive a
// round trip. The reverse table holds exactly the round-trip mappings.
std::shared_ptr<const CodePage> readCodePage(const QByteArray& name) {
    QStringDecoder decoder(name.constData(), QStringDecoder::Flag::Stateless |
                                                 QStringDecoder::Flag::ConvertInitialBom);
    if (!decoder.isValid()) {
        throw std::invalid_argument("unknown code page: " + name.toStdString());
    }
    auto page = std::make_shared<CodePage>();
    page->name = name;
    for (int byte = 0; byte < 256; ++byte) {
        const char single = static_cast<char>(byte);
        const QString decoded = decodeProbe(decoder, QByteArrayView(&single, 1));
        const bool undefined = isUndefined(decoded, byte);
        if (undefined ? startsSequence(decoder, byte)
                      : decoded.size() != 1 || decoded[0].isSurrogate()) {
            throw std::invalid_argument("not a single-byte code page: " + name.toStdString());
        }
        const char16_t unit = undefined ? static_cast<char16_t>(byte) : decoded[0].unicode();
        page->toUnicode[byte] = unit;
        if (page->fromUnicode[unit] < 0) {
            page->fromUnicode[unit] = static_cast<qint16>(byte);
        }
    }
    for (const char16_t needed : {u'?', u'\r', u'\n'}) {
        if (page->fromUnicode[needed] < 0) {
            throw std::invalid_argument("code page without '?', CR or LF: " + name.toStdString());
        }
    }
    page->questionMark = static_cast<char>(page->fromUnicode[u'?']);
    return page;
}

struct CodePageSetting {
    std::mutex mutex;
    QByteArray name = QByteArrayLiteral("windows-1252");
    std::shared_ptr<const CodePage> page;
};

CodePageSetting& codePageSetting() {
    static CodePageSetting setting;
    return setting;
}

std::shared_ptr<const CodePage> systemPage() {
    CodePageSetting& setting = codePageSetting();
    const std::lock_guard lock(setting.mutex);
    if (!setting.page) {
        setting.page = readCodePage(setting.name);
    }
    return setting.page;
}

// ---------------------------------------------------------------------------------------------
// Lines

// Calls line(start, length) for every line of a text of `size` units, where unitAt(i) is the
// character that unit i stands for (only CR and LF matter): lines end at CR LF, a lone CR or a
// lone LF (so LF CR is two breaks); a last line without a break is a line too, a break at the
// very end adds none. UTF-8 and the single-byte code pages are cut in their bytes this way, as
// no byte of a longer UTF-8 sequence is CR or LF.
template <typename UnitAt, typename Line>
void forEachLine(qsizetype size, UnitAt unitAt, Line line) {
    const auto isBreak = [&](qsizetype i) { return unitAt(i) == u'\r' || unitAt(i) == u'\n'; };
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        while (end < size && !isBreak(end)) {
            ++end;
        }
        line(start, end - start);
        const bool crLf = end + 1 < size && unitAt(end) == u'\r' && unitAt(end + 1) == u'\n';
        start = end + (crLf ? 2 : 1);
    }
}

QStringList cutText(QStringView text) {
    QStringList lines;
    forEachLine(
        text.size(), [&](qsizetype i) { return text[i].unicode(); },
        [&](qsizetype start, qsizetype length) {
            lines.append(text.sliced(start, length).toString());
        });
    return lines;
}

// ---------------------------------------------------------------------------------------------
// Decoding

char16_t byteAt(QByteArrayView bytes, qsizetype i) {
    return static_cast<unsigned char>(bytes[i]);
}

// A list with room for as many lines as bytes has line feeds, and one more.
QStringList listFor(QByteArrayView bytes) {
    QStringList lines;
    lines.reserve(std::count(bytes.begin(), bytes.end(), '\n') + 1);
    return lines;
}

// Decoding in the code page never fails: every byte stands for one character.
QStringList decodeCodePage(const CodePage& page, QByteArrayView bytes) {
    QStringList lines = listFor(bytes);
    forEachLine(
        bytes.size(), [&](qsizetype i) { return page.toUnicode[byteAt(bytes, i)]; },
        [&](qsizetype start, qsizetype length) {
            QString line(length, Qt::Uninitialized);
            QChar* out = line.data();
            for (qsizetype i = 0; i < length; ++i) {
                out[i] = QChar(page.toUnicode[byteAt(bytes, start + i)]);
            }
            lines.append(line);
        });
    return lines;
}

// Strict UTF-8: overlong forms, encoded surrogates, code points above U+10FFFF, stray
// continuation bytes and truncated sequences all fail. A U+FEFF at the start of a line is kept
// as a character.
QStringList decodeUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QStringList lines = listFor(bytes);
    forEachLine(
        bytes.size(), [&](qsizetype i) { return byteAt(bytes, i); },
        [&](qsizetype start, qsizetype length) {
            lines.append(decoder.decode(bytes.sliced(start, length)));
            if (decoder.hasError()) {
                throwDecodingError();
            }
        });
    return lines;
}

// UTF-16 holds whole units only: a lone byte at the very end cannot be a character and is
// ignored, so every complete unit before it is kept. Unpaired surrogates are kept as they are.
QStringList decodeUtf16(QByteArrayView bytes, bool bigEndian) {
    const qsizetype units = bytes.size() / 2;
    QString text(units, Qt::Uninitialized);
    if (bigEndian) {
        qFromBigEndian<char16_t>(bytes.data(), units, text.data());
    } else {
        qFromLittleEndian<char16_t>(bytes.data(), units, text.data());
    }
    return cutText(text);
}

// ---------------------------------------------------------------------------------------------
// Encoding

// UTF-16 units of all lines with their CR LF.
qsizetype totalUnits(const QStringList& lines) {
    qsizetype units = 0;
    for (const QString& line : lines) {
        units += line.size() + 2;
    }
    return units;
}

// Units of the character at i: 2 for a surrogate pair, else 1.
qsizetype characterLength(QStringView text, qsizetype i) {
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

// The byte for a character the code page cannot hold: its first look-alike that the code page
// holds, otherwise '?'.
char bestFit(const CodePage& page, QStringView character) {
    for (const QChar lookAlike : LookAlikes(character)) {
        const qint16 byte = page.fromUnicode[lookAlike.unicode()];
        if (byte >= 0) {
            return static_cast<char>(byte);
        }
    }
    return page.questionMark;
}

// Writes the line in the code page from out on, one byte per character; returns the end.
char* encodePageLine(const CodePage& page, QStringView line, char* out) {
    for (qsizetype i = 0; i < line.size();) {
        const qint16 byte = page.fromUnicode[line[i].unicode()];
        if (byte >= 0) {
            *out++ = static_cast<char>(byte);
            ++i;
            continue;
        }
        const qsizetype units = characterLength(line, i);
        *out++ = bestFit(page, line.sliced(i, units));
        i += units;
    }
    return out;
}

// At most one byte per unit.
QByteArray encodeCodePage(const CodePage& page, const QStringList& lines) {
    QByteArray bytes(totalUnits(lines), Qt::Uninitialized);
    char* out = bytes.data();
    for (const QString& line : lines) {
        out = encodePageLine(page, line, out);
        *out++ = static_cast<char>(page.fromUnicode[u'\r']);
        *out++ = static_cast<char>(page.fromUnicode[u'\n']);
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}

// An unpaired surrogate has no UTF-8 form; Qt's encoder writes U+FFFD for it. The bytes start
// with room for ASCII and an eighth more, and grow when a line may not fit.
QByteArray encodeUtf8(const QStringList& lines) {
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const qsizetype units = totalUnits(lines);
    QByteArray bytes(3 + units + units / 8, Qt::Uninitialized);
    char* out = std::copy_n(Utf8Mark, 3, bytes.data());
    for (const QString& line : lines) {
        const qsizetype used = out - bytes.constData();
        const qsizetype room = encoder.requiredSpace(line.size()) + 2;
        if (bytes.size() - used < room) {
            bytes.resize(std::max(used + room, 2 * bytes.size()));
            out = bytes.data() + used;
        }
        out = encoder.appendToBuffer(out, line);
        *out++ = '\r';
        *out++ = '\n';
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}

QByteArray encodeUtf16(const QStringList& lines, bool bigEndian) {
    QByteArray bytes(bigEndian ? Utf16BEMark : Utf16LEMark);
    qsizetype at = bytes.size();
    bytes.resize(at + 2 * totalUnits(lines));
    const auto put = [&](const void* units, qsizetype count) {
        if (bigEndian) {
            qToBigEndian<char16_t>(units, count, bytes.data() + at);
        } else {
            qToLittleEndian<char16_t>(units, count, bytes.data() + at);
        }
        at += 2 * count;
    };
    static constexpr char16_t lineBreak[] = {u'\r', u'\n'};
    for (const QString& line : lines) {
        put(line.utf16(), line.size());
        put(lineBreak, 2);
    }
    return bytes;
}

bool startsWith(QByteArrayView bytes, const char* mark) {
    return bytes.startsWith(QByteArrayView(mark));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Lines

void TextLineList::checkIndex(int index, int limit) const {
    if (index < 0 || index >= limit) {
        throw IndexError(
            QStringLiteral("Listenindex außerhalb des gültigen Bereichs (%1)").arg(index));
    }
}

QString TextLineList::line(int index) const {
    checkIndex(index, count());
    return m_lines.at(index);
}

void TextLineList::setLine(int index, const QString& text) {
    checkIndex(index, count());
    m_lines[index] = text;
}

void TextLineList::insert(int index, const QString& text) {
    checkIndex(index, count() + 1);
    m_lines.insert(index, text);
}

void TextLineList::append(const QString& text) {
    m_lines.append(text);
}

void TextLineList::clear() {
    m_lines.clear();
}

QString TextLineList::text() const {
    QString text;
    text.reserve(totalUnits(m_lines));
    for (const QString& line : m_lines) {
        text.append(line);
        text.append(u"\r\n");
    }
    return text;
}

void TextLineList::setText(const QString& text) {
    m_lines = cutText(text);
}

// ---------------------------------------------------------------------------------------------
// Files and bytes

void TextLineList::loadUtf8(QByteArrayView bytes) {
    if (startsWith(bytes, Utf8Mark)) {
        bytes = bytes.sliced(3);
    }
    m_lines = decodeUtf8(bytes);
    m_encoding = TextEncoding::Utf8;
}

void TextLineList::loadFromFileUtf8(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throwOpenError(path, file.errorString());
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throwOpenError(path, file.errorString());
    }
    loadUtf8(bytes);
}

void TextLineList::saveToFileUtf8(const QString& path,
                                  std::optional<QFileDevice::Permissions> permissions) const {
    ReplaceFile(path, encodeUtf8(m_lines), permissions);
}

void TextLineList::loadFromBytes(const QByteArray& bytes) {
    if (startsWith(bytes, Utf8Mark)) {
        loadUtf8(bytes);
    } else if (startsWith(bytes, Utf16LEMark) || startsWith(bytes, Utf16BEMark)) {
        const bool bigEndian = startsWith(bytes, Utf16BEMark);
        m_lines = decodeUtf16(QByteArrayView(bytes).sliced(2), bigEndian);
        m_encoding = bigEndian ? TextEncoding::Utf16BE : TextEncoding::Utf16LE;
    } else {
        m_lines = decodeCodePage(*systemPage(), bytes);
        m_encoding = TextEncoding::SystemCodePage;
    }
}

QByteArray TextLineList::saveToBytes() const {
    switch (m_encoding) {
    case TextEncoding::Utf8:
        return encodeUtf8(m_lines);
    case TextEncoding::Utf16LE:
        return encodeUtf16(m_lines, false);
    case TextEncoding::Utf16BE:
        return encodeUtf16(m_lines, true);
    case TextEncoding::None:
    case TextEncoding::SystemCodePage:
        break;
    }
    return encodeCodePage(*systemPage(), m_lines);
}

QByteArray TextLineList::systemCodePage() {
    CodePageSetting& setting = codePageSetting();
    const std::lock_guard lock(setting.mutex);
    return setting.name;
}

void TextLineList::setSystemCodePage(const QByteArray& name) {
    std::shared_ptr<const CodePage> page = readCodePage(name);
    CodePageSetting& setting = codePageSetting();
    const std::lock_guard lock(setting.mutex);
    setting.name = name;
    setting.page = std::move(page);
}

} // namespace kurz
