/*
 * A test FTP client that keeps the login settings, builds a Remote through MakeRemote at Connect,
 * and hands Get and Put to that Remote; with no open connection, both throw FtpError. Connect
 * first drops any earlier connection and keeps the new Remote only once its connect returns, so a
 * failed Connect leaves the client disconnected.
 */
#include "CurlFtpClient.h"

#include "KurzError.h"
#include "ShortWaits.h"

namespace kurz::test {

namespace {

// Starts from ShortWaits with the two time limits and sets only the download cap on top.
RemoteOptions optionsOf(CurlFtpClient::Timeouts timeouts, qint64 maxDownloadBytes) {
    RemoteOptions options = ShortWaits(timeouts.listenMs, timeouts.replyMs);
    options.maxDownloadBytes = maxDownloadBytes;
    return options;
}

} // namespace

CurlFtpClient::CurlFtpClient() = default;

CurlFtpClient::CurlFtpClient(Timeouts timeouts, qint64 maxDownloadBytes)
    : m_options(optionsOf(timeouts, maxDownloadBytes)) {}

CurlFtpClient::CurlFtpClient(RemoteOptions options) : m_options(std::move(options)) {}

CurlFtpClient::~CurlFtpClient() = default;

void CurlFtpClient::Connect() {
    Disconnect();
    const Login login{ParseHostSetting(m_host), m_username, m_password};
    std::unique_ptr<Remote> remote = MakeRemote(login, m_options, RemoteHooks());
    remote->connect();
    // The Remote is stored only after connect succeeded, so isConnected never reports a half-made
    // connection.
    m_remote = std::move(remote);
}

Remote& CurlFtpClient::remote() {
    if (!m_remote)
        throw FtpError(QStringLiteral("Keine Verbindung zum Server."));
    return *m_remote;
}

QByteArray CurlFtpClient::Get(const QString& remoteName) {
    return remote().download(remoteName);
}

void CurlFtpClient::Put(const QByteArray& bytes, const QString& remoteName) {
    remote().replace(bytes, remoteName);
}

void CurlFtpClient::Disconnect() {
    if (m_remote)
        m_remote->disconnect();
    m_remote.reset();
}

} // namespace kurz::test
