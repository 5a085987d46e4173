#pragma once

#include "CurlTransfer.h"
#include "FtpFailure.h"
#include "Remote.h"

#include <memory>

namespace kurz {

class TlsTrust;

// The three FTP kinds on libcurl, one control connection from connect() to disconnect():
// - classic: IPv4, active mode (PORT on the control connection's own address, never EPRT), the
//   listen and reply time-outs of RemoteOptions, the system's connect time-out;
// - passive: EPSV, then PASV; connect and low-speed time-outs of RemoteOptions;
// - FTPES: as passive, with AUTH TLS and PROT P required for control and data connections,
//   TLS session reuse on, the certificate checked by TlsTrust.
// Every kind logs in, then sends TYPE A and takes only 200 for it; the bytes pass through
// unchanged on the client's side. Names are taken relative to the Host setting's folder and
// sent literally (no CWD).
//
// replace() stores the bytes under a temporary name beside the target and renames it over the
// target, so the remote file is always either the old or the new one; a server that refuses the
// temporary name (550 or 553 to its STOR) or the rename over an existing file gets the bytes
// stored under the target name directly instead.
class FtpRemote : public Remote {
  public:
    FtpRemote(Login login, RemoteOptions options, RemoteHooks hooks);
    ~FtpRemote() override;

    void connect() override;
    QByteArray download(const QString& name) override;
    void replace(const QByteArray& bytes, const QString& name) override;
    std::optional<RemoteStamp> stamp(const QString& name) override;
    bool makeFolder(const QString& name) override;
    bool removeFolder(const QString& name) override;
    bool rename(const QString& from, const QString& to) override;
    void disconnect() noexcept override;

  private:
    // Commands sent since the Remote was made, over every connection: tells whether anything
    // went to the server since the last stamp.
    int commandCount() const {
        return m_commandsBefore + (m_transfer ? m_transfer->replies().commandCount() : 0);
    }
    QByteArray url(const QString& name) const;
    QString path(const QString& name) const { return m_login.host.folder + name; }
    CurlTransfer& transfer();
    void setOptions(CurlTransfer& transfer) const;
    CURLcode login(CurlTransfer& transfer);
    [[noreturn]] void fail(CURLcode code, FtpStep step, const QString& name);
    // Quote commands that may be refused; the exchanges tell what the server said.
    CURLcode commands(const CommandList& list, bool evenIfCancelled = false);
    std::optional<RemoteStamp> stampByMlst(const QString& name, bool& unsupported);
    std::optional<RemoteStamp> stampByMdtm(const QString& name);
    // The size the last stamp() told of name, where no command went to the server since (a
    // publish takes the stamp right before the download); -1 otherwise.
    qint64 stampedSize(const QString& name) const;
    std::optional<RemoteStamp> stampByList(const QString& name);

    Login m_login;
    RemoteOptions m_options;
    RemoteHooks m_hooks;
    std::unique_ptr<CurlTransfer> m_transfer;
    std::unique_ptr<TlsTrust> m_trust;
    int m_commandsBefore = 0;
    QString m_stampedName;
    qint64 m_stampedSize = -1;
    int m_stampedAt = -1; // commandCount() after that stamp
};

} // namespace kurz
