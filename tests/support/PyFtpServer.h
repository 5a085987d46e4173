#pragma once

#include "FtpTestServer.h"

namespace kurz::test {

// A real FTP server: pyftpdlib (ftpserver.py), full rights for the user in the web space, active
// mode allowed. Under TYPE A it sends every line end as CR LF and stores CR LF as LF.
class PyFtpServer : public FtpTestServer {
  public:
    explicit PyFtpServer(const QString& user = QStringLiteral("kurz"),
                         const QString& password = QStringLiteral("Geheim-42!"));
};

} // namespace kurz::test
