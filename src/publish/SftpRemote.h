#pragma once

#include "CurlTransfer.h"
#include "Remote.h"
#include "SshTrust.h"

#include <memory>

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
class SftpRemote : public Remote {
  public:
    SftpRemote(Login login, RemoteOptions options, RemoteHooks hooks);
    ~SftpRemote() override;

    void connect() override;
    QByteArray download(const QString& name) override;
    void replace(const QByteArray& bytes, const QString& name) override;
    std::optional<RemoteStamp> stamp(const QString& name) override;
    bool makeFolder(const QString& name) override;
    bool removeFolder(const QString& name) override;
    bool rename(const QString& from, const QString& to) override;
    void disconnect() noexcept override;

  private:
    QByteArray url(const QString& name) const;
    QString quotedPath(const QString& name) const;
    CurlTransfer& transfer();
    void setOptions(CurlTransfer& transfer);
    [[noreturn]] void fail(CURLcode code, const QString& what);
    // Asks for the time (and size) of url; the answer is in transfer().fileStamp().
    CURLcode statOf(const QByteArray& url);
    // One SFTP quote command ("rename", "rm", "mkdir", "rmdir"); false when the server refused.
    bool command(const QString& name, const QStringList& paths, bool evenIfCancelled = false);

    Login m_login;
    RemoteOptions m_options;
    RemoteHooks m_hooks;
    SshTrust m_trust;
    std::unique_ptr<CurlTransfer> m_transfer;
    QString m_home;
};

} // namespace kurz
