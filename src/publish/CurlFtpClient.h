#pragma once

#include "FtpClient.h"
#include "Remote.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace kurz {

// The window's FtpClient on top of MakeRemote, for as long as the window still talks to an
// FtpClient: the Host setting picks the connection kind, Connect ... Disconnect is one Remote
// connection. Trust questions are not asked here (nothing is trusted that the known-hosts file
// does not already hold).
class CurlFtpClient : public FtpClient {
  public:
    // Time limits of the classic kind; the program uses the defaults, tests shorten them.
    struct Timeouts {
        int listenMs = 10000; // the server must open a data connection within this time
        int replyMs = 60000;  // each reply on the control connection (libcurl counts seconds)
    };
    static constexpr qint64 DefaultMaxDownloadBytes = 512LL * 1024 * 1024;

    CurlFtpClient();
    explicit CurlFtpClient(Timeouts timeouts, qint64 maxDownloadBytes = DefaultMaxDownloadBytes);
    explicit CurlFtpClient(RemoteOptions options);
    ~CurlFtpClient() override;

    void setHost(const QString& host) override { m_host = host; }
    void setUsername(const QString& username) override { m_username = username; }
    void setPassword(const QString& password) override { m_password = password; }
    QString host() const override { return m_host; }
    QString username() const override { return m_username; }

    void Connect() override;
    QByteArray Get(const QString& remoteName) override;
    void Put(const QByteArray& bytes, const QString& remoteName) override;
    void Disconnect() override;

    // Whether a connection is open (between a successful Connect and Disconnect).
    bool isConnected() const { return m_remote != nullptr; }

  private:
    Remote& remote();

    QString m_host;
    QString m_username;
    QString m_password;
    RemoteOptions m_options;
    std::unique_ptr<Remote> m_remote;
};

} // namespace kurz
