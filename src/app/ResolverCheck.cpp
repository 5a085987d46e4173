/*
 * Judges the resolver's answer for one short link against the table just uploaded. ResolverFault
 * forms the address and requests it, then passes the answer to RedirectFault when a link is
 * expected or to goneFault when the entry is gone. ResolverWarning wraps a fault in the text of
 * the warning box.
 */
#include "ResolverCheck.h"

#include "SettingsFile.h"
#include "SetupCheck.h"

namespace kurz {

namespace {

// Why the answer for a deleted short link is not "not found".
std::optional<QString> goneFault(const WebAnswer& answer, const QString& address) {
    // For a deleted code, 404 is the only answer counted as right.
    if (answer.status == 404) {
        return std::nullopt;
    }
    if (IsRedirectStatus(answer.status)) {
        return QStringLiteral("„%1“ leitet noch auf „%2“ weiter, obwohl der Kurzlink gelöscht ist.")
            .arg(address, answer.location);
    }
    return QStringLiteral("„%1“ antwortet mit dem Status %2 statt „nicht gefunden“ (404).")
        .arg(address, QString::number(answer.status));
}

} // namespace

std::optional<QString>
ResolverFault(const QString& baseAddress, const QString& code, const std::optional<QString>& link,
              const std::function<WebAnswer(const QString& address)>& requestWeb) {
    // A blank base address is reported before any address is formed or requested.
    if (baseAddress.trimmed().isEmpty()) {
        return QStringLiteral("Die Basisadresse fehlt, etwa „https://example.com/k/“.");
    }
    const QString address = baseAddress + code;
    try {
        // This runs inside the try, so a refused base address becomes a fault text before any
        // request goes out; any other exception passes through to the caller.
        CheckBaseAddress(baseAddress);
        const WebAnswer answer = requestWeb(address);
        return link ? RedirectFault(answer, address, *link) : goneFault(answer, address);
    } catch (const InvalidSettingError& refused) {
        return refused.message();
    } catch (const WebProbeError& failed) {
        return failed.message();
    }
}

QString ResolverWarning(const QString& fault, const QString& optionsFile) {
    // "\r\r" separates paragraphs, as in SetupCheckReport.
    return QStringLiteral("Die Link-Tabelle ist hochgeladen, aber der Kurzlink leitet nicht "
                          "richtig weiter:\r\r") +
           fault +
           QStringLiteral("\r\rIst der Webserver von diesem Computer aus nicht erreichbar, lässt "
                          "sich diese Prüfung mit der Zeile „Weiterleitung prüfen = nein“ in "
                          "„%1“ abschalten.")
               .arg(optionsFile);
}

} // namespace kurz
