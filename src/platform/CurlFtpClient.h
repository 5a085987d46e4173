#pragma once

#include "FtpClient.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace kurz {

// The FTP client on libcurl: plain FTP over IPv4 in active mode (PORT, never EPRT or passive),
// transfer type A requested from the server while the bytes pass through unchanged, one control
// connection per Connect ... Disconnect.
//
// Connect logs in and sends TYPE A on a connection that Get or Put then reuses. Put stores the
// bytes under a temporary name beside the target and renames it over the target, so the remote
// file is always either the old or the new one; a server that refuses to rename over an existing
// file gets the bytes stored under the target name directly instead.
//
// Failures throw FtpError with a German message that carries the server's reply where the
// server refused a command; the password never appears in a message.
class CurlFtpClient : public FtpClient {
  public:
    // Time limits; the program uses the defaults, tests shorten them.
    struct Timeouts {
        int listenMs = 10000; // the server must open a data connection within this time
        int replyMs = 60000;  // each reply on the control connection (libcurl counts seconds)
    };
    // The largest download taken into memory; a server that sends more is cut off.
    static constexpr qint64 DefaultMaxDownloadBytes = 64LL * 1024 * 1024;

    CurlFtpClient();
    explicit CurlFtpClient(Timeouts timeouts, qint64 maxDownloadBytes = DefaultMaxDownloadBytes);
    ~CurlFtpClient() override;
    CurlFtpClient(const CurlFtpClient&) = delete;
    CurlFtpClient& operator=(const CurlFtpClient&) = delete;

    void setHost(const QString& host) override;
    void setUsername(const QString& username) override;
    void setPassword(const QString& password) override;
    QString host() const override;
    QString username() const override;

    void Connect() override;
    QByteArray Get(const QString& remoteName) override;
    void Put(const QByteArray& bytes, const QString& remoteName) override;
    void Disconnect() override;

    // Whether a control connection is open (between a successful Connect and Disconnect).
    bool isConnected() const;

    // A temporary upload name beside the target: "<target>.kurz-<unique hex>.tmp", which no
    // web server runs as PHP.
    static QString temporaryName(const QString& remoteName);

  private:
    class Session;
    QString m_host;
    QString m_username;
    QString m_password;
    Timeouts m_timeouts;
    qint64 m_maxDownloadBytes;
    std::unique_ptr<Session> m_session;

    Session& session();
    void uploadReplacing(Session& s, const QByteArray& bytes, const QString& remoteName);
};

} // namespace kurz
