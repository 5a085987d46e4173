#include "TableEntry.h"

#include "KurzError.h"
#include "TableLine.h"
#include "TextLineList.h"

#include <algorithm>
#include <optional>

namespace kurz {

namespace {

// The characters a link must not carry into the double-quoted PHP string, in the order in
// which they are replaced.
struct Escape {
    QChar character;
    const char* replacement;
};
constexpr Escape LinkEscapes[] = {
    {u'"', "%22"}, {u'\'', "%27"}, {u' ', "%20"}, {u'\\', "%5C"}, {u'$', "%24"},
};

// What CheckEntry says, by the field at fault; %1 names the character.
const char16_t* const CodeMessage = u"Der Kurzlink darf das Zeichen %1 nicht enthalten.";
const char16_t* const LinkMessage = u"Der Link darf das Zeichen %1 nicht enthalten.";

// Readable names of the invisible characters CheckEntry refuses by name; every other control
// character is named "Steuerzeichen U+XXXX".
struct CharacterName {
    char16_t character;
    const char16_t* name;
};
constexpr CharacterName CharacterNames[] = {
    {u'\t', u"Tabulator"},         {u'\n', u"Zeilenumbruch"},     {u'\v', u"vertikaler Tabulator"},
    {u'\f', u"Seitenvorschub"},    {u'\r', u"Wagenrücklauf"},     {u'\u0085', u"Zeilenumbruch"},
    {u'\u2028', u"Zeilentrenner"}, {u'\u2029', u"Absatztrenner"},
};

QString codePoint(char16_t c) {
    return QStringLiteral("U+%1").arg(unsigned(c), 4, 16, QLatin1Char('0')).toUpper();
}

bool isControl(char16_t c) {
    return c < 32 || (c >= 127 && c <= 159);
}

bool isLineSeparator(char16_t c) {
    return c == u'\u2028' || c == u'\u2029';
}

QString describe(char16_t c) {
    for (const CharacterName& entry : CharacterNames) {
        if (entry.character == c) {
            return QStringLiteral("%1 (%2)").arg(QString::fromUtf16(entry.name), codePoint(c));
        }
    }
    if (isControl(c)) {
        return QStringLiteral("Steuerzeichen ") + codePoint(c);
    }
    if (QChar::isSurrogate(c)) {
        return QStringLiteral("einzelnes Surrogat ") + codePoint(c);
    }
    return QStringLiteral("„%1“").arg(QChar(c));
}

// The first UTF-16 code unit of text that is an unpaired surrogate or that refused() names.
std::optional<char16_t> firstRefused(const QString& text, bool (*refused)(char16_t)) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(c) || refused(c)) {
            return c;
        }
    }
    return std::nullopt;
}

void refuseIfAny(const QString& text, const char16_t* message, bool (*refused)(char16_t)) {
    if (const std::optional<char16_t> c = firstRefused(text, refused)) {
        throw InvalidEntryError(QString::fromUtf16(message).arg(describe(*c)));
    }
}

// A link table without byte-order mark is written in the system code page, which holds a
// character it lacks as its compatibility look-alike: a full-width or small quote, backslash or
// dollar sign would turn into the plain one there and break the line just the same.
bool becomesOneOf(char16_t c, QStringView plain) {
    if (c < 0x80) {
        return false;
    }
    const QString character(QChar{c});
    for (const auto form : {QString::NormalizationForm_KC, QString::NormalizationForm_KD}) {
        const QString lookAlike = character.normalized(form);
        if (std::any_of(plain.begin(), plain.end(),
                        [&](QChar p) { return lookAlike.contains(p); })) {
            return true;
        }
    }
    return false;
}

bool refusedInCode(char16_t c) {
    return c == u'\'' || c == u'\\' || isControl(c) || isLineSeparator(c) ||
           becomesOneOf(c, u"'\\");
}

bool refusedInLink(char16_t c) {
    return (isControl(c) && c != u'\t') || isLineSeparator(c) || becomesOneOf(c, u"\"\\$");
}

} // namespace

QString BuildTableLine(const QString& code, const QString& link) {
    QString escaped = link;
    for (const Escape& escape : LinkEscapes) {
        escaped.replace(escape.character, QLatin1String(escape.replacement));
    }
    return QStringLiteral("$conf['") + code + QStringLiteral("'] = \"") + escaped +
           QStringLiteral("\";");
}

void InsertEntry(TextLineList& lines, const QString& line) {
    lines.insert(lines.count() - 1, line);
}

bool FindEntry(const TextLineList& lines, const QString& code) {
    return std::any_of(lines.lines().begin(), lines.lines().end(),
                       [&](const QString& line) { return ParseTableCode(line) == code; });
}

void CheckEntry(const QString& code, const QString& link) {
    refuseIfAny(code, CodeMessage, refusedInCode);
    refuseIfAny(link, LinkMessage, refusedInLink);
}

} // namespace kurz
