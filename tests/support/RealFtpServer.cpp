/*
 * Starts realserver.py for one server software and connection kind, with its temporary folder
 * under Base. The script chooses the login and reports it after the port, so the constructor reads
 * it from info(). The destructor runs before FtpTestServer's and waits longer for an orderly stop.
 */
#include "RealFtpServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <unistd.h>

namespace kurz::test {

namespace {

// Where the web spaces of the real servers lie: a folder of root's whose every parent is root's
// and not writable for others, as sshd's ChrootDirectory demands.
const QString Base = QStringLiteral("/run/kurz-test");

QString baseFolder() {
    // Only root creates Base, with mode 0755. Otherwise the path is returned unchanged, and the
    // base constructor's QTemporaryDir fails there if the folder is missing.
    if (geteuid() == 0 && QDir().mkpath(Base))
        QFile::setPermissions(Base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                        QFile::ExeOther);
    return Base;
}

QString serversFolder() {
    const QString folder = qEnvironmentVariable("KURZ_TEST_SERVERS");
    return folder.isEmpty() ? QStringLiteral(KURZ_TEST_SERVERS_DIR) : folder;
}

QStringList arguments(RealFtpServer::Software software, ConnectionKind kind) {
    // Both arrays are indexed by enum ordinal. softwares follows Software's order, and kinds must
    // follow ConnectionKind's order.
    static const char* const softwares[] = {"vsftpd", "proftpd", "pureftpd", "openssh"};
    static const char* const kinds[] = {"ftp", "ftp", "ftpes", "sftp"};
    return {QStringLiteral("--software"), QString::fromLatin1(softwares[int(software)]),
            QStringLiteral("--kind"),     QString::fromLatin1(kinds[int(kind)]),
            QStringLiteral("--servers"),  serversFolder()};
}

} // namespace

RealFtpServer::RealFtpServer(Software software, ConnectionKind kind)
    : FtpTestServer(QStringLiteral("realserver.py"), arguments(software, kind),
                    QStringLiteral("kurz"), QString(), baseFolder()),
      m_software(software) {
    // info(): "<user> <password> [<fingerprint> <host key>]"
    const QStringList words = FtpTestServer::info().split(QLatin1Char(' '));
    // For info "alice pw1 …", the login becomes alice with password pw1. With fewer than two
    // words, the user "kurz" and an empty password remain.
    if (isRunning() && words.size() >= 2)
        setLogin(words[0], words[1]);
}

// Gives the server up to 15 s after stdin closes. If it has exited by then, the base destructor
// finds it NotRunning and returns.
RealFtpServer::~RealFtpServer() {
    QProcess& p = process();
    p.closeWriteChannel();
    p.waitForFinished(15000);
}

const char* RealFtpServer::name(Software software) {
    static const char* const names[] = {"vsftpd", "ProFTPD", "Pure-FTPd", "OpenSSH"};
    return names[int(software)];
}

bool RealFtpServer::serves(Software software, ConnectionKind kind) {
    // ClassicFtp is never served by any software.
    if (kind == ConnectionKind::ClassicFtp)
        return false;
    switch (software) {
    case Software::Vsftpd:
    case Software::PureFtpd:
        return kind != ConnectionKind::Sftp;
    case Software::Proftpd:
        return true;
    case Software::OpenSsh:
        return kind == ConnectionKind::Sftp;
    }
    return false;
}

void RealFtpServer::kill() {
    QProcess& p = process();
    if (p.state() == QProcess::NotRunning)
        return;
    // Asks the script itself to do the killing, then reads stdout until "KILLED" appears, the
    // process exits, or 10 s pass.
    p.write("kill\n");
    QDeadlineTimer deadline(10000);
    while (!p.readAll().contains("KILLED") && !deadline.hasExpired() &&
           p.state() != QProcess::NotRunning)
        p.waitForReadyRead(100);
}

} // namespace kurz::test
