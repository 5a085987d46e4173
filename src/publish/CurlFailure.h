#pragma once

#include <QString>
#include <curl/curl.h>

namespace kurz {

// What went wrong in a libcurl operation, as far as the user's message differs. The one table
// from libcurl's codes to these (CurlFailureOf) serves every connection kind; each kind words
// them itself (FtpFailureText, SftpRemote, WebProbe), with its own sentence for the rest (Other).
enum class CurlFailure {
    HostUnknown,         // the name does not resolve
    ConnectFailed,       // no connection to the server's port
    Aborted,             // a callback stopped it: a cancel, or a foreign data connection (FTP)
    TimedOut,            // no answer in time, or the transfer's deadline passed
    AcceptTimedOut,      // FTP, active: the server did not open the data connection
    LoginDenied,         // user name or password refused
    ActiveRefused,       // FTP: PORT refused
    PassiveRefused,      // FTP: EPSV/PASV refused or unusable
    DataConnection,      // FTP: the data connection failed
    TypeRefused,         // FTP: TYPE refused
    CommandRefused,      // a quote command refused
    NotFound,            // the file is not there (or RETR refused)
    AccessDenied,        // no permission
    UploadFailed,        // the server refused the upload
    DiskFull,            // the server's storage is full
    NoTls,               // FTPES: no AUTH TLS
    TlsHandshake,        // the TLS handshake failed
    CertificateNotValid, // the certificate did not pass verification
    TlsOther,            // other TLS failures (pinned key, cipher, CA file, …)
    WeirdReply,          // a reply the client cannot use
    Interrupted,         // the connection broke off
    BadAddress,          // the URL is malformed
    Other,
};

CurlFailure CurlFailureOf(CURLcode code);

// Which operation of a Remote failed, for the words of its message.
enum class RemoteStep { Connect, Get, Put, List, Other };

// What could not be done, as the start of a refusal's message: "Die Datei „config.php“ kann
// nicht gelesen werden" (Get, and Other), "… gespeichert werden" (Put), "Der Ordner „x“ kann
// nicht gelesen werden" (List), "Die Anmeldung ist gescheitert" (Connect).
QString RefusedWhat(RemoteStep step, const QString& name);

// "text: reply" or "text." when there is no reply.
QString WithReply(const QString& text, const QString& reply);

} // namespace kurz
