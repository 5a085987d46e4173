/*
 * Runs sftpserver.py through FtpTestServer with no extra arguments, only user and password.
 */
#include "SftpTestServer.h"

namespace kurz::test {

SftpTestServer::SftpTestServer(const QString& user, const QString& password)
    : FtpTestServer(QStringLiteral("sftpserver.py"), {}, user, password) {}

} // namespace kurz::test
