/*
 * Takes the Host setting text apart into a HostSetting. ParseHostSetting refuses any '@'. Text
 * without "://" is the classic kind and may hold only a name and an optional port. Otherwise the
 * scheme, compared in lower case, picks the kind and default port from Prefixes. Everything up to
 * the first '/' after the scheme is parsed as a bracketed or a named authority, and the rest as
 * the folder. Each refusal throws InvalidSettingError through refuse, with a German text that
 * quotes the setting. trustKey and authority write the parsed fields back as text.
 */
#include "HostSetting.h"

#include "KurzError.h"

#include <QStringList>
#include <algorithm>

namespace kurz {

namespace {

struct Prefix {
    QLatin1StringView text;
    ConnectionKind kind;
    int defaultPort;
};

const Prefix Prefixes[] = {
    {QLatin1StringView("ftp://"), ConnectionKind::PassiveFtp, 21},
    {QLatin1StringView("ftpes://"), ConnectionKind::Ftpes, 21},
    {QLatin1StringView("sftp://"), ConnectionKind::Sftp, 22},
};

constexpr qsizetype MaxNameLength = 253;

// The text is "Der Host „…“ ist ungültig." or, with a reason, "…: reason.".
[[noreturn]] void refuse(const QString& setting, const QString& why = QString()) {
    const QString text = QStringLiteral("Der Host „%1“ ist ungültig").arg(setting);
    throw InvalidSettingError(why.isEmpty() ? text + QLatin1Char('.')
                                            : text + QStringLiteral(": ") + why + QLatin1Char('.'));
}

[[noreturn]] void refusePort(const QString& setting) {
    refuse(setting, QStringLiteral("der Port muss eine Zahl von 1 bis 65535 sein"));
}

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') ||
           c == QLatin1Char('_');
}

bool isAddressChar(QChar c) {
    const QChar lower = c.toLower();
    return isDigit(c) || (lower >= QLatin1Char('a') && lower <= QLatin1Char('f')) ||
           c == QLatin1Char(':') || c == QLatin1Char('.');
}

bool isForbiddenInFolder(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('\\');
}

int parsePort(const QString& setting, const QString& text) {
    // At most five digits are accepted before toInt, so the number cannot overflow; "0", "65536",
    // "+1" and an empty port are refused, and "080" gives 80.
    const bool digits =
        !text.isEmpty() && text.size() <= 5 && std::all_of(text.begin(), text.end(), isDigit);
    const int port = digits ? text.toInt() : 0;
    if (port < 1 || port > 65535)
        refusePort(setting);
    return port;
}

// "[v6]" or "[v6]:port": the address without brackets into out.host.
void parseBracketed(const QString& setting, const QString& authority, HostSetting& out) {
    const qsizetype close = authority.indexOf(QLatin1Char(']'));
    if (close < 0)
        refuse(setting);
    // The first ']' closes the address; "[::1]:2222" gives address "::1" and rest ":2222".
    const QString address = authority.mid(1, close - 1);
    const QString rest = authority.mid(close + 1);
    if (address.isEmpty())
        refuse(setting, QStringLiteral("der Name des Servers fehlt"));
    // The address must hold a colon and only hex digits, colons and dots, so a name or an IPv4
    // address in brackets is refused.
    if (!address.contains(QLatin1Char(':')) ||
        !std::all_of(address.begin(), address.end(), isAddressChar))
        refuse(setting);
    if (!rest.isEmpty()) {
        if (!rest.startsWith(QLatin1Char(':')))
            refuse(setting);
        out.port = parsePort(setting, rest.mid(1));
    }
    out.host = address;
}

// "name" or "name:port".
void parseNamed(const QString& setting, const QString& authority, HostSetting& out) {
    QString name = authority;
    // The split is at the last colon; a colon left in the name then fails isNameChar, so an IPv6
    // address without brackets is refused.
    const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        name = authority.left(colon);
        out.port = parsePort(setting, authority.mid(colon + 1));
    }
    if (name.isEmpty())
        refuse(setting, QStringLiteral("der Name des Servers fehlt"));
    if (name.size() > MaxNameLength || !std::all_of(name.begin(), name.end(), isNameChar))
        refuse(setting);
    out.host = name;
}

// "/", "/k", "/k/", "/web/k/": relative folder names each ending in '/'.
QString parseFolder(const QString& setting, const QString& path) {
    QString folder;
    const QStringList parts = path.split(QLatin1Char('/'));
    // parts[0] is the empty text before the leading '/'.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // Only a trailing '/' may leave an empty part: "/" gives "", "/k" gives "k/", "/web/k/"
        // gives "web/k/", and "/a//b" is refused below.
        if (part.isEmpty() && i == parts.size() - 1)
            break;
        if (part == QLatin1String(".."))
            refuse(setting, QStringLiteral("ein Ordner darf nicht „..“ heißen"));
        if (part.isEmpty() || part == QLatin1String(".") ||
            std::any_of(part.begin(), part.end(), isForbiddenInFolder))
            refuse(setting,
                   QStringLiteral("der Ordner „%1“ ist kein gültiger Ordnername").arg(part));
        folder += part + QLatin1Char('/');
    }
    return folder;
}

} // namespace

QString HostSetting::trustKey() const {
    QString scheme;
    for (const Prefix& prefix : Prefixes) {
        if (prefix.kind == kind)
            scheme = prefix.text;
    }
    if (scheme.isEmpty())
        scheme = QStringLiteral("ftp://");
    return scheme + authority();
}

QString HostSetting::authority() const {
    const QString name =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return name + QLatin1Char(':') + QString::number(port);
}

HostSetting ParseHostSetting(const QString& text) {
    const QString setting = text.trimmed();
    HostSetting out;
    const qsizetype separator = setting.indexOf(QStringLiteral("://"));
    // This check comes before any parsing, so no refusal can quote a text that holds a password.
    if (setting.contains(QLatin1Char('@'))) {
        // Never echoed: the text may hold a password.
        throw InvalidSettingError(QStringLiteral(
            "Der Host darf keinen Anmeldenamen und kein Passwort enthalten; dafür gibt es die "
            "eigenen Felder."));
    }
    if (separator < 0) {
        // The classic kind: a name or IPv4 address with an optional port, nothing else.
        out.kind = ConnectionKind::ClassicFtp;
        out.port = 21;
        // The classic kind takes no folder and no bracketed address; its port stays 21 unless
        // parseNamed finds one.
        if (setting.contains(QLatin1Char('/')) || setting.startsWith(QLatin1Char('[')))
            refuse(setting);
        parseNamed(setting, setting, out);
        return out;
    }
    const QString scheme = setting.left(separator + 3).toLower();
    const Prefix* prefix = std::find_if(std::begin(Prefixes), std::end(Prefixes),
                                        [&](const Prefix& p) { return p.text == scheme; });
    if (prefix == std::end(Prefixes))
        refuse(setting,
               QStringLiteral("die Verbindungsart „%1“ ist unbekannt (möglich sind ftp://, "
                              "ftpes:// und sftp://)")
                   .arg(setting.left(separator + 3)));
    out.kind = prefix->kind;
    out.port = prefix->defaultPort;
    const QString rest = setting.mid(separator + 3);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    const QString authority = slash < 0 ? rest : rest.left(slash);
    if (authority.startsWith(QLatin1Char('[')))
        parseBracketed(setting, authority, out);
    else
        parseNamed(setting, authority, out);
    if (slash >= 0)
        out.folder = parseFolder(setting, rest.mid(slash));
    return out;
}

} // namespace kurz
