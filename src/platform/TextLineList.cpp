#include "TextLineList.h"

#include "FileErrors.h"
#include "FileReplace.h"
#include "KurzError.h"
#include "LookAlike.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <cstring>
#include <utility>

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

} // namespace

// A single-byte code page as two tables, read from ICU once per name.
struct CodePage {
    QByteArray name;
    std::array<char16_t, 256> toUnicode{};
    // Byte for each UTF-16 unit, -1 where the code page has none.
    std::vector<qint16> fromUnicode = std::vector<qint16>(0x10000, -1);
    char questionMark = '?';
};

// A run of a list as it is saved: loaded lines from begin to end (whole lines with their
// breaks, as they stand in the loaded bytes), or one line of the list's own (own >= 0).
struct TextPiece {
    qint64 begin = 0;
    qint64 end = 0;
    qsizetype own = -1;
};

namespace {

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
// Line breaks

// Calls line(start, length) for every line of a text of `size` units, where unitAt(i) is the
// character that unit i stands for (only CR and LF matter): lines end at CR LF, a lone CR or a
// lone LF (so LF CR is two breaks); a last line without a break is a line too, a break at the
// very end adds none.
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

bool isUtf16(TextEncoding encoding) {
    return encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
}

// ---------------------------------------------------------------------------------------------
// Loaded bytes

// The loaded bytes as lines, found and decoded where they are. Lines are cut as forEachLine
// cuts a text: UTF-8 and the single-byte code pages in their bytes (no byte of a longer UTF-8
// sequence is CR or LF), UTF-16 in whole units (a lone byte at the very end is no character and
// is left out). Positions are byte offsets in the loaded bytes.
class LineSource {
  public:
    LineSource(QByteArrayView bytes, qsizetype bodyStart, TextEncoding encoding,
               const CodePage* page)
        : m_bytes(bytes), m_begin(bodyStart), m_encoding(encoding), m_page(page),
          m_unit(isUtf16(encoding) ? 2 : 1),
          m_end(bodyStart + (bytes.size() - bodyStart) / m_unit * m_unit) {}

    qsizetype begin() const { return m_begin; }
    qsizetype end() const { return m_end; }

    // The end of the line that starts at start: its break, or the end of the text.
    qsizetype lineEnd(qsizetype start) const {
        switch (m_encoding) {
        case TextEncoding::Utf16LE:
            return findBreak(start, [&](qsizetype i) { return unit16(i, false); });
        case TextEncoding::Utf16BE:
            return findBreak(start, [&](qsizetype i) { return unit16(i, true); });
        case TextEncoding::SystemCodePage:
            return findBreak(start, [&](qsizetype i) { return m_page->toUnicode[byte(i)]; });
        case TextEncoding::Utf8:
        case TextEncoding::None:
            break;
        }
        const char* const data = m_bytes.data();
        return std::find_if(data + start, data + m_end,
                            [](char c) { return c == '\r' || c == '\n'; }) -
               data;
    }

    // Where the line after one that ends at lineEnd starts (the end of the text after the last).
    qsizetype nextLine(qsizetype lineEnd) const {
        if (lineEnd >= m_end) {
            return m_end;
        }
        return lineEnd + (crLfAt(lineEnd) ? 2 : 1) * m_unit;
    }

    // Whether a CR LF stands at `at`.
    bool crLfAt(qsizetype at) const {
        return at + m_unit < m_end && unitAt(at) == u'\r' && unitAt(at + m_unit) == u'\n';
    }

    // Calls line(start, stop) for every line from `from` to `to`, both line starts.
    template <typename Line> void forEachLine(qsizetype from, qsizetype to, Line line) const {
        for (qsizetype start = from; start < to;) {
            const qsizetype stop = lineEnd(start);
            line(start, stop);
            start = nextLine(stop);
        }
    }

    QByteArrayView bytes(qsizetype start, qsizetype stop) const {
        return m_bytes.sliced(start, stop - start);
    }

    // The text of the bytes from start to stop, a part of one line. UTF-8 has been checked at
    // the load; a U+FEFF at the start of a line is kept as a character.
    QString text(qsizetype start, qsizetype stop) const {
        const QByteArrayView part = bytes(start, stop);
        switch (m_encoding) {
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE: {
            QString text(part.size() / 2, Qt::Uninitialized);
            if (m_encoding == TextEncoding::Utf16BE) {
                qFromBigEndian<char16_t>(part.data(), text.size(), text.data());
            } else {
                qFromLittleEndian<char16_t>(part.data(), text.size(), text.data());
            }
            return text;
        }
        case TextEncoding::SystemCodePage: {
            QString text(part.size(), Qt::Uninitialized);
            std::transform(part.begin(), part.end(), text.begin(), [&](char c) {
                return QChar(m_page->toUnicode[static_cast<unsigned char>(c)]);
            });
            return text;
        }
        case TextEncoding::Utf8:
        case TextEncoding::None:
            break;
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                         QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(part);
    }

  private:
    unsigned char byte(qsizetype i) const { return static_cast<unsigned char>(m_bytes[i]); }

    char16_t unit16(qsizetype i, bool bigEndian) const {
        return bigEndian ? char16_t(byte(i) << 8 | byte(i + 1))
                         : char16_t(byte(i) | byte(i + 1) << 8);
    }

    char16_t unitAt(qsizetype i) const {
        switch (m_encoding) {
        case TextEncoding::Utf16LE:
            return unit16(i, false);
        case TextEncoding::Utf16BE:
            return unit16(i, true);
        case TextEncoding::SystemCodePage:
            return m_page->toUnicode[byte(i)];
        case TextEncoding::Utf8:
        case TextEncoding::None:
            break;
        }
        return byte(i);
    }

    template <typename UnitAt> qsizetype findBreak(qsizetype start, UnitAt unitAt) const {
        qsizetype at = start;
        while (at < m_end && unitAt(at) != u'\r' && unitAt(at) != u'\n') {
            at += m_unit;
        }
        return at;
    }

    QByteArrayView m_bytes;
    qsizetype m_begin;
    TextEncoding m_encoding;
    const CodePage* m_page;
    int m_unit;
    qsizetype m_end;
};

// ---------------------------------------------------------------------------------------------
// Encoding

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

bool startsWith(QByteArrayView bytes, const char* mark) {
    return bytes.startsWith(QByteArrayView(mark));
}

// The byte-order mark a save in encoding begins with.
QByteArrayView markOf(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8:
        return Utf8Mark;
    case TextEncoding::Utf16LE:
        return Utf16LEMark;
    case TextEncoding::Utf16BE:
        return Utf16BEMark;
    case TextEncoding::SystemCodePage:
    case TextEncoding::None:
        break;
    }
    return {};
}

// Writes lines in one encoding, each followed by CR LF: text encoded, loaded lines in the same
// encoding as their bytes.
class LineWriter {
  public:
    // page: for the system code page only.
    LineWriter(TextEncoding encoding, std::shared_ptr<const CodePage> page)
        : m_encoding(encoding), m_page(std::move(page)) {}

    void reserve(qsizetype bytes) { m_out.reserve(bytes); }

    void mark() { m_out.append(markOf(m_encoding)); }

    // An unpaired surrogate has no UTF-8 form; Qt's encoder writes U+FFFD for it. Characters the
    // code page cannot hold become their best fit.
    void line(QStringView text) {
        const qsizetype at = m_out.size();
        switch (m_encoding) {
        case TextEncoding::Utf8: {
            QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
            m_out.resize(at + encoder.requiredSpace(text.size()));
            m_out.truncate(encoder.appendToBuffer(m_out.data() + at, text) - m_out.constData());
            break;
        }
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE:
            putUnits(text.utf16(), text.size());
            break;
        case TextEncoding::SystemCodePage:
        case TextEncoding::None:
            m_out.resize(at + text.size());
            m_out.truncate(encodePageLine(*m_page, text, m_out.data() + at) - m_out.constData());
            break;
        }
        lineBreak();
    }

    // A loaded line from start to stop (its break not included): its bytes where the source is
    // in this encoding (sameEncoding), its text encoded otherwise.
    void line(const LineSource& source, qsizetype start, qsizetype stop, bool sameEncoding) {
        if (!sameEncoding) {
            line(source.text(start, stop));
            return;
        }
        m_out.append(source.bytes(start, stop));
        lineBreak();
    }

    // Bytes already in this encoding, whole lines with CR LF.
    void raw(QByteArrayView bytes) { m_out.append(bytes); }

    QByteArray take() { return std::move(m_out); }

  private:
    void lineBreak() {
        static constexpr char16_t crLf[] = {u'\r', u'\n'};
        if (isUtf16(m_encoding)) {
            putUnits(crLf, 2);
        } else if (m_encoding == TextEncoding::Utf8) {
            m_out.append("\r\n");
        } else {
            m_out.append(static_cast<char>(m_page->fromUnicode[u'\r']));
            m_out.append(static_cast<char>(m_page->fromUnicode[u'\n']));
        }
    }

    void putUnits(const void* units, qsizetype count) {
        const qsizetype at = m_out.size();
        m_out.resize(at + 2 * count);
        if (m_encoding == TextEncoding::Utf16BE) {
            qToBigEndian<char16_t>(units, count, m_out.data() + at);
        } else {
            qToLittleEndian<char16_t>(units, count, m_out.data() + at);
        }
    }

    TextEncoding m_encoding;
    std::shared_ptr<const CodePage> m_page;
    QByteArray m_out;
};

// Where pieces leave the loaded bytes from begin to end as they are but for one gap: loaded
// lines from begin (if any), then own lines (if any), then loaded lines up to end (if any).
std::optional<std::pair<qint64, qint64>> oneGap(const std::vector<TextPiece>& pieces, qint64 begin,
                                                qint64 end) {
    std::size_t i = 0;
    qint64 gapStart = begin;
    if (i < pieces.size() && pieces[i].own < 0) {
        if (pieces[i].begin != begin) {
            return std::nullopt;
        }
        gapStart = pieces[i++].end;
    }
    while (i < pieces.size() && pieces[i].own >= 0) {
        ++i;
    }
    qint64 gapEnd = end;
    if (i < pieces.size()) {
        if (pieces[i].end != end) {
            return std::nullopt;
        }
        gapEnd = pieces[i++].begin;
    }
    if (i != pieces.size() || gapEnd < gapStart) {
        return std::nullopt;
    }
    return std::pair{gapStart, gapEnd};
}

// Puts middle in place of the bytes from gapStart to gapEnd, in the bytes' own buffer. A buffer
// held alone grows by reallocation (for a large one the system moves its pages instead of
// copying them), so it is never there twice.
QByteArray spliced(QByteArray bytes, qsizetype gapStart, qsizetype gapEnd, QByteArrayView middle) {
    const qsizetype oldSize = bytes.size();
    const qsizetype newSize = oldSize - (gapEnd - gapStart) + middle.size();
    if (newSize > oldSize) {
        bytes.resize(newSize);
    }
    char* const data = bytes.data();
    std::memmove(data + gapStart + middle.size(), data + gapEnd, oldSize - gapEnd);
    std::copy(middle.begin(), middle.end(), data + gapStart);
    bytes.truncate(newSize);
    return bytes;
}

// A list's items keep room for this many more lines, so that inserting a few new ones into a
// large table does not copy its offsets.
constexpr std::size_t SpareItems = 16;

} // namespace

// ---------------------------------------------------------------------------------------------
// Lines

void TextLineList::checkIndex(int index, int limit) const {
    if (index < 0 || index >= limit) {
        throw IndexError(
            QStringLiteral("Listenindex außerhalb des gültigen Bereichs (%1)").arg(index));
    }
}

qint64 TextLineList::ownItem(const QString& text) {
    m_own.append(text);
    return ~static_cast<qint64>(m_own.size() - 1);
}

QStringList TextLineList::lines() const {
    QStringList lines;
    lines.reserve(count());
    for (int i = 0; i < count(); ++i) {
        lines.append(line(i));
    }
    return lines;
}

QString TextLineList::line(int index) const {
    checkIndex(index, count());
    const qint64 item = m_items[static_cast<std::size_t>(index)];
    if (item < 0) {
        return m_own.at(~item);
    }
    const LineSource source(m_source, m_bodyStart, m_encoding, m_page.get());
    return source.text(item, source.lineEnd(item));
}

void TextLineList::setLine(int index, const QString& text) {
    checkIndex(index, count());
    qint64& item = m_items[static_cast<std::size_t>(index)];
    if (item < 0) {
        m_own[~item] = text;
    } else {
        item = ownItem(text);
    }
}

void TextLineList::insert(int index, const QString& text) {
    checkIndex(index, count() + 1);
    m_items.insert(m_items.begin() + index, ownItem(text));
}

void TextLineList::append(const QString& text) {
    m_items.push_back(ownItem(text));
}

void TextLineList::remove(int index) {
    checkIndex(index, count());
    m_items.erase(m_items.begin() + index);
}

void TextLineList::clear() {
    std::vector<qint64>().swap(m_items);
    m_own.clear();
    m_source.clear();
    m_bodyStart = 0;
    m_crLfOnly = true;
}

QString TextLineList::text() const {
    QString text;
    for (int i = 0; i < count(); ++i) {
        text.append(line(i));
        text.append(u"\r\n");
    }
    return text;
}

void TextLineList::setText(const QString& text) {
    clear();
    const QStringList lines = cutText(text);
    m_items.reserve(static_cast<std::size_t>(lines.size()));
    for (const QString& line : lines) {
        append(line);
    }
}

// ---------------------------------------------------------------------------------------------
// Files and bytes

void TextLineList::loadSource(const QByteArray& bytes, qsizetype markSize, TextEncoding encoding,
                              std::shared_ptr<const CodePage> page) {
    const LineSource source(bytes, markSize, encoding, page.get());
    std::size_t lines = 0;
    bool crLfOnly = source.end() == bytes.size();
    source.forEachLine(source.begin(), source.end(), [&](qsizetype, qsizetype stop) {
        ++lines;
        crLfOnly = crLfOnly && source.crLfAt(stop);
    });
    std::vector<qint64> items;
    items.reserve(lines + SpareItems);
    source.forEachLine(source.begin(), source.end(),
                       [&](qsizetype start, qsizetype) { items.push_back(start); });
    m_source = bytes;
    m_bodyStart = markSize;
    m_page = std::move(page);
    m_crLfOnly = crLfOnly;
    m_items = std::move(items);
    m_own.clear();
    m_encoding = encoding;
}

// Strict UTF-8: overlong forms, encoded surrogates, code points above U+10FFFF, stray
// continuation bytes and truncated sequences all fail.
void TextLineList::loadUtf8(const QByteArray& bytes) {
    const qsizetype markSize = startsWith(bytes, Utf8Mark) ? 3 : 0;
    if (!QByteArrayView(bytes).sliced(markSize).isValidUtf8()) {
        throwDecodingError();
    }
    loadSource(bytes, markSize, TextEncoding::Utf8, nullptr);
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
    ReplaceFile(path, write(TextEncoding::Utf8, pieces(), count()), permissions);
}

// UTF-16 holds whole units only: a lone byte at the very end cannot be a character and is
// ignored, so every complete unit before it is kept. Unpaired surrogates are kept as they are.
// Decoding in the code page never fails: every byte stands for one character.
void TextLineList::loadFromBytes(const QByteArray& bytes) {
    if (startsWith(bytes, Utf8Mark)) {
        loadUtf8(bytes);
    } else if (startsWith(bytes, Utf16LEMark) || startsWith(bytes, Utf16BEMark)) {
        const bool bigEndian = startsWith(bytes, Utf16BEMark);
        loadSource(bytes, 2, bigEndian ? TextEncoding::Utf16BE : TextEncoding::Utf16LE, nullptr);
    } else {
        loadSource(bytes, 0, TextEncoding::SystemCodePage, systemPage());
    }
}

std::vector<TextPiece> TextLineList::pieces() const {
    const LineSource source(m_source, m_bodyStart, m_encoding, m_page.get());
    std::vector<TextPiece> pieces;
    for (const qint64 item : m_items) {
        if (item < 0) {
            pieces.push_back(TextPiece{0, 0, ~item});
            continue;
        }
        const qint64 end = source.nextLine(source.lineEnd(item));
        if (!pieces.empty() && pieces.back().own < 0 && pieces.back().end == item) {
            pieces.back().end = end;
        } else {
            pieces.push_back(TextPiece{item, end, -1});
        }
    }
    return pieces;
}

// The encoding a save writes: the remembered one, the system code page when none.
TextEncoding TextLineList::savedEncoding() const {
    return m_encoding == TextEncoding::None ? TextEncoding::SystemCodePage : m_encoding;
}

bool TextLineList::sourceIn(TextEncoding encoding, const CodePage* page) const {
    return m_encoding == encoding && (encoding != TextEncoding::SystemCodePage ||
                                      (m_page && page && m_page->name == page->name));
}

QByteArray TextLineList::write(TextEncoding encoding, const std::vector<TextPiece>& pieces,
                               qsizetype lineCount) const {
    const std::shared_ptr<const CodePage> page =
        encoding == TextEncoding::SystemCodePage ? systemPage() : nullptr;
    const LineSource source(m_source, m_bodyStart, m_encoding, m_page.get());
    const bool same = sourceIn(encoding, page.get());
    LineWriter writer(encoding, page);
    qsizetype size = 3;
    for (const TextPiece& piece : pieces) {
        size += piece.own >= 0 ? 3 * m_own.at(piece.own).size() + 4 : piece.end - piece.begin;
    }
    // Room for CR LF in place of every lone break.
    writer.reserve(size + (same && m_crLfOnly ? 0 : 2 * lineCount));
    writer.mark();
    for (const TextPiece& piece : pieces) {
        if (piece.own >= 0) {
            writer.line(m_own.at(piece.own));
        } else if (same && m_crLfOnly) {
            writer.raw(source.bytes(piece.begin, piece.end));
        } else {
            source.forEachLine(piece.begin, piece.end, [&](qsizetype start, qsizetype stop) {
                writer.line(source, start, stop, same);
            });
        }
    }
    return writer.take();
}

QByteArray TextLineList::saveToBytes() const& {
    return write(savedEncoding(), pieces(), count());
}

QByteArray TextLineList::saveToBytes() && {
    const std::vector<TextPiece> pieces = this->pieces();
    const int lineCount = count();
    std::vector<qint64>().swap(m_items); // the offsets go before the bytes are written
    const TextEncoding encoding = savedEncoding();
    const std::shared_ptr<const CodePage> page =
        encoding == TextEncoding::SystemCodePage ? systemPage() : nullptr;
    const std::optional<std::pair<qint64, qint64>> gap =
        oneGap(pieces, m_bodyStart, m_source.size());
    QByteArray saved;
    // The loaded bytes, mark and all, are what the save would write but for the gap.
    if (gap && m_crLfOnly && sourceIn(encoding, page.get()) && m_source.isDetached() &&
        QByteArrayView(m_source).first(m_bodyStart) == markOf(encoding)) {
        LineWriter middle(encoding, page);
        for (const TextPiece& piece : pieces) {
            if (piece.own >= 0) {
                middle.line(m_own.at(piece.own));
            }
        }
        saved =
            spliced(std::exchange(m_source, QByteArray()), gap->first, gap->second, middle.take());
    } else {
        saved = write(encoding, pieces, lineCount);
    }
    clear();
    return saved;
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
