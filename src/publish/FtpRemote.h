#pragma once

#include "CurlRemote.h"
#include "FtpFailure.h"

#include <memory>

namespace kurz {

class TlsTrust;

// The three FTP kinds on libcurl, one control connection from connect() to disconnect():
// - classic: IPv4, active mode (PORT on the control connection's own address, never EPRT), the
//   listen and reply time-outs of RemoteOptions, the system's connect time-out;
// - passive: EPSV, then PASV; connect and low-speed time-outs of RemoteOptions;
// - FTPES: as passive, with AUTH TLS and PROT P required for control and data connections,
//   TLS session reuse on, the certificate checked by TlsTrust.
// The table travels in type A: TYPE A right before each transfer (libcurl announces its own
// TYPE I first), and only a 200 to it is taken, on this connection, before the first upload and
// after a download (whose bytes are dropped otherwise). The classic kind also sends TYPE A right
// after the login, as that kind always has. The bytes pass through unchanged on the client's
// side. downloadFrom() is binary (TYPE I, then SIZE, REST). Names are taken relative to the Host
// setting's folder and sent literally (no CWD).
//
// replace() stores the bytes under a temporary name beside the target and renames it over the
// target, so the remote file is always either the old or the new one; a server that refuses the
// temporary name (550 or 553 to its STOR) or the rename over an existing file gets the bytes
// stored under the target name directly instead.
class FtpRemote : public CurlRemote {
  public:
    FtpRemote(Login login, RemoteOptions options, RemoteHooks hooks);
    ~FtpRemote() override;

    void replace(const QByteArray& bytes, const QString& name) override;
    std::optional<RemoteStamp> stamp(const QString& name) override;

  private:
    // The connection, logged in with type A taken.
    void setOptions(CurlTransfer& transfer) override;
    CURLcode logIn(CurlTransfer& transfer) override;
    CURLcode sendTypeA(CurlTransfer& transfer);
    // Whether the server took the last TYPE A with 200; refuses otherwise.
    void checkTypeA(const CurlTransfer& transfer);
    CURLcode get(CurlTransfer& transfer, const QByteArray& url, QByteArray& out, Mode mode,
                 qint64 expectedSize, qint64 offset) override;

    // Failures.
    QString failureText(CURLcode code, RemoteStep step, const QString& name) const override;
    std::exception_ptr errorOf(RemoteStep step, const QString& text) const override;
    void recover(CURLcode code) override;

    // Commands and file facts.
    QString path(const QString& name) const { return m_login.host.folder + name; }
    bool send(Command command, const QString& name, const QString& to,
              bool evenIfCancelled) override;
    // Quote commands that may be refused; the exchanges tell what the server said.
    CURLcode commands(const CommandList& list, bool evenIfCancelled = false);
    std::optional<RemoteStamp> stampByMlst(const QString& name);
    std::optional<RemoteStamp> stampByMdtm(const QString& name);
    std::optional<RemoteStamp> stampByList(const QString& name);

    std::unique_ptr<TlsTrust> m_trust;
    // The server took TYPE A with 200 on this connection.
    bool m_typeTaken = false;
    // The server answered MLST as unknown (vsftpd): not asked again.
    bool m_noMlst = false;
};

} // namespace kurz
