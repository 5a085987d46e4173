#pragma once

#include "FtpClient.h"
#include "KurzError.h"

#include <QByteArray>
#include <QStringList>

// An FTP server and client in one: serves the in-memory file `remote` under `remoteName`, logs
// every operation and can be told to fail at any of them. Transfers without a connection fail,
// so a handler that forgets to connect is caught.
class FakeFtpClient : public kurz::FtpClient {
  public:
    void setHost(const QString& value) override { m_host = value; }
    void setUsername(const QString& value) override { m_username = value; }
    void setPassword(const QString& value) override { m_password = value; }
    QString host() const override { return m_host; }
    QString username() const override { return m_username; }
    QString password() const { return m_password; }

    void Connect() override {
        log.append(QStringLiteral("Connect"));
        ++connects;
        if (connects == failConnectNumber) {
            throw kurz::FtpError(QStringLiteral("Anmeldung fehlgeschlagen: 530 Login incorrect."));
        }
        if (connected) {
            throw kurz::FtpError(QStringLiteral("schon verbunden"));
        }
        connected = true;
    }
    QByteArray Get(const QString& name) override {
        log.append(QStringLiteral("Get ") + name);
        requireConnection();
        if (!getFailure.isEmpty()) {
            throw kurz::FtpError(getFailure);
        }
        if (name != remoteName) {
            throw kurz::FtpError(QStringLiteral("550 ") + name + QStringLiteral(": not found"));
        }
        return remote;
    }
    void Put(const QByteArray& bytes, const QString& name) override {
        log.append(QStringLiteral("Put ") + name);
        requireConnection();
        if (!putFailure.isEmpty()) {
            throw kurz::FtpError(putFailure);
        }
        remote = bytes;
        remoteName = name;
        ++puts;
    }
    void Disconnect() override {
        log.append(QStringLiteral("Disconnect"));
        connected = false;
    }

    QByteArray remote;
    QString remoteName = QStringLiteral("config.php");
    QStringList log;
    bool connected = false;
    int connects = 0;
    int puts = 0;
    int failConnectNumber = 0; // the Connect (1, 2, ...) that fails; 0: none
    QString getFailure;        // non-empty: Get fails with this message
    QString putFailure;        // non-empty: Put fails with this message

  private:
    void requireConnection() const {
        if (!connected) {
            throw kurz::FtpError(QStringLiteral("nicht verbunden"));
        }
    }

    QString m_host;
    QString m_username;
    QString m_password;
};
