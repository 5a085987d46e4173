#pragma once

#include "CurlRemote.h"
#include "SshTrust.h"

namespace kurz {

// SSH file transfer on libcurl (libssh2): password or keyboard-interactive login, the host key
// checked by SshTrust before the login, connect and low-speed time-outs of RemoteOptions. The
// exact bytes pass in both directions. Names are taken relative to the login folder ("/~/") and
// the Host setting's folder.
//
// SFTP servers refuse to rename over an existing file, so replace() sets the old file aside:
// upload under a temporary name, rename the old file aside, rename the new one in, delete the
// old one. When a step in between fails, the old file is put back; when even that fails, the
// message says where it is.
class SftpRemote : public CurlRemote {
  public:
    SftpRemote(Login login, RemoteOptions options, RemoteHooks hooks);

    void replace(const QByteArray& bytes, const QString& name) override;
    std::optional<RemoteStamp> stamp(const QString& name) override;

  private:
    void setOptions(CurlTransfer& transfer) override;
    bool send(Command command, const QString& name, const QString& to,
              bool evenIfCancelled) override;
    CURLcode logIn(CurlTransfer& transfer) override;
    CURLcode get(CurlTransfer& transfer, const QByteArray& url, QByteArray& out, Mode mode,
                 qint64 expectedSize, qint64 offset) override;
    QString failureText(CURLcode code, RemoteStep step, const QString& name) const override;
    std::exception_ptr errorOf(RemoteStep step, const QString& text) const override;

    QString quotedPath(const QString& name) const;
    // Throws PublishCancelled after a cancel, otherwise an SftpError: what (a refusal's first
    // half) with the reason.
    [[noreturn]] void failWith(CURLcode code, const QString& what);
    // Asks for the time (and size) of url; the answer is in transfer().fileStamp().
    CURLcode statOf(const QByteArray& url);
    // One SFTP quote command ("rename", "rm", "mkdir", "rmdir"); false when the server refused.
    bool command(const QString& name, const QStringList& paths, bool evenIfCancelled = false);

    SshTrust m_trust;
    QString m_home;
};

} // namespace kurz
