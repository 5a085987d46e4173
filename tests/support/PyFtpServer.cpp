#include "PyFtpServer.h"

namespace kurz::test {

PyFtpServer::PyFtpServer(const QString& user, const QString& password)
    : FtpTestServer(QStringLiteral("ftpserver.py"), {}, user, password) {}

} // namespace kurz::test
