#pragma once

#include "FtpTestServer.h"
#include "PyFtpServer.h"
#include "Remote.h"
#include "SftpTestServer.h"

#include <QTemporaryDir>
#include <memory>

namespace kurz::test {

// One connection kind against its real server on 127.0.0.1: passive FTP and FTPES on
// pyftpdlib, SFTP on asyncssh with OpenSSH's sftp-server. Known-hosts files live in a
// temporary folder; the trust question is answered by `trust` and recorded in `asked`.
struct RemoteSite {
    explicit RemoteSite(ConnectionKind kind, PyFtpServer::Tls tls = PyFtpServer::Tls::Ca)
        : kind(kind) {
        if (kind == ConnectionKind::Sftp)
            server = std::make_unique<SftpTestServer>();
        else if (kind == ConnectionKind::Ftpes)
            server = std::make_unique<PyFtpServer>(tls);
        else
            server = std::make_unique<PyFtpServer>();
        options.connectMs = 5000;
        options.stallMs = 5000;
        options.listenMs = 2000;
        options.replyMs = 5000;
        options.knownHostsFile = folder.filePath(QStringLiteral("kurz-known-hosts"));
        options.userKnownHostsFile = folder.filePath(QStringLiteral("user-known_hosts"));
        if (kind == ConnectionKind::Ftpes && tls != PyFtpServer::Tls::SelfSigned)
            options.caFile = server->filePath(QStringLiteral("ca.pem"));
    }

    QString hostSetting(const QString& folderPart = QString()) const {
        static const char* const prefixes[] = {"", "ftp://", "ftpes://", "sftp://"};
        return QString::fromLatin1(prefixes[int(kind)]) + server->host() + QLatin1Char('/') +
               folderPart;
    }
    Login login(const QString& folderPart = QString()) const {
        return Login{ParseHostSetting(hostSetting(folderPart)), server->user(),
                     password.isNull() ? server->password() : password};
    }
    std::unique_ptr<Remote> remote(const QString& folderPart = QString()) {
        RemoteHooks hooks;
        hooks.askTrust = [this](const TrustQuestion& question) {
            asked.append(question);
            return trust;
        };
        hooks.progress = [this](qint64 done, qint64 total) {
            if (onProgress)
                onProgress(done, total);
        };
        cancelled = hooks.cancelled;
        return MakeRemote(login(folderPart), options, hooks);
    }

    ConnectionKind kind;
    QTemporaryDir folder;
    std::unique_ptr<FtpTestServer> server;
    RemoteOptions options;
    QString password; // null: the server's
    bool trust = true;
    QList<TrustQuestion> asked;
    std::function<void(qint64, qint64)> onProgress;
    std::shared_ptr<std::atomic<bool>> cancelled;
};

} // namespace kurz::test
