// A text line list loaded from arbitrary bytes without an encoding, saved again and loaded
// again. The lines must come back wherever the encoding can hold them: in UTF-8 and UTF-16
// always (UTF-8 writes an unpaired surrogate as U+FFFD), in the system code page wherever every
// character is one of the code page's. The lines are also written in each of the other
// encodings and read back under the same rule, and a line inserted into the loaded list must
// save as the same lines written anew.

#include "FuzzSupport.h"
#include "KurzError.h"
#include "TextLineList.h"

#include <QtEndian>

namespace {

using kurz::TextEncoding;
using kurz::TextLineList;
namespace fz = kurz::fuzz;

struct Encoding {
    TextEncoding encoding;
    QByteArray mark;
};

const Encoding Encodings[] = {
    {TextEncoding::SystemCodePage, QByteArray()},
    {TextEncoding::Utf8, QByteArray("\xEF\xBB\xBF")},
    {TextEncoding::Utf16LE, QByteArray("\xFF\xFE")},
    {TextEncoding::Utf16BE, QByteArray("\xFE\xFF")},
};

const Encoding& encodingOf(const QByteArray& bytes) {
    for (const Encoding& e : Encodings) {
        if (!e.mark.isEmpty() && bytes.startsWith(e.mark)) {
            return e;
        }
    }
    return Encodings[0];
}

QString decodeUtf16(QByteArrayView bytes, bool bigEndian) {
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto hi = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 0 : 1)]);
        const auto lo = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 1 : 0)]);
        text[i] = QChar(char16_t(hi << 8 | lo));
    }
    return text;
}

// The text of the bytes after the mark by the references, or nothing for invalid UTF-8.
std::optional<QString> referenceText(const QByteArray& bytes, const Encoding& e) {
    const QByteArrayView rest = QByteArrayView(bytes).sliced(e.mark.size());
    switch (e.encoding) {
    case TextEncoding::Utf8:
        return fz::decodeUtf8Strict(rest);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return decodeUtf16(rest, e.encoding == TextEncoding::Utf16BE);
    default:
        return fz::decodeWindows1252(rest);
    }
}

TextLineList reload(const QByteArray& bytes) {
    TextLineList list;
    try {
        list.loadFromBytes(bytes);
    } catch (const kurz::KurzError& e) {
        fz::check(false, "bytes the list saved load again", e.message());
    }
    return list;
}

// A line of the code page after the round trip: every character the code page holds is kept,
// every other one (a surrogate pair counts as one) takes exactly one place.
void checkCodePageLine(const QString& original, const QString& back) {
    const QList<char32_t> points = fz::codePoints(original);
    fz::check(points.size() == back.size(), "one byte per character in the code page",
              original + QStringLiteral(" -> ") + back);
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (points[i] < 0x10000 && fz::inWindows1252(char16_t(points[i]))) {
            fz::check(back[i] == QChar(char16_t(points[i])), "code page characters survive",
                      original + QStringLiteral(" -> ") + back);
        }
    }
}

// The lines written in encoding e and read back.
void checkWrittenAs(const QStringList& lines, const Encoding& e) {
    TextLineList list = reload(e.mark);
    fz::check(list.isEmpty() && list.encoding() == e.encoding, "a bare mark gives no lines");
    for (const QString& line : lines) {
        list.append(line);
    }
    const QByteArray bytes = list.saveToBytes();
    fz::check(bytes.startsWith(e.mark), "the saved bytes begin with the encoding's mark");
    const TextLineList back = reload(bytes);
    if (e.encoding != TextEncoding::SystemCodePage) {
        fz::check(back.encoding() == e.encoding, "a marked save loads in its encoding");
        QStringList expected = lines;
        if (e.encoding == TextEncoding::Utf8) {
            for (QString& line : expected) {
                line = fz::withoutLoneSurrogates(line);
            }
        }
        fz::check(back.lines() == expected, "lines survive UTF-8 and UTF-16");
        return;
    }
    // Text whose first characters spell a byte-order mark in the code page ("ï»¿", "ÿþ", "þÿ")
    // cannot be told from a marked file: the format has no room for it.
    if (encodingOf(bytes).encoding != TextEncoding::SystemCodePage) {
        return;
    }
    fz::check(back.count() == lines.size(), "no line breaks appear or vanish in the code page");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        checkCodePageLine(lines[i], back.line(int(i)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fz::bytesOf(data, size);
    const Encoding& e = encodingOf(bytes);
    const std::optional<QString> reference = referenceText(bytes, e);
    TextLineList first;
    try {
        first.loadFromBytes(bytes);
    } catch (const kurz::DecodingError& error) {
        fz::check(!reference, "only invalid UTF-8 after a UTF-8 mark fails", error.message());
        fz::check(first.isEmpty() && first.encoding() == TextEncoding::None,
                  "a failed load leaves the list as it was");
        return 0;
    }
    fz::check(reference.has_value(), "invalid UTF-8 after a UTF-8 mark fails");
    fz::check(first.encoding() == e.encoding, "the mark decides the encoding");
    fz::check(first.lines() == fz::splitLines(*reference), "lines as the references cut them");

    const QByteArray saved = first.saveToBytes();
    const TextLineList second = reload(saved);
    fz::check(second.encoding() == first.encoding(), "a saved list loads in its encoding");
    fz::check(second.lines() == first.lines(), "loaded lines survive a save");
    fz::check(second.saveToBytes() == saved, "saving is stable after one load");

    // A line inserted in the middle and saved by a list that alone holds the loaded bytes (and
    // may put the line into them in place) gives the bytes of the same lines written anew.
    TextLineList changed;
    changed.loadFromBytes(QByteArray(bytes.constData(), bytes.size()));
    changed.insert(changed.count() / 2, QStringLiteral("$conf['x'] = \"ä\";"));
    TextLineList written = reload(e.mark);
    for (const QString& line : changed.lines()) {
        written.append(line);
    }
    fz::check(std::move(changed).saveToBytes() == written.saveToBytes(),
              "a change saved from the loaded bytes is the lines written anew");

    for (const Encoding& other : Encodings) {
        checkWrittenAs(first.lines(), other);
    }
    return 0;
}
