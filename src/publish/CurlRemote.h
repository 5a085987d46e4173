#pragma once

#include "CurlFailure.h"
#include "CurlTransfer.h"
#include "Remote.h"

#include <exception>
#include <memory>

namespace kurz {

// What the libcurl kinds (FtpRemote, SftpRemote) share: one CurlTransfer from connect() to
// disconnect(), the login, the URLs of names, downloads (whole, from an offset, a folder's
// names) and how a failure becomes the kind's error. A kind sets its libcurl options, logs in,
// moves bytes in its own mode and words its failures.
//
// The size the last stamp() told of a file is taken as the size of the next download of it when
// no operation went to the server in between (a publish stamps right before the download): the
// bytes go into one buffer, and a file above RemoteOptions::maxDownloadBytes is refused before
// anything is transferred.
class CurlRemote : public Remote {
  public:
    ~CurlRemote() override;

    void connect() override;
    QByteArray download(const QString& name) override;
    std::optional<QByteArray> downloadFrom(const QString& name, qint64 offset) override;
    QStringList namesIn(const QString& folder) override;
    bool makeFolder(const QString& name) override;
    bool removeFolder(const QString& name) override;
    bool rename(const QString& from, const QString& to) override;
    void disconnect() noexcept override;

  protected:
    // scheme: "ftp", "sftp"; root: the path before the Host setting's folder ("" or "~/").
    CurlRemote(Login login, RemoteOptions options, RemoteHooks hooks, const char* scheme,
               const char* root);

    // How the bytes of a file travel: as text (FTP's TYPE A: the table) or as stored (a log read
    // from an offset).
    enum class Mode { Text, Bytes };

    // The kind's libcurl options, set once per connection.
    virtual void setOptions(CurlTransfer& transfer) = 0;
    // Logs in on the fresh transfer; trust questions are asked here.
    virtual CURLcode logIn(CurlTransfer& transfer) = 0;
    // One download of url in mode; offset > 0 only in Mode::Bytes. expectedSize: the bytes from
    // offset on as a fresh stamp told them, -1 where none did. By default the exact bytes in
    // either mode.
    virtual CURLcode get(CurlTransfer& transfer, const QByteArray& url, QByteArray& out, Mode mode,
                         qint64 expectedSize, qint64 offset);
    // The commands on names that a server may refuse.
    enum class Command { MakeFolder, RemoveFolder, Rename };
    // Sends command on name (and to, for Rename), checked names; false when the server refused.
    // evenIfCancelled: runs after a cancel as well (CurlTransfer::performEvenIfCancelled).
    virtual bool send(Command command, const QString& name, const QString& to,
                      bool evenIfCancelled) = 0;
    // The German message of a failed operation.
    virtual QString failureText(CURLcode code, RemoteStep step, const QString& name) const = 0;
    // The kind's error with text; step Connect after the connection was closed.
    virtual std::exception_ptr errorOf(RemoteStep step, const QString& text) const = 0;
    // After a failure that left the connection of no further use, a fresh one is made here.
    virtual void recover(CURLcode) {}

    CurlTransfer& transfer();
    const CurlTransfer* openTransfer() const { return m_transfer.get(); }
    QByteArray url(const QString& name) const;
    // Throws PublishCancelled after a cancel, otherwise the kind's error for the failed step.
    [[noreturn]] void fail(CURLcode code, RemoteStep step, const QString& name);
    [[noreturn]] void raise(RemoteStep step, const QString& text) const {
        std::rethrow_exception(errorOf(step, text));
    }
    // Remembers the size stamp() found for name (see above); call at the end of stamp().
    void stamped(const QString& name, const std::optional<RemoteStamp>& stamp);

    const Login m_login;
    const RemoteOptions m_options;
    const RemoteHooks m_hooks;

  private:
    qint64 stampedSize(const QString& name) const;
    // The bytes of name in mode from offset; empty when the file ends at offset, nullopt when
    // it ends before.
    std::optional<QByteArray> fetch(const QString& name, Mode mode, qint64 offset);

    const char* m_scheme;
    const char* m_root;
    std::unique_ptr<CurlTransfer> m_transfer;
    QString m_stampedName;
    qint64 m_stampedSize = -1;
    int m_stampedAt = -1; // transfer().operations() after that stamp
};

// The names in a listing of one name a line (CR LF or LF): the last part of each line (servers
// may send "folder/name"), without "." and "..", empty lines and names with a control character.
QStringList ListedNames(const QByteArray& listing);

} // namespace kurz
