#pragma once

#include "CurlFailure.h"
#include "HostSetting.h"

#include <QString>
#include <curl/curl.h>

namespace kurz {

class CurlTransfer;

// The German message for a failed libcurl operation over FTP: the server's reply where it
// refused a command, libcurl's reason for TLS failures. Never the password: neither the replies
// kept nor libcurl's texts hold it, and nothing of the login goes into the client's own words.
QString FtpFailureText(CURLcode code, RemoteStep step, const CurlTransfer& transfer,
                       const HostSetting& host, const QString& name);

// A TLS data connection dropped by the server during its handshake right after RETR, STOR or
// NLST: ProFTPD refuses a missing file or folder that way. The refusal is still unread on the
// control connection, which is of no further use.
bool DataHandshakeDropped(CURLcode code, const CurlTransfer& transfer);

} // namespace kurz
