/*
 * Builds the command-line options ftpserver.py gets for each TLS mode and forwards them, with the
 * login, to FtpTestServer. The constructor without a Tls argument delegates with Tls::None. The
 * certificate constructor passes the given PEM paths with the default login.
 */
#include "PyFtpServer.h"

namespace kurz::test {

namespace {

QStringList tlsArguments(PyFtpServer::Tls tls) {
    // Tls::None adds no options, so the script serves plain FTP.
    switch (tls) {
    case PyFtpServer::Tls::None:
        return {};
    case PyFtpServer::Tls::Ca:
        return {QStringLiteral("--tls"), QStringLiteral("ca")};
    case PyFtpServer::Tls::SelfSigned:
        return {QStringLiteral("--tls"), QStringLiteral("self")};
    case PyFtpServer::Tls::WrongName:
        return {QStringLiteral("--tls"), QStringLiteral("wrongname")};
    }
    // Reached only for a value outside the enum, and then treated like None.
    return {};
}

} // namespace

PyFtpServer::PyFtpServer(const QString& user, const QString& password)
    : PyFtpServer(Tls::None, user, password) {}

PyFtpServer::PyFtpServer(Tls tls, const QString& user, const QString& password)
    : FtpTestServer(QStringLiteral("ftpserver.py"), tlsArguments(tls), user, password) {}

PyFtpServer::PyFtpServer(const Certificate& certificate)
    : FtpTestServer(QStringLiteral("ftpserver.py"),
                    {QStringLiteral("--tls"), QStringLiteral("given"), QStringLiteral("--cert"),
                     certificate.certificateFile, QStringLiteral("--key"), certificate.keyFile},
                    QStringLiteral("kurz"), QStringLiteral("Geheim-42!")) {}

} // namespace kurz::test
