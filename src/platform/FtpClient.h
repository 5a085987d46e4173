#pragma once

#include <QByteArray>
#include <QString>

namespace kurz {

// The FTP client as the upload sees it. Every operation blocks until it is done and throws
// FtpError with a German message (carrying the server's reply text where the server refused a
// command) on failure. Disconnect never fails.
class FtpClient {
  public:
    virtual ~FtpClient() = default;

    // Settings, stored only; nothing connects here. host may end in ":port" (default 21).
    virtual void setHost(const QString& host) = 0;
    virtual void setUsername(const QString& username) = 0;
    virtual void setPassword(const QString& password) = 0;
    virtual QString host() const = 0;
    virtual QString username() const = 0;

    // Opens the control connection, takes the greeting, logs in and sends TYPE A.
    virtual void Connect() = 0;
    // Downloads remoteName; the bytes exactly as the server sent them.
    virtual QByteArray Get(const QString& remoteName) = 0;
    // Replaces remoteName by the bytes.
    virtual void Put(const QByteArray& bytes, const QString& remoteName) = 0;
    // Logs out and closes the connection; ignores any failure.
    virtual void Disconnect() = 0;
};

} // namespace kurz
