#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kurz::test {

class CurlFtpClient;

// An FTP server process on 127.0.0.1 at a port the system chooses, serving a fresh temporary
// web-space folder to one user. Started by the constructor, stopped by the destructor (the
// script also ends by itself when the test process goes away). Check isRunning() first.
//
// The interpreter is $KURZ_PYTHON (default /usr/bin/python3, the one with pyftpdlib); the
// scripts are found under $KURZ_SOURCE_DIR/tests/support or where the sources were built from.
class FtpTestServer {
  public:
    virtual ~FtpTestServer();
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    bool isRunning() const { return m_port != 0; }
    QString errorString() const { return m_error; }

    quint16 port() const { return m_port; }
    // "127.0.0.1:<port>", the form the host setting takes.
    QString host() const;
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    // Stops the server at once, as a crash or a lost network would (SIGKILL).
    virtual void kill();
    // Sets host, user name and password of a client to this server's.
    void configure(CurlFtpClient& client) const;

    // A file beside the web space (certificates and keys the server made).
    QString filePath(const QString& name) const;
    // What the server said after its port when it started (the SFTP server's key fingerprint).
    QString info() const { return m_info; }

    // The folder the server serves; the log-in directory.
    QString webDir() const;
    QByteArray fileContent(const QString& name) const;
    void setFileContent(const QString& name, const QByteArray& bytes) const;
    // Puts the resolver of server/ (index.php, kurz-cache.php) and table as config.php into the
    // web space, for a php -S over webDir().
    void putResolver(const QByteArray& table) const;
    bool hasFile(const QString& name) const;
    // File names in the web-space folder, sorted.
    QStringList files() const;

    // The commands received so far, in order, one line each without CR LF; "PASS ****" for PASS.
    QStringList commands() const;
    // Waits up to timeoutMs until a command starting with prefix has arrived (the last reply a
    // client waits for may come before the server has logged it). True when it has.
    bool waitForCommand(const QString& prefix, int timeoutMs = 5000) const;
    void clearCommands() const;

  protected:
    // tempBase: the folder to make the temporary folder in (default: the system's).
    FtpTestServer(const QString& script, const QStringList& arguments, const QString& user,
                  const QString& password, const QString& tempBase = QString());
    // For a server that chooses its login itself and says so after its port.
    void setLogin(const QString& user, const QString& password);
    QProcess& process() { return m_process; }

  private:
    QString logPath() const;

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_user;
    QString m_password;
    QString m_error;
    QString m_info;
    quint16 m_port = 0;
};

} // namespace kurz::test
