/*
 * Makes one HTTP(S) request to a base address the user gave and returns its status code and
 * Location header, without following redirects. The address is checked first. The transfer then
 * runs with the caller's hooks minus progress and trust questions, under full certificate checking
 * and the web time-out. Failures become a WebProbeError whose German text is chosen by failure
 * class, and a cancel becomes PublishCancelled.
 */
#include "WebProbe.h"

#include "CurlFailure.h"
#include "CurlTransfer.h"
#include "RemoteErrors.h"

#include <QUrl>

namespace kurz {

namespace {

// The resolver's pages are a line of text; a larger body is not read to its end.
constexpr qint64 BodyLimit = 64 * 1024;

void checkAddress(const QString& address, const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        HasControlChar(address)) {
        throw WebProbeError(
            QStringLiteral("„%1“ ist keine Web-Adresse: Die Basisadresse muss mit http:// oder "
                           "https:// und dem Namen des Webservers beginnen.")
                .arg(address));
    }
}

// Each text names the host; a time-out states webTimeoutMs in whole seconds via WholeSeconds.
QString failureText(CURLcode code, const QUrl& url, const RemoteOptions& options,
                    const CurlTransfer& transfer) {
    const QString host = url.host();
    switch (CurlFailureOf(code)) {
    case CurlFailure::HostUnknown:
        return QStringLiteral("Den Webserver „%1“ gibt es nicht (der Name ist unbekannt).")
            .arg(host);
    case CurlFailure::ConnectFailed:
        return QStringLiteral("Der Webserver „%1“ nimmt keine Verbindung an.").arg(host);
    case CurlFailure::TimedOut:
        return QStringLiteral("Der Webserver „%1“ hat nicht innerhalb von %2 s geantwortet.")
            .arg(host)
            .arg(WholeSeconds(options.webTimeoutMs));
    case CurlFailure::CertificateNotValid:
        return QStringLiteral("Das Zertifikat des Webservers „%1“ ist nicht gültig: %2")
            .arg(host, transfer.errorText());
    case CurlFailure::TlsHandshake:
        return QStringLiteral("Die verschlüsselte Verbindung zum Webserver „%1“ ist gescheitert: "
                              "%2")
            .arg(host, transfer.errorText());
    case CurlFailure::BadAddress:
        return QStringLiteral("Die Adresse „%1“ ist ungültig.").arg(url.toDisplayString());
    default:
        return QStringLiteral("Der Webserver „%1“ antwortet nicht: %2")
            .arg(host, transfer.errorText());
    }
}

} // namespace

WebAnswer RequestWebAddress(const QString& address, const RemoteOptions& options,
                            const RemoteHooks& hooks) {
    const QUrl url(address, QUrl::StrictMode);
    checkAddress(address, url);
    // A copy without progress and trust hooks, so the probe neither reports progress nor can ask
    // the user about a certificate.
    RemoteHooks quiet = hooks;
    quiet.progress = nullptr;
    quiet.askTrust = nullptr;
    CurlTransfer transfer(quiet);
    CURL* handle = transfer.handle();
    // Only http and https; redirects are not followed, so the status and Location reported are
    // those of the address itself.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, long(options.webTimeoutMs));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.isEmpty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, options.caFile.toUtf8().constData());
    QByteArray body;
    const CURLcode code = transfer.download(url.toEncoded(), body, BodyLimit, nullptr);
    // The cancel is checked before the result code, so a cancel wins over whatever error it
    // caused.
    if (transfer.cancelled())
        throw PublishCancelled{};
    // A long page is cut off on purpose: its status and headers have arrived.
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && transfer.downloadTooLarge()))
        throw WebProbeError(failureText(code, url, options, transfer));
    WebAnswer answer;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_header* location = nullptr;
    // The first Location header of the last request, headers only and not trailers; without one,
    // location stays empty.
    if (curl_easy_header(handle, "Location", 0, CURLH_HEADER, -1, &location) == CURLHE_OK)
        answer.location = QString::fromUtf8(location->value);
    return answer;
}

} // namespace kurz
