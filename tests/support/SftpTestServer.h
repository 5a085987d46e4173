#pragma once

#include "FtpTestServer.h"

namespace kurz::test {

// A real SFTP server (sftpserver.py): asyncssh with password login in front of OpenSSH's own
// sftp-server, whose start folder is the web space, with a new ed25519 host key. The log holds
// "LOGIN" and "PASS ****" for each password the client sends.
class SftpTestServer : public FtpTestServer {
  public:
    explicit SftpTestServer(const QString& user = QStringLiteral("kurz"),
                            const QString& password = QStringLiteral("Geheim-42!"));
    // The host key's fingerprint, "SHA256:…".
    QString fingerprint() const { return info().section(QLatin1Char(' '), 0, 0); }
    // The host key as OpenSSH writes it: "ssh-ed25519 AAAA…".
    QString publicKey() const { return info().section(QLatin1Char(' '), 1, 2); }
};

} // namespace kurz::test
