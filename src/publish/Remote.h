#pragma once

#include "HostSetting.h"
#include "RemoteErrors.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace kurz {

// The four settings of one publish, as the window took them at "Verkürzen".
struct Login {
    HostSetting host;
    QString username;
    QString password;
};

// What the server tells of a file or folder.
struct RemoteStamp {
    qint64 size = -1;   // bytes; -1 where the server does not say
    QDateTime modified; // the server's time, UTC; invalid where the server does not say
};

// A certificate (FTPES) or host key (SFTP) that kurz cannot vouch for, put to the user.
struct TrustQuestion {
    ConnectionKind kind = ConnectionKind::Ftpes;
    QString trustKey;     // "ftpes://name:port"
    QString reason;       // German: self-signed, expired, name does not match, unknown issuer
    bool changed = false; // differs from the one trusted before
    // Certificates.
    QString subject;
    QString issuer;
    QDateTime validFrom;
    QDateTime validUntil;
    QString fingerprint; // certificate: SHA-256 as hex pairs; host key: OpenSSH "SHA256:…"
    // Host keys.
    QString keyType; // "ssh-ed25519", "ecdsa-sha2-nistp256", …
};

// Calls from a Remote to whoever drives it. They come on the thread that runs the Remote.
struct RemoteHooks {
    // Answers a trust question: true for "Vertrauen". Unset: nothing is trusted.
    std::function<bool(const TrustQuestion&)> askTrust;
    // Bytes moved of the current download or upload; total is -1 where unknown.
    std::function<void(qint64 done, qint64 total)> progress;
    // Set from any thread; the Remote then throws PublishCancelled. The one promise on the delay:
    // libcurl's work is polled at least every 20 ms (CurlTransfer), a wait for a taken lock every
    // 50 ms (RemoteLock); a single libcurl round in between may take longer.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
};

// Limits and files of the Remotes. The program uses the defaults; tests shorten the time-outs
// and point the files into temporary folders.
struct RemoteOptions {
    // Classic kind: the server must open a data connection within this time; each reply on the
    // control connection within replyMs.
    int listenMs = 10000;
    int replyMs = 60000;
    // Passive FTP, FTPES and SFTP: connect and low-speed limits ("stops answering").
    int connectMs = 30000;
    int stallMs = 30000;
    // The largest download taken into memory.
    qint64 maxDownloadBytes = 512LL * 1024 * 1024;
    // Every download and upload must end within transferBaseMs + bytes / transferMinRate
    // seconds, bytes being the size of an upload or what has arrived so far of a download:
    // 2 minutes plus 1 s per 4 KiB (a 1 MiB table: 6 minutes). A server that trickles a table in
    // at a few bytes a second is cut off, which the stall limits above (below 1 byte a second)
    // and the reply time-out of the classic kind never do.
    int transferBaseMs = 120000;
    qint64 transferMinRate = 4096; // bytes per second
    // The whole request of a short link over HTTP(S) in the settings check (WebProbe.h).
    int webTimeoutMs = 10000;
    // Trusted certificates and host keys (beside kurz.ini), and the user's OpenSSH known_hosts
    // (read only; empty: not read).
    QString knownHostsFile;
    QString userKnownHostsFile;
    // Extra CA certificates in PEM (tests); empty: the system's CA store only.
    QString caFile;
};

// One connection kind. Every operation blocks until it is done and throws a KurzError with a
// German message that never holds the password; PublishCancelled when hooks.cancelled is set.
// Names are relative to the table's folder of the Host setting.
class Remote {
  public:
    virtual ~Remote() = default;

    // Connects and logs in; trust questions are asked here, before the password is sent.
    virtual void connect() = 0;
    // The file's bytes exactly as the server sent them (FTP kinds: as text, TYPE A).
    virtual QByteArray download(const QString& name) = 0;
    // The bytes of a file from offset on, as stored (FTP kinds: binary, TYPE I, then SIZE and
    // REST; SFTP: a seek), for files that only grow, such as a log: offset counts the bytes read
    // before. name may lie in a folder below the table's ("config.php.stats/2026-12.log"; every
    // part checked as a name, no "." or ".."). An offset equal to the size gives an empty result;
    // nullopt when the file is now shorter than offset (it was replaced: read it again from 0).
    // A missing file fails as download() does; namesIn() tells which files there are. Up to
    // RemoteOptions::maxDownloadBytes; cancel, progress and deadline as in download().
    virtual std::optional<QByteArray> downloadFrom(const QString& name, qint64 offset) = 0;
    // The names in folder, a folder in the table's folder (one name, checked as every name), in
    // the server's order: files and folders alike, without "." and ".." and without names holding a
    // control character. A missing folder gives an empty list. Cancel and deadline as in
    // download().
    virtual QStringList namesIn(const QString& folder) = 0;
    // Replaces name by bytes: the remote file is the old whole one or the new whole one; no
    // temporary file stays behind after a failure the client can still act on.
    virtual void replace(const QByteArray& bytes, const QString& name) = 0;
    // Size and time of a file or folder; nullopt where it does not exist. name may lie in a folder
    // below the table's, as in downloadFrom (every part checked as a name).
    virtual std::optional<RemoteStamp> stamp(const QString& name) = 0;
    // Creates a folder; false when the server refuses (it exists, or no permission).
    virtual bool makeFolder(const QString& name) = 0;
    // Removes an empty folder; false when the server refuses. Runs even when hooks.cancelled is
    // set, so that a change that was stopped still releases its lock.
    virtual bool removeFolder(const QString& name) = 0;
    // Renames a file or folder; false when the server refuses (for instance, to exists).
    virtual bool rename(const QString& from, const QString& to) = 0;
    // Logs out and closes the connection; never fails.
    virtual void disconnect() noexcept = 0;
};

// Disconnects the Remote when it goes out of scope, however the work with it ends.
class RemoteConnection {
  public:
    explicit RemoteConnection(Remote& remote) : m_remote(remote) {}
    ~RemoteConnection() { m_remote.disconnect(); }
    RemoteConnection(const RemoteConnection&) = delete;
    RemoteConnection& operator=(const RemoteConnection&) = delete;

  private:
    Remote& m_remote;
};

// The Remote for login.host.kind.
std::unique_ptr<Remote> MakeRemote(const Login& login, const RemoteOptions& options,
                                   RemoteHooks hooks);

} // namespace kurz
