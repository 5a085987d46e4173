/*
 * Checks a short link's code and target link before they enter the table, throwing
 * InvalidEntryError with a German message that names the first refused character or rule. Both
 * checks scan characters with firstRefused, which walks surrogate pairs as one character, and
 * describe turns the refused one into readable text. CheckLink measures its length on the Location
 * header that RedirectLocation builds from the escaped link. CheckEntry runs the code rule before
 * the link rule, so a bad code is reported even when the link is bad too.
 */
#include "EntryRules.h"

#include "KurzError.h"
#include "LookAlike.h"
#include "TableEntry.h"

#include <QStringView>

namespace kurz {

namespace {

// ---------------------------------------------------------------------------------------------
// Naming a character in a message

// Readable names of invisible characters; every other control character is named
// "Steuerzeichen U+XXXX".
struct CharacterName {
    // Compared against the first UTF-16 unit of a character only.
    char16_t character;
    const char16_t* name;
};
constexpr CharacterName CharacterNames[] = {
    {u'\t', u"Tabulator"},         {u'\n', u"Zeilenumbruch"},     {u'\v', u"vertikaler Tabulator"},
    {u'\f', u"Seitenvorschub"},    {u'\r', u"Wagenrücklauf"},     {u'\u0085', u"Zeilenumbruch"},
    {u'\u2028', u"Zeilentrenner"}, {u'\u2029', u"Absatztrenner"},
};

// Four hex digits, upper-cased: 0x85 gives "0085", then "U+0085"; 0x9f gives "U+009F".
QString codePoint(char16_t c) {
    return QStringLiteral("U+%1").arg(unsigned(c), 4, 16, QLatin1Char('0')).toUpper();
}

// C0 controls and DEL plus the C1 range, so U+0085 counts here as well as in the name table.
bool isControl(char16_t c) {
    return c < 32 || (c >= 127 && c <= 159);
}

bool isLineSeparator(char16_t c) {
    return c == u'\u2028' || c == u'\u2029';
}

// One character: a single UTF-16 unit or a surrogate pair.
QString describe(QStringView character) {
    // Named characters are tried before the generic control-character text, so "\n" reads
    // "Zeilenumbruch (U+000A)".
    const char16_t c = character.front().unicode();
    for (const CharacterName& entry : CharacterNames) {
        if (entry.character == c) {
            return QStringLiteral("%1 (%2)").arg(QString::fromUtf16(entry.name), codePoint(c));
        }
    }
    if (isControl(c)) {
        return QStringLiteral("Steuerzeichen ") + codePoint(c);
    }
    // A paired surrogate has size 2 and falls through to the quoted form below.
    if (character.size() == 1 && QChar::isSurrogate(c)) {
        return QStringLiteral("einzelnes Surrogat ") + codePoint(c);
    }
    return QStringLiteral("„%1“").arg(character);
}

// The character at i: a surrogate pair, or one unit (an unpaired surrogate too).
QStringView characterAt(const QString& text, qsizetype i) {
    // A high surrogate at the end of the text, or one not followed by a low one, is returned
    // alone.
    const bool pair =
        text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
    return QStringView(text).sliced(i, pair ? 2 : 1);
}

// The first character of text for which refused() holds.
std::optional<QStringView> firstRefused(const QString& text, bool (*refused)(QStringView)) {
    // Steps by the character's size so that the second half of a pair is never tested on its own.
    for (qsizetype i = 0; i < text.size();) {
        const QStringView character = characterAt(text, i);
        if (refused(character)) {
            return character;
        }
        i += character.size();
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Codes

constexpr qsizetype MaxCodeLength = 64;

const char16_t* const AllowedCodes = u"Erlaubt sind 1 bis 64 Zeichen: A–Z a–z 0–9 . _ ~ -";

// A surrogate pair has size 2 and is refused even though its first unit is outside every range.
bool isCodeCharacter(QStringView character) {
    const char16_t c = character.front().unicode();
    return character.size() == 1 && ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                                     (c >= u'0' && c <= u'9') || QStringView(u"._~-").contains(c));
}

bool notInCode(QStringView character) {
    return !isCodeCharacter(character);
}

[[noreturn]] void refuseCode(const QString& reason) {
    throw InvalidEntryError(reason + QLatin1Char('\r') + QString::fromUtf16(AllowedCodes));
}

// ---------------------------------------------------------------------------------------------
// Links

// A table without byte-order mark is written in the system code page, which stores a character
// it lacks as a look-alike: a full-width or small quote, backslash or dollar sign would turn
// into the plain one there and break the line just the same.
bool becomesSpecial(QStringView character) {
    // True when any look-alike of the character is a double quote, backslash or dollar sign.
    const QString lookAlikes = LookAlikes(character);
    return lookAlikes.contains(u'"') || lookAlikes.contains(u'\\') || lookAlikes.contains(u'$');
}

bool notInLink(QStringView character) {
    const char16_t c = character.front().unicode();
    const bool unpaired = character.size() == 1 && QChar::isSurrogate(c);
    return unpaired || isControl(c) || isLineSeparator(c) || becomesSpecial(character);
}

// The text after "http://" or "https://" (any case), or nothing for another scheme.
std::optional<QStringView> afterWebScheme(const QString& link) {
    for (const QStringView scheme : {u"http://", u"https://"}) {
        if (link.startsWith(scheme, Qt::CaseInsensitive)) {
            return QStringView(link).sliced(scheme.size());
        }
    }
    return std::nullopt;
}

// The host of the text after the scheme: up to the first / ? or #, without user info before
// an @ and without a :port.
QStringView hostOf(QStringView afterScheme) {
    qsizetype end = 0;
    while (end < afterScheme.size() && !QStringView(u"/?#").contains(afterScheme[end])) {
        ++end;
    }
    QStringView host = afterScheme.first(end);
    // lastIndexOf gives -1 without an "@", so sliced(0) keeps the whole text.
    host = host.sliced(host.lastIndexOf(u'@') + 1);
    if (host.startsWith(u'[')) {
        // An IPv6 host keeps its brackets, "[::1]:80" gives "[::1]"; without a closing "]" indexOf
        // is -1 and the host comes out empty.
        return host.first(host.indexOf(u']') + 1);
    }
    return host.first(host.contains(u':') ? host.indexOf(u':') : host.size());
}

} // namespace

QByteArray RedirectLocation(const QString& tableLink) {
    QByteArray location;
    for (const char byte : tableLink.toUtf8()) {
        const auto value = static_cast<unsigned char>(byte);
        // Each byte of a multi-byte character is escaped on its own: "ä" is C3 A4 in UTF-8 and
        // becomes "%C3%A4".
        if (value >= 0x80) {
            location += '%' + QByteArray::number(value, 16).toUpper();
        } else {
            location += byte;
        }
    }
    return location;
}

void CheckCode(const QString& code) {
    if (code.isEmpty()) {
        refuseCode(QStringLiteral("Der Kurzlink ist leer."));
    }
    // The character rule runs before the length rule, so an overlong code with a bad character
    // reports the character.
    if (const std::optional<QStringView> character = firstRefused(code, notInCode)) {
        refuseCode(QStringLiteral("Der Kurzlink darf das Zeichen %1 nicht enthalten.")
                       .arg(describe(*character)));
    }
    if (code.size() > MaxCodeLength) {
        refuseCode(QStringLiteral("Der Kurzlink ist mit %1 Zeichen zu lang.").arg(code.size()));
    }
    if (code.startsWith(u'.')) {
        refuseCode(QStringLiteral("Der Kurzlink darf nicht mit „.“ beginnen."));
    }
    if (code.contains(u"..")) {
        refuseCode(QStringLiteral("Der Kurzlink darf nicht „..“ enthalten."));
    }
    // startsWith also catches names such as "config.php.bak".
    if (code == u"index.php" || code.startsWith(u"config.php")) {
        refuseCode(QStringLiteral("Der Kurzlink „%1“ ist für die Dateien des Servers reserviert.")
                       .arg(code));
    }
}

void CheckLink(const QString& link) {
    // Characters are checked before emptiness; an empty link has no character to refuse and
    // reaches the next test.
    if (const std::optional<QStringView> character = firstRefused(link, notInLink)) {
        throw InvalidEntryError(QStringLiteral("Der Link darf das Zeichen %1 nicht enthalten.")
                                    .arg(describe(*character)));
    }
    if (link.isEmpty()) {
        throw InvalidEntryError(QStringLiteral("Der Link ist leer."));
    }
    if (link.startsWith(u"//") || link.startsWith(u"/\\")) {
        throw InvalidEntryError(QStringLiteral(
            "Der Link darf nicht mit „//“ oder „/\\“ beginnen: der Browser sähe darin einen "
            "anderen Server. Ein Link auf dem eigenen Server beginnt mit genau einem „/“, ein "
            "Link auf einen anderen Server mit „https://“."));
    }
    const std::optional<QStringView> afterScheme = afterWebScheme(link);
    if (!afterScheme && !link.startsWith(u'/')) {
        throw InvalidEntryError(
            QStringLiteral("Der Link muss mit „http://“, „https://“ oder „/“ beginnen."));
    }
    if (afterScheme && hostOf(*afterScheme).isEmpty()) {
        throw InvalidEntryError(QStringLiteral("Im Link fehlt der Server nach „//“."));
    }
    // Measured on the escaped link as RedirectLocation sends it, so non-ASCII characters count
    // three bytes each.
    const qsizetype bytes = RedirectLocation(EscapedLink(link)).size();
    if (bytes > MaxLinkBytes) {
        throw InvalidEntryError(
            QStringLiteral("Der Link ist zu lang: %1 Bytes, erlaubt sind höchstens %2.")
                .arg(bytes)
                .arg(MaxLinkBytes));
    }
}

void CheckEntry(const QString& code, const QString& link) {
    CheckCode(code);
    CheckLink(link);
}

} // namespace kurz
