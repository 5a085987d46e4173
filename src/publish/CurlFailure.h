#pragma once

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

} // namespace kurz
