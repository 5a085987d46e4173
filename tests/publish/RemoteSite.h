#pragma once

#include "FtpTestServer.h"
#include "PyFtpServer.h"
#include "RealFtpServer.h"
#include "Remote.h"
#include "SftpTestServer.h"

#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <unistd.h>

namespace kurz::test {

// A server software and a connection kind it serves: the test servers (software -1: pyftpdlib
// for passive FTP and FTPES, asyncssh for SFTP) or one of the servers hosters run
// (int(RealFtpServer::Software)).
struct ServerKind {
    int software = -1;
    ConnectionKind kind = ConnectionKind::PassiveFtp;

    std::optional<RealFtpServer::Software> real() const {
        if (software < 0)
            return std::nullopt;
        return RealFtpServer::Software(software);
    }
    QByteArray label() const {
        static const char* const kinds[] = {"classic FTP", "passive FTP", "FTPES", "SFTP"};
        const char* server = software >= 0                  ? RealFtpServer::name(*real())
                             : kind == ConnectionKind::Sftp ? "asyncssh"
                                                            : "pyftpdlib";
        return QByteArray(server) + ", " + kinds[int(kind)];
    }
};

// Every server × kind the publishing tests run on. The servers hosters run need root (a local
// account, chroot); without it they are left out, with a warning.
inline QList<ServerKind> EveryServerKind() {
    QList<ServerKind> all;
    for (ConnectionKind kind :
         {ConnectionKind::PassiveFtp, ConnectionKind::Ftpes, ConnectionKind::Sftp}) {
        all.append({-1, kind});
    }
    if (geteuid() != 0) {
        qWarning("not root: vsftpd, ProFTPD, Pure-FTPd and OpenSSH are left out");
        return all;
    }
    for (int software = 0; software <= int(RealFtpServer::Software::OpenSsh); ++software) {
        for (ConnectionKind kind :
             {ConnectionKind::PassiveFtp, ConnectionKind::Ftpes, ConnectionKind::Sftp}) {
            if (RealFtpServer::serves(RealFtpServer::Software(software), kind))
                all.append({software, kind});
        }
    }
    return all;
}

// As EveryServerKind, and the classic kind (active FTP) on pyftpdlib first.
inline QList<ServerKind> EveryServerKindWithClassic() {
    return QList<ServerKind>{{-1, ConnectionKind::ClassicFtp}} + EveryServerKind();
}

// One connection kind against a real server on 127.0.0.1: by default passive FTP and FTPES on
// pyftpdlib, SFTP on asyncssh with OpenSSH's sftp-server; with a software, that server.
// Known-hosts files live in a temporary folder; the trust question is answered by `trust` and
// recorded in `asked`.
struct RemoteSite {
    explicit RemoteSite(ConnectionKind kind, PyFtpServer::Tls tls = PyFtpServer::Tls::Ca)
        : RemoteSite(ServerKind{-1, kind}, tls) {}
    explicit RemoteSite(ServerKind serverKind, PyFtpServer::Tls tls = PyFtpServer::Tls::Ca)
        : kind(serverKind.kind) {
        if (serverKind.real())
            server = std::make_unique<RealFtpServer>(*serverKind.real(), kind);
        else if (kind == ConnectionKind::Sftp)
            server = std::make_unique<SftpTestServer>();
        else if (kind == ConnectionKind::Ftpes)
            server = std::make_unique<PyFtpServer>(tls);
        else
            server = std::make_unique<PyFtpServer>();
        // Pure-FTPd answers a wrong password after some seconds on purpose; libcurl counts the
        // login into the connect time.
        options.connectMs = serverKind.real() ? 15000 : 5000;
        options.stallMs = serverKind.real() ? 15000 : 5000;
        options.listenMs = 2000;
        options.replyMs = 5000;
        options.knownHostsFile = folder.filePath(QStringLiteral("kurz-known-hosts"));
        options.userKnownHostsFile = folder.filePath(QStringLiteral("user-known_hosts"));
        if (kind == ConnectionKind::Ftpes && tls != PyFtpServer::Tls::SelfSigned)
            options.caFile = server->filePath(QStringLiteral("ca.pem"));
    }

    QString hostSetting(const QString& folderPart = QString()) const {
        if (kind == ConnectionKind::ClassicFtp)
            return server->host(); // name and port only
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
