#include "TextLineList.h"

#include "KurzError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace kurz {

namespace {

// ---------------------------------------------------------------------------------------------
// Failures

QString fullPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The system's error text without trailing blanks and full stops.
QString trimmedReason(QString reason) {
    while (!reason.isEmpty() && (reason.back() == u'.' || reason.back().isSpace())) {
        reason.chop(1);
    }
    return reason;
}

[[noreturn]] void throwOpenError(const QString& path, const QString& reason) {
    throw OpenError(QStringLiteral("Datei %1 kann nicht geöffnet werden. %2")
                        .arg(fullPath(path), trimmedReason(reason)));
}

[[noreturn]] void throwCreateError(const QString& path, const QString& reason) {
    throw CreateError(QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2")
                          .arg(fullPath(path), trimmedReason(reason)));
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
// Cutting into lines

// First occurrence of c in [from, end), or end.
const char* findChar(const char* from, const char* end, char c) {
    if (from == end) {
        return end;
    }
    const void* hit = std::memchr(from, c, static_cast<size_t>(end - from));
    return hit ? static_cast<const char*>(hit) : end;
}

const char16_t* findChar(const char16_t* from, const char16_t* end, char16_t c) {
    const qsizetype at = QStringView(from, end - from).indexOf(QChar(c));
    return at < 0 ? end : from + at;
}

// Calls emitLine(begin, length) for every line of [begin, end): lines end at CR LF, a lone CR
// or a lone LF; a last line without a break is a line too, a break at the very end adds none.
// One pass: the next CR and the next LF are each searched for only after the previous one has
// been passed.
template <typename Char, typename Emit>
void cutLines(const Char* begin, const Char* end, Emit emitLine) {
    const Char* nextCr = findChar(begin, end, Char('\r'));
    const Char* nextLf = findChar(begin, end, Char('\n'));
    const Char* p = begin;
    while (p < end) {
        if (nextCr < p) {
            nextCr = findChar(p, end, Char('\r'));
        }
        if (nextLf < p) {
            nextLf = findChar(p, end, Char('\n'));
        }
        const Char* lineEnd = std::min(nextCr, nextLf);
        emitLine(p, lineEnd - p);
        if (lineEnd == end) {
            break;
        }
        const bool crLf = lineEnd == nextCr && lineEnd + 1 < end && lineEnd[1] == Char('\n');
        p = lineEnd + (crLf ? 2 : 1);
    }
}

// Copies the units to bytes as long as all are ASCII; returns false (dst then holds garbage)
// when one is not. Written without an early exit so that the compiler vectorises it.
bool copyAscii(const char16_t* src, qsizetype length, char* dst) {
    char16_t seen = 0;
    for (qsizetype i = 0; i < length; ++i) {
        seen |= src[i];
        dst[i] = static_cast<char>(src[i]);
    }
    return seen < 0x80;
}

bool isAscii(const char* src, qsizetype length) {
    unsigned char seen = 0;
    for (qsizetype i = 0; i < length; ++i) {
        seen |= static_cast<unsigned char>(src[i]);
    }
    return seen < 0x80;
}

// ---------------------------------------------------------------------------------------------
// The system code page

// A single-byte code page as two tables, read from ICU once per name.
struct CodePage {
    QByteArray name;
    std::array<char16_t, 256> toUnicode{};
    // Byte for each UTF-16 unit, -1 where the code page has none.
    std::vector<qint16> fromUnicode = std::vector<qint16>(0x10000, -1);
    // Bytes 0..127 are ASCII and no other byte means CR or LF: lines can be cut in the bytes.
    bool asciiCompatible = true;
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
        const bool breakChar = unit == u'\r' || unit == u'\n';
        if ((byte < 0x80 && unit != byte) || (byte >= 0x80 && breakChar)) {
            page->asciiCompatible = false;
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
// Decoding

QString decodeInPage(const CodePage& page, const char* src, qsizetype length) {
    if (page.asciiCompatible && isAscii(src, length)) {
        return QString::fromLatin1(src, length);
    }
    QString line(length, Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(line.data());
    for (qsizetype i = 0; i < length; ++i) {
        dst[i] = page.toUnicode[static_cast<unsigned char>(src[i])];
    }
    return line;
}

QStringList decodeCodePage(const CodePage& page, QByteArrayView bytes) {
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    if (!page.asciiCompatible) {
        // CR and LF live elsewhere: decode first, cut afterwards.
        const QString text = decodeInPage(page, begin, bytes.size());
        QStringList lines;
        const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
        cutLines(units, units + text.size(), [&](const char16_t* line, qsizetype length) {
            lines.append(QString(reinterpret_cast<const QChar*>(line), length));
        });
        return lines;
    }
    QStringList lines;
    cutLines(begin, end, [&](const char* line, qsizetype length) {
        lines.append(decodeInPage(page, line, length));
    });
    return lines;
}

// Strict UTF-8: overlong forms, encoded surrogates, code points above U+10FFFF, stray
// continuation bytes and truncated sequences all fail. CR and LF never occur inside a UTF-8
// sequence, so the bytes are cut into lines first and each line decoded on its own.
QStringList decodeUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QStringList lines;
    const char* begin = bytes.data();
    cutLines(begin, begin + bytes.size(), [&](const char* line, qsizetype length) {
        if (isAscii(line, length)) {
            lines.append(QString::fromLatin1(line, length));
            return;
        }
        QString decoded = decoder.decode(QByteArrayView(line, length));
        if (decoder.hasError()) {
            throwDecodingError();
        }
        lines.append(std::move(decoded));
    });
    return lines;
}

// UTF-16 holds whole units only: a lone byte at the very end cannot be a character and is
// ignored, so every complete unit before it is kept. Unpaired surrogates are kept as they are.
QString decodeUtf16(QByteArrayView bytes, bool bigEndian) {
    const qsizetype units = bytes.size() / 2;
    QString text(units, Qt::Uninitialized);
    if (bigEndian) {
        qFromBigEndian<char16_t>(bytes.data(), units, text.data());
    } else {
        qFromLittleEndian<char16_t>(bytes.data(), units, text.data());
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Encoding

// A growing byte buffer written through raw pointers.
class ByteWriter {
  public:
    explicit ByteWriter(qsizetype expected) { m_bytes.resize(expected); }

    // Room for at least n more bytes.
    char* room(qsizetype n) {
        if (m_used + n > m_bytes.size()) {
            m_bytes.resize(std::max(m_used + n, m_bytes.size() * 2));
        }
        return m_bytes.data() + m_used;
    }
    void advance(qsizetype n) { m_used += n; }
    void write(const char* bytes, qsizetype n) {
        std::memcpy(room(n), bytes, static_cast<size_t>(n));
        advance(n);
    }
    QByteArray take() {
        m_bytes.truncate(m_used);
        return std::move(m_bytes);
    }

  private:
    QByteArray m_bytes;
    qsizetype m_used = 0;
};

// Units of the longest line and of all lines with their CR LF.
struct TextSize {
    qsizetype total = 0;
    qsizetype longest = 0;
};

TextSize measure(const QStringList& lines) {
    TextSize size;
    for (const QString& line : lines) {
        size.total += line.size() + 2;
        size.longest = std::max(size.longest, line.size());
    }
    return size;
}

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

// Units of the character at src[i]: 2 for a surrogate pair, else 1.
qsizetype characterLength(const char16_t* src, qsizetype i, qsizetype length) {
    return isHighSurrogate(src[i]) && i + 1 < length && isLowSurrogate(src[i + 1]) ? 2 : 1;
}

char* putUtf8(char* p, char32_t c) {
    if (c < 0x80) {
        *p++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | (c >> 6));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (c >> 12));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (c >> 18));
        *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return p;
}

// An unpaired surrogate has no UTF-8 form; it is written as U+FFFD.
qsizetype encodeUtf8Line(const char16_t* src, qsizetype length, char* dst) {
    char* p = dst;
    for (qsizetype i = 0; i < length;) {
        const qsizetype units = characterLength(src, i, length);
        char32_t c = src[i];
        if (units == 2) {
            c = QChar::surrogateToUcs4(src[i], src[i + 1]);
        } else if (QChar::isSurrogate(c)) {
            c = QChar::ReplacementCharacter;
        }
        p = putUtf8(p, c);
        i += units;
    }
    return p - dst;
}

// The byte for a character the code page cannot hold: its look-alike where one exists (the
// composed compatibility form, e.g. U+212B ANGSTROM SIGN as Å, else the first character of the
// compatibility decomposition: ā as a, ﬁ as f, full-width Ａ as A), otherwise '?'.
char bestFit(const CodePage& page, QStringView character) {
    for (const auto form : {QString::NormalizationForm_KC, QString::NormalizationForm_KD}) {
        const QString lookAlike = character.toString().normalized(form);
        if (!lookAlike.isEmpty() && !lookAlike[0].isSurrogate()) {
            const qint16 byte = page.fromUnicode[lookAlike[0].unicode()];
            if (byte >= 0) {
                return static_cast<char>(byte);
            }
        }
    }
    return page.questionMark;
}

qsizetype encodePageLine(const CodePage& page, const char16_t* src, qsizetype length, char* dst) {
    if (page.asciiCompatible && copyAscii(src, length, dst)) {
        return length;
    }
    char* p = dst;
    for (qsizetype i = 0; i < length;) {
        const qint16 byte = page.fromUnicode[src[i]];
        if (byte >= 0) {
            *p++ = static_cast<char>(byte);
            ++i;
            continue;
        }
        const qsizetype units = characterLength(src, i, length);
        *p++ = bestFit(page, QStringView(src + i, units));
        i += units;
    }
    return p - dst;
}

void putLineBreak(ByteWriter& out, const CodePage* page) {
    char* p = out.room(2);
    p[0] = page ? static_cast<char>(page->fromUnicode[u'\r']) : '\r';
    p[1] = page ? static_cast<char>(page->fromUnicode[u'\n']) : '\n';
    out.advance(2);
}

QByteArray encodeUtf8(const QStringList& lines) {
    const TextSize size = measure(lines);
    ByteWriter out(3 + size.total + size.longest);
    out.write(Utf8Mark, 3);
    for (const QString& line : lines) {
        const char16_t* src = reinterpret_cast<const char16_t*>(line.utf16());
        const qsizetype length = line.size();
        char* dst = out.room(length);
        if (!copyAscii(src, length, dst)) {
            dst = out.room(length * 3);
            out.advance(encodeUtf8Line(src, length, dst));
        } else {
            out.advance(length);
        }
        putLineBreak(out, nullptr);
    }
    return out.take();
}

QByteArray encodeCodePage(const CodePage& page, const QStringList& lines) {
    const TextSize size = measure(lines);
    ByteWriter out(size.total);
    for (const QString& line : lines) {
        const qsizetype length = line.size();
        char* dst = out.room(length);
        out.advance(
            encodePageLine(page, reinterpret_cast<const char16_t*>(line.utf16()), length, dst));
        putLineBreak(out, &page);
    }
    return out.take();
}

QByteArray encodeUtf16(const QStringList& lines, bool bigEndian) {
    const TextSize size = measure(lines);
    ByteWriter out(2 + 2 * size.total);
    out.write(bigEndian ? Utf16BEMark : Utf16LEMark, 2);
    const auto put = [&](const void* units, qsizetype count) {
        char* dst = out.room(2 * count);
        if (bigEndian) {
            qToBigEndian<char16_t>(units, count, dst);
        } else {
            qToLittleEndian<char16_t>(units, count, dst);
        }
        out.advance(2 * count);
    };
    static constexpr char16_t lineBreak[] = {u'\r', u'\n'};
    for (const QString& line : lines) {
        put(line.utf16(), line.size());
        put(lineBreak, 2);
    }
    return out.take();
}

// A short write reports no error by itself (a file size limit, a full disk); writing the rest
// again brings the system's error out.
void writeAll(QSaveFile& file, const QByteArray& bytes, const QString& path) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            throwCreateError(path, file.errorString());
        }
        written += n;
    }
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
    text.reserve(measure(m_lines).total);
    for (const QString& line : m_lines) {
        text.append(line);
        text.append(u"\r\n");
    }
    return text;
}

void TextLineList::setText(const QString& text) {
    QStringList lines;
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    cutLines(units, units + text.size(), [&](const char16_t* line, qsizetype length) {
        lines.append(QString(reinterpret_cast<const QChar*>(line), length));
    });
    m_lines = std::move(lines);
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
    const QByteArray bytes = encodeUtf8(m_lines);
    // QSaveFile writes a temporary file beside the target and renames it over the target only
    // when everything was written: the old file survives any failure untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throwCreateError(path, file.errorString());
    }
    if (permissions && !file.setPermissions(*permissions)) {
        throwCreateError(path, file.errorString());
    }
    writeAll(file, bytes, path);
    if (!file.commit()) {
        throwCreateError(path, file.errorString());
    }
}

void TextLineList::loadFromBytes(const QByteArray& bytes) {
    if (startsWith(bytes, Utf8Mark)) {
        loadUtf8(bytes);
    } else if (startsWith(bytes, Utf16LEMark) || startsWith(bytes, Utf16BEMark)) {
        const bool bigEndian = startsWith(bytes, Utf16BEMark);
        setText(decodeUtf16(QByteArrayView(bytes).sliced(2), bigEndian));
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
