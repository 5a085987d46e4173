#pragma once

#include "Remote.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace kurz::test {

// The publish's FTP steps as one object, for the FTP tests and bench_ftp: Connect, Get, Put and
// Disconnect on top of MakeRemote, so they run exactly what the program runs. The Host setting
// picks the connection kind; Connect ... Disconnect is one Remote connection. Every operation
// throws the Remote's KurzError. Trust questions are not asked (nothing is trusted that the
// known-hosts file does not already hold).
class CurlFtpClient {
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
    ~CurlFtpClient();
    CurlFtpClient(const CurlFtpClient&) = delete;
    CurlFtpClient& operator=(const CurlFtpClient&) = delete;

    // Settings, stored only; nothing connects here. host is a Host setting ("name:port").
    void setHost(const QString& host) { m_host = host; }
    void setUsername(const QString& username) { m_username = username; }
    void setPassword(const QString& password) { m_password = password; }
    QString host() const { return m_host; }
    QString username() const { return m_username; }

    // Connects and logs in (TYPE A over FTP).
    void Connect();
    // The bytes exactly as the server sent them.
    QByteArray Get(const QString& remoteName);
    void Put(const QByteArray& bytes, const QString& remoteName);
    // Logs out and closes the connection; never fails.
    void Disconnect();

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

} // namespace kurz::test
