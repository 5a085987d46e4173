// AddEntry on arbitrary codes and links that CheckEntry lets pass, into link tables of every
// encoding and line-end style. A table the resolver cannot read is refused and left unchanged;
// otherwise the saved table holds exactly one more line at the insertion point, the others
// unchanged, and that line, read back from the saved bytes, must be a valid PHP assignment of
// the entry form, which ParseTableLine reads back as code and escaped link:
//     $conf['<code>'] = "<link without " \ or $>";
// Input: byte 0 picks the table (bits 0-2) and how the texts are read (bit 3: UTF-16 units,
// else UTF-8); byte 1 is the code's length in UTF-16 units; the rest is code and link.

#include "FuzzSupport.h"
#include "KurzError.h"
#include "TableEntry.h"
#include "TableLine.h"
#include "TextLineList.h"

#include <algorithm>

namespace {

using kurz::TextEncoding;
using kurz::TextLineList;
namespace fz = kurz::fuzz;

QByteArray utf16(const QString& text, bool bigEndian) {
    QByteArray bytes(bigEndian ? "\xFE\xFF" : "\xFF\xFE");
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8);
        const char lo = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? hi : lo);
        bytes.append(bigEndian ? lo : hi);
    }
    return bytes;
}

const QString Table = QStringLiteral("<?php\r\n$conf['x1'] = \"/ä\";\r\n?>\r\n");

// The link tables the entry goes into, and where the entry goes: before the last line (the
// closing tag), at the end (no closing tag), or nowhere (PHP cannot read the table).
enum class Lands { BeforeLast, AtEnd, Refused };

struct FuzzTable {
    QByteArray bytes;
    Lands lands;
};

FuzzTable tableOf(int choice) {
    switch (choice) {
    case 0:
        return {Table.toLatin1(), Lands::BeforeLast};
    case 1:
        return {"\xEF\xBB\xBF" + Table.toUtf8(), Lands::BeforeLast};
    case 2:
        return {utf16(Table, false), Lands::Refused};
    case 3:
        return {utf16(Table, true), Lands::Refused};
    case 4:
        return {QByteArray("<?php\n$conf['x1'] = \"/a\";\n?>"), Lands::BeforeLast};
    case 5:
        return {QByteArray("<?php\n$conf = array();\n"), Lands::AtEnd};
    case 6:
        return {QByteArray("<?php\r\r?>\r"), Lands::BeforeLast};
    default:
        return {QByteArray(), Lands::Refused};
    }
}

QString textOf(const uint8_t* data, size_t size, bool asUnits) {
    if (!asUnits) {
        return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    }
    QString text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        text.append(QChar(char16_t(data[i] | data[i + 1] << 8)));
    }
    return text;
}

struct PhpEntry {
    QString code;
    QString link;
};

// Reads a line of the entry form; empty when the line is not one. The code may hold anything
// but a single quote or a backslash, the link anything but a double quote, a backslash or a
// dollar sign: within the line PHP then takes both literally.
std::optional<PhpEntry> parseEntry(QStringView line) {
    const QStringView head = u"$conf['";
    const QStringView middle = u"'] = \"";
    const QStringView tail = u"\";";
    if (!line.startsWith(head) || !line.endsWith(tail)) {
        return std::nullopt;
    }
    const QStringView inner = line.sliced(head.size(), line.size() - head.size() - tail.size());
    const qsizetype quote = inner.indexOf(u'\'');
    if (quote < 0 || !inner.sliced(quote).startsWith(middle)) {
        return std::nullopt;
    }
    const QStringView code = inner.first(quote);
    const QStringView link = inner.sliced(quote + middle.size());
    if (code.contains(u'\\')) {
        return std::nullopt;
    }
    for (const QChar c : link) {
        if (c == u'"' || c == u'\\' || c == u'$') {
            return std::nullopt;
        }
    }
    return PhpEntry{code.toString(), link.toString()};
}

QString escapedLink(const QString& link) {
    QString escaped;
    for (const QChar c : link) {
        switch (c.unicode()) {
        case u'"':
            escaped += u"%22";
            break;
        case u'\'':
            escaped += u"%27";
            break;
        case u' ':
            escaped += u"%20";
            break;
        case u'\\':
            escaped += u"%5C";
            break;
        case u'$':
            escaped += u"%24";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

void checkStoredEntry(const TextLineList& back, int at, const QString& code, const QString& link,
                      const QString& line, bool unicode) {
    const QString stored = back.line(at);
    const std::optional<PhpEntry> entry = parseEntry(stored);
    fz::check(entry.has_value(), "the stored entry is a valid PHP assignment", stored);
    if (unicode) {
        fz::check(entry->code == code && entry->link == escapedLink(link),
                  "UTF-8 and UTF-16 tables store the entry exactly", stored);
        fz::check(kurz::FindEntry(back, code), "the stored entry is found by its code", stored);
        const std::optional<kurz::TableEntryLine> parsed = kurz::ParseTableLine(stored);
        fz::check(parsed && parsed->code == code && parsed->link == entry->link,
                  "the stored entry reads back as code and escaped link", stored);
        return;
    }
    const bool representable = std::all_of(line.begin(), line.end(),
                                           [](QChar c) { return fz::inWindows1252(c.unicode()); });
    if (representable) {
        fz::check(stored == line, "a code page table stores what the code page holds exactly",
                  stored);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const int tableChoice = data[0] & 7;
    const QString text = textOf(data + 2, size - 2, data[0] & 8);
    const QString code = text.left(data[1]);
    const QString link = text.mid(data[1]);
    try {
        kurz::CheckEntry(code, link);
    } catch (const kurz::InvalidEntryError& e) {
        fz::check(!e.message().isEmpty(), "a refusal says why");
        return 0;
    }
    const QString line = kurz::BuildTableLine(code, link);
    const std::optional<PhpEntry> built = parseEntry(line);
    fz::check(built && built->code == code && built->link == escapedLink(link),
              "the built line is a valid PHP assignment of code and escaped link", line);
    const std::optional<kurz::TableEntryLine> parsed = kurz::ParseTableLine(line);
    fz::check(parsed && parsed->code == code && parsed->link == built->link,
              "the built line reads back as code and escaped link", line);

    const FuzzTable table = tableOf(tableChoice);
    TextLineList lines;
    lines.loadFromBytes(table.bytes);
    const QStringList before = lines.lines();
    try {
        kurz::AddEntry(table.bytes, lines, code, link);
    } catch (const kurz::UnreadableTableError& e) {
        fz::check(table.lands == Lands::Refused, "only an unreadable table is refused",
                  e.message());
        fz::check(lines.lines() == before, "a refused table stays unchanged");
        return 0;
    } catch (const kurz::TakenCodeError& e) {
        fz::check(code == u"x1", "only the table's code is taken", e.message());
        fz::check(lines.lines() == before, "a refused table stays unchanged");
        return 0;
    }
    fz::check(table.lands != Lands::Refused, "an unreadable table is refused");
    const int at = int(before.size()) - (table.lands == Lands::BeforeLast ? 1 : 0);
    QStringList expected = before;
    expected.insert(at, line);
    fz::check(lines.lines() == expected, "the entry goes in at the insertion point");

    TextLineList back;
    back.loadFromBytes(lines.saveToBytes());
    fz::check(back.count() == before.size() + 1, "the saved table holds exactly one more line");
    for (int i = 0; i < back.count(); ++i) {
        if (i != at) {
            fz::check(back.line(i) == before[i < at ? i : i - 1], "the other lines stay");
        }
    }
    const bool unicode = lines.encoding() != TextEncoding::SystemCodePage;
    checkStoredEntry(back, at, code, link, line, unicode);
    return 0;
}
