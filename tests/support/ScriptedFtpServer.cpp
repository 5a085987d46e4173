/*
 * Runs scriptedftp.py through FtpTestServer, passing "--scenario" and the scenario's name as its
 * extra arguments, with the login.
 */
#include "ScriptedFtpServer.h"

namespace kurz::test {

ScriptedFtpServer::ScriptedFtpServer(const QString& scenario, const QString& user,
                                     const QString& password)
    : FtpTestServer(QStringLiteral("scriptedftp.py"), {QStringLiteral("--scenario"), scenario},
                    user, password) {}

} // namespace kurz::test
