#include "SettingsFile.h"

#include "KurzError.h"
#include "PrivateFile.h"
#include "Scrambler.h"
#include "ShownText.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <array>

namespace kurz {

namespace {

const QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

struct Setting {
    QString name;
    QString value;
    bool secret;
};

// A setting character that the scrambled file can keep: 9 to 255 without line breaks and
// without the C1 control codes, under which a key character from 'n' to '~' could make one.
bool storable(char16_t c) {
    return c >= 9 && c <= 255 && c != '\n' && c != '\r' && !(c >= 128 && c <= 159);
}

QString codePointName(char32_t codePoint) {
    return QStringLiteral("U+%1")
        .arg(static_cast<uint>(codePoint), 4, 16, QLatin1Char('0'))
        .toUpper();
}

// The refused character as the user can recognise it.
QString describeCharacter(char32_t codePoint) {
    if (codePoint == '\n' || codePoint == '\r') {
        return QStringLiteral("Zeilenumbruch (%1)").arg(codePointName(codePoint));
    }
    if (QChar::category(codePoint) == QChar::Other_Control) {
        return QStringLiteral("Steuerzeichen %1").arg(codePointName(codePoint));
    }
    if (QChar::isPrint(codePoint) && !QChar::isSpace(codePoint)) {
        return QStringLiteral("„%1“").arg(QString::fromUcs4(&codePoint, 1));
    }
    return codePointName(codePoint);
}

// The refusal for the password: it says what kind of character is wrong, never which one.
QString secretRefusal(const QString& name, char32_t codePoint) {
    if (codePoint == '\n' || codePoint == '\r') {
        return QStringLiteral("Die Einstellung „%1“ darf keinen Zeilenumbruch enthalten.")
            .arg(name);
    }
    if (codePoint < 9 || (codePoint >= 128 && codePoint <= 159)) {
        return QStringLiteral("Die Einstellung „%1“ darf keine Steuerzeichen enthalten.").arg(name);
    }
    return QStringLiteral("Die Einstellung „%1“ enthält ein Zeichen, das in kurz.ini nicht "
                          "gespeichert werden kann. Erlaubt sind nur Zeichen des Zeichensatzes "
                          "Latin-1 (bis U+00FF).")
        .arg(name);
}

// The whole code point at index i: a surrogate pair counts as one character.
char32_t codePointAt(const QString& text, qsizetype i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    return c.unicode();
}

void checkSetting(const Setting& setting) {
    for (qsizetype i = 0; i < setting.value.size(); ++i) {
        if (storable(setting.value.at(i).unicode())) {
            continue;
        }
        const char32_t codePoint = codePointAt(setting.value, i);
        if (setting.secret) {
            throw InvalidSettingError(secretRefusal(setting.name, codePoint));
        }
        throw InvalidSettingError(
            QStringLiteral("Die Einstellung „%1“ darf das Zeichen %2 nicht enthalten.")
                .arg(setting.name, describeCharacter(codePoint)));
    }
}

void checkStorable(const std::array<Setting, 4>& settings) {
    for (const Setting& setting : settings) {
        checkSetting(setting);
    }
}

// The part of an address that may name a user: after "scheme://" (or a leading "//") up to the
// next '/', '?' or '#'; in an address without them, everything before the first of them.
QStringView authorityOf(const QString& address) {
    static const QRegularExpression end(QStringLiteral("[/?#]"));
    qsizetype start = 0;
    const qsizetype first = address.indexOf(end);
    if (first >= 0 && address.mid(first, 2) == QStringLiteral("//")) {
        start = first + 2;
    }
    const qsizetype stop = address.indexOf(end, start);
    return QStringView(address).mid(start, stop < 0 ? -1 : stop - start);
}

// The settings, each followed by CR LF, scrambled in one call.
QString scrambleSettings(const std::array<Setting, 4>& settings, const QString& key) {
    TextLineList list;
    for (const Setting& setting : settings) {
        list.append(setting.value);
    }
    const QString scrambled = VigenereEncrypt(list.text(), key);
    if (scrambled.contains(QLatin1Char('\n')) || scrambled.contains(QLatin1Char('\r'))) {
        // Only a key outside 'n'..'~' lets an accepted character scramble to a line break.
        throw InvalidSettingError(QStringLiteral(
            "Die Einstellungen können nicht gespeichert werden, weil der Schlüssel für kurz.ini "
            "ungültig ist."));
    }
    return scrambled;
}

// Random characters with codes 32 to 254, drawn afresh for every save from the secure random
// source of the operating system.
QString drawNoise(qsizetype count) {
    QRandomGenerator* generator = QRandomGenerator::system();
    QString noise;
    noise.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        noise.append(QChar(32 + generator->bounded(223)));
    }
    return noise;
}

// The six lines: the scrambled settings followed by a quarter of their length in noise, three
// overlapping noise lines, one space and the warning. Four noise characters are drawn for each
// scrambled one, plus one that is written nowhere (it sits between line 1's noise and the rest).
TextLineList fileLines(const QString& scrambled) {
    const qsizetype scrambledLength = scrambled.size();
    const qsizetype firstLineNoise = scrambledLength / 4;
    const QString noise = drawNoise(4 * scrambledLength + 1);
    TextLineList lines;
    lines.append(scrambled + noise.left(firstLineNoise));
    QString rest = noise.mid(firstLineNoise + 1);
    // Line 2 holds the first third of rest, line 3 the second and third thirds, line 4 everything
    // from the third third on: line 4 starts again with the last third of line 3.
    const qsizetype third = rest.size() / 3;
    for (qsizetype i = 1; i <= 3; ++i) {
        lines.append(rest.left(i * third));
        rest.remove(0, third);
    }
    lines.append(QStringLiteral(" "));
    lines.append(QStringLiteral("Diese Datei auf keinen Fall manuell bearbeiten!"));
    return lines;
}

std::array<Setting, 4> namedSettings(const QString& login, const QString& password,
                                     const QString& host, const QString& baseAddress) {
    return {{
        {QStringLiteral("Login-Name"), login, false},
        {QStringLiteral("Login Passwort"), password, true},
        {QStringLiteral("Host"), host, false},
        {QStringLiteral("Basisadresse"), baseAddress, false},
    }};
}

} // namespace

TextLineList LoadSettings(const QString& path) {
    TextLineList list;
    list.loadFromFileUtf8(path);
    list.setText(VigenereDecrypt(list.text(), ConfigKey));
    return list;
}

void SaveSettings(const QString& path, const QString& login, const QString& password,
                  const QString& host, const QString& baseAddress) {
    detail::SaveSettingsWithKey(path, login, password, host, baseAddress, ConfigKey);
}

void SaveEmptySettings(const QString& path) {
    TextLineList().saveToFileUtf8(path, OwnerOnly);
}

// A user name or password in the base address would stand in every short link, and the settings
// check would send it to the web server. The message shows no part of it.
void CheckBaseAddress(const QString& baseAddress) {
    if (authorityOf(baseAddress).contains(QLatin1Char('@'))) {
        throw InvalidSettingError(QStringLiteral(
            "Die Basisadresse darf keinen Benutzernamen und kein Passwort enthalten (nichts mit "
            "„@“ vor dem ersten „/“ hinter „https://“): sie stünde sonst in jedem Kurzlink. Bitte "
            "nur die Adresse angeben, etwa „https://example.com/k/“."));
    }
}

std::optional<QString> BaseAddressEndWarning(const QString& baseAddress) {
    static const QString fittingEnds = QStringLiteral("/?=#");
    if (baseAddress.isEmpty() || fittingEnds.contains(baseAddress.back())) {
        return std::nullopt;
    }
    // A blank at the end would not show between the quotes.
    const bool blank = baseAddress.back().isSpace();
    const QString fault =
        blank ? QStringLiteral("Die Basisadresse endet mit einem Leerzeichen.")
              : QStringLiteral("Die Basisadresse „%1“ endet nicht auf „/“, „?“, „=“ oder „#“.")
                    .arg(ShownText(baseAddress, 200));
    const QString mend = blank ? QStringLiteral("Bitte das Leerzeichen am Ende löschen.")
                               : QStringLiteral("Meist fehlt nur der „/“ am Ende.");
    return fault +
           QStringLiteral(" kurz hängt den Code direkt an, ein Kurzlink hieße dann „%1“ und "
                          "führte ins Leere. ")
               .arg(ShownText(baseAddress + QStringLiteral("k2oL9x"), 210)) +
           mend;
}

void CheckSettings(const QString& login, const QString& password, const QString& host,
                   const QString& baseAddress) {
    checkStorable(namedSettings(login, password, host, baseAddress));
    CheckBaseAddress(baseAddress);
}

namespace detail {

void SaveSettingsWithKey(const QString& path, const QString& login, const QString& password,
                         const QString& host, const QString& baseAddress, const QString& key) {
    if (!password.isEmpty()) {
        CheckPrivateFile(path, PrivateFileUse::Write);
    }
    const auto settings = namedSettings(login, password, host, baseAddress);
    checkStorable(settings);
    fileLines(scrambleSettings(settings, key)).saveToFileUtf8(path, OwnerOnly);
}

} // namespace detail

} // namespace kurz
