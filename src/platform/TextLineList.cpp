#include "TextLineList.h"

#include "KurzError.h"
#include "LookAlike.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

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

bool isBreak(char16_t c) {
    return c == u'\r' || c == u'\n';
}

// First CR or LF in [from, end), or end. Sixteen bytes at a time where SSE2 is at hand.
const char* findBreak(const char* from, const char* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - from >= 16; from += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const int hits =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
        if (hits != 0) {
            return from + __builtin_ctz(static_cast<unsigned>(hits));
        }
    }
#endif
    while (from < end && !isBreak(static_cast<unsigned char>(*from))) {
        ++from;
    }
    return from;
}

const char16_t* findBreak(const char16_t* from, const char16_t* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16('\r');
    const __m128i lf = _mm_set1_epi16('\n');
    for (; end - from >= 8; from += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const int hits =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(chunk, cr), _mm_cmpeq_epi16(chunk, lf)));
        if (hits != 0) {
            return from + __builtin_ctz(static_cast<unsigned>(hits)) / 2;
        }
    }
#endif
    while (from < end && !isBreak(*from)) {
        ++from;
    }
    return from;
}

// Where the next line starts after the line break at `at` (or at the end).
template <typename Char> const Char* afterBreak(const Char* at, const Char* end) {
    if (at == end) {
        return end;
    }
    const bool crLf = *at == Char('\r') && at + 1 < end && at[1] == Char('\n');
    return at + (crLf ? 2 : 1);
}

// Calls emitLine(begin, length) for every line of [begin, end), in one pass: lines end at
// CR LF, a lone CR or a lone LF (so LF CR is two breaks); a last line without a break is a
// line too, a break at the very end adds none.
template <typename Char, typename Emit>
void cutLines(const Char* begin, const Char* end, Emit emitLine) {
    for (const Char* p = begin; p < end;) {
        const Char* lineEnd = findBreak(p, end);
        emitLine(p, lineEnd - p);
        p = afterBreak(lineEnd, end);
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
// Memory

// Big buffers are asked to live on huge pages where the system offers them: filling 100 MB of
// fresh memory then takes a few hundred page faults instead of tens of thousands, which matters
// most in virtual machines, where each fault is expensive. Only a hint; without it the buffer
// works all the same.
void preferHugePages(void* begin, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr size_t Worthwhile = size_t(4) << 20;
    if (bytes < Worthwhile) {
        return;
    }
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(begin) + bytes) & ~(page - 1);
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(begin);
    Q_UNUSED(bytes);
#endif
}

// Room for a few lines more than loaded, so that inserting the new entry of a link table
// does not move the whole list.
constexpr qsizetype Headroom = 8;

// An empty list with room for the lines of [begin, end), judged from its first 64 KB so that
// the text is read only once, but for no more than one line in eight units (a text of many
// short lines at its start and long ones after must not reserve a huge list); a list that
// needs more grows as usual.
template <typename Char> QStringList reservedList(const Char* begin, const Char* end) {
    constexpr qsizetype Sample = 65536;
    const qsizetype size = end - begin;
    qsizetype sampled = 0;
    cutLines(begin, begin + std::min(size, Sample), [&](const Char*, qsizetype) { ++sampled; });
    const qsizetype estimate = sampled * (size / Sample) + sampled / 4 + sampled;
    const qsizetype expected = size <= Sample ? sampled : std::min(estimate, size / 8);
    QStringList list;
    list.reserve(expected + Headroom);
    preferHugePages(list.data(), static_cast<size_t>(list.capacity()) * sizeof(QString));
    return list;
}

void keepHeadroom(QStringList& lines) {
    if (lines.capacity() - lines.size() < Headroom) {
        lines.reserve(lines.size() + Headroom);
    }
}

// The lines of one load laid out one after another in a single buffer, each followed by
// code 0, and handed out as QStrings that share the buffer the way copies of a QString share
// their data. A line that is changed gets a buffer of its own, as any shared QString does. One
// allocation instead of one per line is what makes loading a big link table fast.
class LineBlock {
  public:
    // Room for the lines cut from [begin, end) (UTF-8 bytes, code page bytes or UTF-16 units):
    // each line takes at most as many units as its source, and its terminating code 0 fits in
    // the place of its line break, but for the last line, which may have none. So the units
    // written for a line never run ahead of its source, which lets the line loop store whole
    // 16-unit blocks while the source has 16 more bytes.
    template <typename Char>
    LineBlock(const Char* begin, const Char* end)
        : m_block(end - begin + 1, Qt::Uninitialized), m_lines(reservedList(begin, end)) {
        m_next = reinterpret_cast<char16_t*>(m_block.data());
        preferHugePages(m_next, static_cast<size_t>(m_block.size()) * sizeof(char16_t));
    }
    ~LineBlock() {
        if (!m_finished) {
            settle();
        }
    }
    LineBlock(const LineBlock&) = delete;
    LineBlock& operator=(const LineBlock&) = delete;

    // Where the next line's units go.
    char16_t* next() const { return m_next; }

    // Makes the units from next() to end the next line.
    void add(char16_t* end) {
        if (m_lines.size() >= MaxLines) {
            throw std::length_error("too many lines");
        }
        *end = 0;
        auto* shared = m_block.data_ptr().d_ptr();
        m_lines.append(QString(QString::DataPointer(shared, m_next, end - m_next)));
        m_next = end + 1;
    }

    QStringList finish() {
        settle();
        m_finished = true;
        keepHeadroom(m_lines);
        return std::move(m_lines);
    }

  private:
    // The buffer's reference count can hold no more.
    static constexpr qsizetype MaxLines = std::numeric_limits<int>::max() - 1;

    // Each line refers to the buffer. The references are counted once, here, instead of one
    // atomic increment per line; no line is copied or dropped before (the lines are only
    // appended), and on failure the count is set before the lines are dropped.
    void settle() {
        m_block.data_ptr().d_ptr()->ref_.storeRelaxed(static_cast<int>(1 + m_lines.size()));
    }

    QString m_block; // declared before m_lines, so dropped after them
    QStringList m_lines;
    char16_t* m_next = nullptr;
    bool m_finished = false;
};

// ---------------------------------------------------------------------------------------------
// Decoding

// Cuts UTF-16 text into lines that share one buffer.
QStringList cutText(QStringView text) {
    const char16_t* begin = text.utf16();
    const char16_t* end = begin + text.size();
    LineBlock block(begin, end);
    cutLines(begin, end, [&](const char16_t* line, qsizetype length) {
        char16_t* dst = block.next();
        block.add(std::copy_n(line, length, dst));
    });
    return block.finish();
}

// Widens ASCII bytes from `from` to UTF-16 at dst until a CR, an LF, a byte above 127 or the
// end; returns where it stopped. Where SSE2 is at hand it goes 16 bytes at a time and may
// write up to 16 units past the stop, which the line block has room for.
const char* widenAscii(const char* from, const char* end, char16_t* dst) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    for (; end - from >= 16; from += 16, dst += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8), _mm_unpackhi_epi8(chunk, zero));
        // The top bit of each byte: set for a byte above 127 and, after the comparisons, for
        // CR and LF.
        const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf));
        const int stops = _mm_movemask_epi8(_mm_or_si128(breaks, chunk));
        if (stops != 0) {
            return from + __builtin_ctz(static_cast<unsigned>(stops));
        }
    }
#endif
    for (; from < end; ++from, ++dst) {
        const auto c = static_cast<unsigned char>(*from);
        if (c >= 0x80 || isBreak(c)) {
            break;
        }
        *dst = c;
    }
    return from;
}

// Cuts bytes of an ASCII-compatible encoding into lines of one buffer: ASCII is widened on
// the way, and the rest of a line from its first byte above 127 on is left to
// decodeRest(src, length, dst), which returns the end of the units it wrote.
template <typename DecodeRest> QStringList cutBytes(QByteArrayView bytes, DecodeRest decodeRest) {
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    LineBlock block(p, end);
    while (p < end) {
        char16_t* dst = block.next();
        const char* stop = widenAscii(p, end, dst);
        char16_t* lineEnd = dst + (stop - p);
        if (stop < end && !isBreak(static_cast<unsigned char>(*stop))) {
            const char* lineBreak = findBreak(stop, end);
            lineEnd = decodeRest(stop, lineBreak - stop, lineEnd);
            stop = lineBreak;
        }
        block.add(lineEnd);
        p = afterBreak(stop, end);
    }
    return block.finish();
}

char16_t* widenInPage(const CodePage& page, const char* src, qsizetype length, char16_t* dst) {
    for (qsizetype i = 0; i < length; ++i) {
        dst[i] = page.toUnicode[static_cast<unsigned char>(src[i])];
    }
    return dst + length;
}

// Decoding in the code page never fails: every byte stands for one character.
QStringList decodeCodePage(const CodePage& page, QByteArrayView bytes) {
    if (!page.asciiCompatible) {
        // CR and LF live elsewhere: decode first, cut afterwards.
        QString text(bytes.size(), Qt::Uninitialized);
        widenInPage(page, bytes.data(), bytes.size(), reinterpret_cast<char16_t*>(text.data()));
        return cutText(text);
    }
    return cutBytes(bytes, [&](const char* src, qsizetype length, char16_t* dst) {
        return widenInPage(page, src, length, dst);
    });
}

// Strict UTF-8: overlong forms, encoded surrogates, code points above U+10FFFF, stray
// continuation bytes and truncated sequences all fail. CR and LF never occur inside a UTF-8
// sequence, and an ASCII byte never does either, so each line is decoded on its own from its
// first byte above 127 on; a U+FEFF there is kept as a character.
QStringList decodeUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return cutBytes(bytes, [&](const char* src, qsizetype length, char16_t* dst) {
        QChar* end = decoder.appendToBuffer(reinterpret_cast<QChar*>(dst), {src, length});
        if (decoder.hasError()) {
            throwDecodingError();
        }
        return reinterpret_cast<char16_t*>(end);
    });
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

// A byte buffer of at least `bound` bytes for an encoder that knows an upper bound of its output.
QByteArray outputBuffer(qsizetype bound) {
    QByteArray bytes(bound, Qt::Uninitialized);
    preferHugePages(bytes.data(), static_cast<size_t>(bound));
    return bytes;
}

QByteArray finishOutput(QByteArray bytes, const char* end) {
    bytes.truncate(end - bytes.constData());
    return bytes;
}

const char16_t* unitsOf(const QString& line) {
    return reinterpret_cast<const char16_t*>(line.constData());
}

// UTF-16 units of all lines with their CR LF.
qsizetype totalUnits(const QStringList& lines) {
    qsizetype units = 0;
    for (const QString& line : lines) {
        units += line.size() + 2;
    }
    return units;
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

char* putLineBreak(char* p, const CodePage* page) {
    p[0] = page ? static_cast<char>(page->fromUnicode[u'\r']) : '\r';
    p[1] = page ? static_cast<char>(page->fromUnicode[u'\n']) : '\n';
    return p + 2;
}

// Makes room for `room` more bytes after p; returns where p is then.
char* growOutput(QByteArray& bytes, const char* p, qsizetype room) {
    const qsizetype used = p - bytes.constData();
    bytes.resize(std::max(used + room, bytes.size() + bytes.size() / 2));
    return bytes.data() + used;
}

// UTF-8 takes one byte for an ASCII unit and up to three for any other: the buffer starts at
// the size for ASCII and an eighth more, and grows when a line may not fit.
QByteArray encodeUtf8(const QStringList& lines) {
    const qsizetype units = totalUnits(lines);
    QByteArray bytes = outputBuffer(3 + units + units / 8);
    char* p = std::copy_n(Utf8Mark, 3, bytes.data());
    for (const QString& line : lines) {
        const qsizetype length = line.size();
        const qsizetype room = 3 * length + 2;
        if (bytes.constData() + bytes.size() - p < room) {
            p = growOutput(bytes, p, room);
        }
        const char16_t* src = unitsOf(line);
        p += copyAscii(src, length, p) ? length : encodeUtf8Line(src, length, p);
        p = putLineBreak(p, nullptr);
    }
    return finishOutput(std::move(bytes), p);
}

// At most one byte per unit.
QByteArray encodeCodePage(const CodePage& page, const QStringList& lines) {
    QByteArray bytes = outputBuffer(totalUnits(lines));
    char* p = bytes.data();
    for (const QString& line : lines) {
        p += encodePageLine(page, unitsOf(line), line.size(), p);
        p = putLineBreak(p, &page);
    }
    return finishOutput(std::move(bytes), p);
}

QByteArray encodeUtf16(const QStringList& lines, bool bigEndian) {
    QByteArray bytes = outputBuffer(2 + 2 * totalUnits(lines));
    char* p = std::copy_n(bigEndian ? Utf16BEMark : Utf16LEMark, 2, bytes.data());
    const auto put = [&](const void* units, qsizetype count) {
        if (bigEndian) {
            qToBigEndian<char16_t>(units, count, p);
        } else {
            qToLittleEndian<char16_t>(units, count, p);
        }
        p += 2 * count;
    };
    static constexpr char16_t lineBreak[] = {u'\r', u'\n'};
    for (const QString& line : lines) {
        put(unitsOf(line), line.size());
        put(lineBreak, 2);
    }
    return finishOutput(std::move(bytes), p);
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
    text.reserve(totalUnits(m_lines));
    preferHugePages(text.data(), static_cast<size_t>(text.capacity()) * sizeof(char16_t));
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
