#pragma once

#include "FtpTestServer.h"

namespace kurz::test {

// A real FTP server: pyftpdlib (ftpserver.py), full rights for the user in the web space, active
// and passive mode allowed. Under TYPE A it sends every line end as CR LF and stores CR LF as LF.
class PyFtpServer : public FtpTestServer {
  public:
    // With TLS the server requires it on control and data connections (FTPES). Its certificate:
    // Ca signed by a test CA whose certificate is filePath("ca.pem"), for 127.0.0.1; SelfSigned;
    // WrongName signed by the CA for another name.
    enum class Tls { None, Ca, SelfSigned, WrongName };

    explicit PyFtpServer(const QString& user = QStringLiteral("kurz"),
                         const QString& password = QStringLiteral("Geheim-42!"));
    PyFtpServer(Tls tls, const QString& user = QStringLiteral("kurz"),
                const QString& password = QStringLiteral("Geheim-42!"));
    // FTPES under a certificate and key the test made (PEM files).
    struct Certificate {
        QString certificateFile;
        QString keyFile;
    };
    explicit PyFtpServer(const Certificate& certificate);
};

} // namespace kurz::test
