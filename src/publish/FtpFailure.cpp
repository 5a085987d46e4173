/*
 * Turns a failed libcurl code from an FTP operation into a German message for the user.
 * FtpFailureText sorts the code into a class through CurlFailureOf and, per class, draws its
 * detail from the transfer's state: the reply log's last reply and command, the OS errno, the
 * refused data peer, the deadline flag or libcurl's error text. DataHandshakeDropped also reads
 * the reply log's last command, so both depend on the failed operation having been run with
 * logReplies() on. A class with no case of its own ends in libcurl's generic text plus the last
 * reply.
 */
#include "FtpFailure.h"

#include "CurlFailure.h"
#include "CurlTransfer.h"

#include <cerrno>

namespace kurz {

namespace {

// Picks the wording from the errno left by the failed connect; any other errno, zero included,
// gets the general message.
QString connectFailure(long osErrno, const QString& where) {
    if (osErrno == ECONNREFUSED)
        return QStringLiteral("Verbindung zu %1 abgelehnt.").arg(where);
    if (osErrno == ETIMEDOUT)
        return QStringLiteral("Zeitüberschreitung beim Verbinden mit %1.").arg(where);
    if (osErrno == ENETUNREACH || osErrno == EHOSTUNREACH)
        return QStringLiteral("%1 ist nicht erreichbar.").arg(where);
    return QStringLiteral("Keine Verbindung zu %1 möglich.").arg(where);
}

// A refusal during the Connect step is worded as one for Get; every other step keeps its own
// wording.
QString transferRefused(RemoteStep step, const QString& name, const QString& reply) {
    return WithReply(RefusedWhat(step == RemoteStep::Connect ? RemoteStep::Get : step, name),
                     reply);
}

// The detail is libcurl's error text for the last failure rather than the last FTP reply.
QString tlsFailure(const CurlTransfer& transfer) {
    return WithReply(QStringLiteral("Die verschlüsselte Verbindung (TLS) ist gescheitert"),
                     transfer.errorText());
}

} // namespace

// Only CURLE_SSL_CONNECT_ERROR counts, and only when the last logged command opens a data
// connection; the same error after any other command, or before any, stays an ordinary TLS
// failure.
bool DataHandshakeDropped(CURLcode code, const CurlTransfer& transfer) {
    const QString& command = transfer.replies().lastCommand();
    return code == CURLE_SSL_CONNECT_ERROR &&
           (command == QLatin1String("RETR") || command == QLatin1String("STOR") ||
            command == QLatin1String("NLST"));
}

QString FtpFailureText(CURLcode code, RemoteStep step, const CurlTransfer& transfer,
                       const HostSetting& host, const QString& name) {
    const FtpReplyLog& r = transfer.replies();
    const QString reply = r.lastReply();
    switch (CurlFailureOf(code)) {
    case CurlFailure::HostUnknown:
        return QStringLiteral("Der Host „%1“ wurde nicht gefunden.").arg(host.host);
    case CurlFailure::ConnectFailed:
        return connectFailure(transfer.osErrno(), host.authority());
    // Only a refused foreign data connection gets its own message here; any other abort breaks out
    // to the generic text at the end.
    case CurlFailure::Aborted:
        if (!transfer.foreignDataPeer().isEmpty())
            return QStringLiteral("Eine fremde Datenverbindung von %1 wurde abgewiesen; sie kam "
                                  "nicht vom Server %2.")
                .arg(transfer.foreignDataPeer(), host.host);
        break;
    // CurlTransfer's own deadline is checked first, so a transfer that was merely too slow names
    // the file instead of blaming a silent server.
    case CurlFailure::TimedOut:
        if (transfer.deadlinePassed())
            return QStringLiteral("Die Übertragung von „%1“ dauert zu lange und wurde abgebrochen.")
                .arg(name);
        // libcurl reports a 421 ("closing control connection") as a time-out.
        if (r.lastCode() == 421)
            return WithReply(QStringLiteral("Der Server hat die Verbindung beendet"), reply);
        return QStringLiteral("Der Server antwortet nicht.");
    case CurlFailure::AcceptTimedOut:
        return QStringLiteral("Zeitüberschreitung bei der Annahme.");
    case CurlFailure::LoginDenied:
        return WithReply(QStringLiteral("Anmeldung abgelehnt"), reply);
    case CurlFailure::ActiveRefused:
        return WithReply(QStringLiteral("Der Server lehnt die aktive Datenverbindung ab"), reply);
    case CurlFailure::PassiveRefused:
        return WithReply(QStringLiteral("Der Server lehnt die passive Datenverbindung ab"), reply);
    case CurlFailure::DataConnection:
        return WithReply(QStringLiteral("Die Datenverbindung ist gescheitert"), reply);
    case CurlFailure::TypeRefused:
        return WithReply(QStringLiteral("Der Server lehnt die Übertragungsart ab"), reply);
    // A refused TYPE gets the ASCII wording; any other command is named in the message, for
    // example "Der Server lehnt den Befehl RNTO ab".
    case CurlFailure::CommandRefused:
        if (r.lastCommand() == QLatin1String("TYPE"))
            return WithReply(QStringLiteral("Der Server lehnt die Übertragungsart ASCII ab"),
                             reply);
        return WithReply(QStringLiteral("Der Server lehnt den Befehl %1 ab").arg(r.lastCommand()),
                         reply);
    // A missing file, a failed upload and denied access all become the step's refusal of name.
    case CurlFailure::NotFound:
    case CurlFailure::UploadFailed:
    case CurlFailure::AccessDenied:
        return transferRefused(step, name, reply);
    case CurlFailure::NoTls:
        return WithReply(QStringLiteral("Der Server bietet keine Verschlüsselung (AUTH TLS) an"),
                         reply);
    case CurlFailure::TlsHandshake:
        // The reply is passed empty because the server's refusal is still unread on the control
        // connection.
        if (DataHandshakeDropped(code, transfer))
            return transferRefused(step, name, QString());
        return tlsFailure(transfer);
    case CurlFailure::CertificateNotValid:
    case CurlFailure::TlsOther:
        return tlsFailure(transfer);
    case CurlFailure::WeirdReply:
        // With no command logged yet, the odd reply came before any command was sent, so it is
        // worded as a rejected connection.
        if (step == RemoteStep::Connect || r.lastCommand().isEmpty())
            return WithReply(QStringLiteral("Der Server hat die Verbindung abgewiesen"), reply);
        return WithReply(QStringLiteral("Unerwartete Antwort des Servers"), reply);
    case CurlFailure::Interrupted:
        return QStringLiteral("Die Verbindung zum Server wurde unterbrochen.");
    default:
        break;
    }
    // Reached through default and through an abort without a foreign peer: libcurl's description
    // of the code with the server's last reply.
    return WithReply(QStringLiteral("Die FTP-Übertragung ist gescheitert (libcurl: %1)")
                         .arg(QString::fromUtf8(curl_easy_strerror(code))),
                     reply);
}

} // namespace kurz
