#pragma once

#include "FtpTestServer.h"
#include "HostSetting.h"

namespace kurz::test {

// One of the servers hosters run (realserver.py), on 127.0.0.1 at a free port with its own
// generated configuration: the login chrooted into the web space, umask 022, a passive port
// range, TLS required for FTPES with a certificate of a test CA (filePath("ca.pem")), the server
// clock in German local time. The packages of the FTP servers are unpacked in the build tree by
// scripts/test-servers.sh; sshd is OpenSSH's installed one. Needs root (a local account,
// chroot); isRunning() is false with the reason in errorString() otherwise.
class RealFtpServer : public FtpTestServer {
  public:
    enum class Software { Vsftpd, Proftpd, PureFtpd, OpenSsh };

    RealFtpServer(Software software, ConnectionKind kind);
    // Stops the server in order and gives the account back (locked when no other fixture runs).
    ~RealFtpServer() override;

    Software software() const { return m_software; }
    // "vsftpd", "ProFTPD", "Pure-FTPd", "OpenSSH".
    static const char* name(Software software);
    // Whether the software serves the kind in the tests: vsftpd plain and FTPES, ProFTPD all
    // three, Pure-FTPd plain and FTPES, OpenSSH SFTP.
    static bool serves(Software software, ConnectionKind kind);

    // The host key's fingerprint for SFTP, "SHA256:…".
    QString fingerprint() const { return info().section(QLatin1Char(' '), 2, 2); }

    // Kills the server and every process it started (the sessions too), as a crash would.
    void kill() override;

  private:
    Software m_software;
};

} // namespace kurz::test
