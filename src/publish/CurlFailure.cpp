/*
 * Turns libcurl results and failed remote steps into pieces of German user messages. CurlFailureOf
 * sorts CURLcode values into CurlFailure kinds, grouping codes that lead to the same message.
 * Every code not listed, CURLE_OK included, becomes Other. RefusedWhat gives the opening phrase
 * for the failed step with the name filled in. WithReply finishes a phrase with the server's
 * reply, or with a period when there is none.
 */
#include "CurlFailure.h"

namespace kurz {

CurlFailure CurlFailureOf(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return CurlFailure::HostUnknown;
    case CURLE_COULDNT_CONNECT:
        return CurlFailure::ConnectFailed;
    case CURLE_ABORTED_BY_CALLBACK:
        return CurlFailure::Aborted;
    case CURLE_OPERATION_TIMEDOUT:
        return CurlFailure::TimedOut;
    case CURLE_FTP_ACCEPT_TIMEOUT:
        return CurlFailure::AcceptTimedOut;
    case CURLE_LOGIN_DENIED:
    // An unexpected answer to the password is reported the same way as a refused login.
    case CURLE_FTP_WEIRD_PASS_REPLY:
        return CurlFailure::LoginDenied;
    case CURLE_FTP_PORT_FAILED:
        return CurlFailure::ActiveRefused;
    case CURLE_FTP_WEIRD_PASV_REPLY:
    // Any unusable passive-mode answer (bad reply, malformed 227 reply, or an address that cannot
    // be used) counts as a passive refusal.
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
        return CurlFailure::PassiveRefused;
    case CURLE_FTP_ACCEPT_FAILED:
        return CurlFailure::DataConnection;
    case CURLE_FTP_COULDNT_SET_TYPE:
        return CurlFailure::TypeRefused;
    // Raised when the server refuses a command sent through libcurl's quote lists.
    case CURLE_QUOTE_ERROR:
        return CurlFailure::CommandRefused;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    // A refused RETR is reported as a missing file.
    case CURLE_FTP_COULDNT_RETR_FILE:
        return CurlFailure::NotFound;
    case CURLE_REMOTE_ACCESS_DENIED:
        return CurlFailure::AccessDenied;
    case CURLE_UPLOAD_FAILED:
        return CurlFailure::UploadFailed;
    case CURLE_REMOTE_DISK_FULL:
        return CurlFailure::DiskFull;
    case CURLE_USE_SSL_FAILED:
        return CurlFailure::NoTls;
    case CURLE_SSL_CONNECT_ERROR:
        return CurlFailure::TlsHandshake;
    case CURLE_PEER_FAILED_VERIFICATION:
        return CurlFailure::CertificateNotValid;
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    // Pinned key, client certificate, CA file, cipher and shutdown problems all share one TLS
    // message.
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return CurlFailure::TlsOther;
    case CURLE_WEIRD_SERVER_REPLY:
        return CurlFailure::WeirdReply;
    case CURLE_GOT_NOTHING:
    // No reply, send or receive errors, and fewer bytes than announced all mean the connection
    // broke off.
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return CurlFailure::Interrupted;
    case CURLE_URL_MALFORMAT:
        return CurlFailure::BadAddress;
    default:
        return CurlFailure::Other;
    }
}

QString RefusedWhat(RemoteStep step, const QString& name) {
    switch (step) {
    case RemoteStep::Connect:
        return QStringLiteral("Die Anmeldung ist gescheitert");
    case RemoteStep::Put:
        // Example: Put with "index.html" gives "Die Datei „index.html“ kann nicht gespeichert
        // werden".
        return QStringLiteral("Die Datei „%1“ kann nicht gespeichert werden").arg(name);
    case RemoteStep::List:
        return QStringLiteral("Der Ordner „%1“ kann nicht gelesen werden").arg(name);
    case RemoteStep::Get:
    // Get and Other leave the switch and take the read-a-file wording below, as would any step not
    // listed.
    case RemoteStep::Other:
        break;
    }
    return QStringLiteral("Die Datei „%1“ kann nicht gelesen werden").arg(name);
}

QString WithReply(const QString& text, const QString& reply) {
    // Example: "Die Anmeldung ist gescheitert" with an empty reply becomes "Die Anmeldung ist
    // gescheitert."; with a reply, the reply follows after ": ".
    return reply.isEmpty() ? text + QLatin1Char('.') : text + QStringLiteral(": ") + reply;
}

} // namespace kurz
