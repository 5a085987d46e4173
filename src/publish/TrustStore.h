#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kurz {

// What the user trusted for one server: a certificate's public key (FTPES) or a host key (SFTP).
struct TrustedKey {
    // "tls-spki-sha256" (value: base64 of the SHA-256 of the certificate's public key, the form
    // libcurl pins), or an SSH key type such as "ssh-ed25519" (value: the key in base64, as in
    // OpenSSH's known_hosts).
    QString type;
    QString value;
};

// The known-hosts file beside kurz.ini: one line per server, "<trust key> <type> <value>",
// e.g. "sftp://example.org:22 ssh-ed25519 AAAAC3Nz…". Read on every look-up, written whole and
// atomically (a crash in the middle of a save leaves the old file), readable by the owner only.
// A file that others own or may write is neither read nor written, a symbolic link is not
// written through (CheckPrivateFile): both throw UnsafeFileError.
class TrustStore {
  public:
    explicit TrustStore(QString path) : m_path(std::move(path)) {}

    // The key stored for the trust key ("ftpes://name:21"); nullopt when none (or no file).
    // Throws UnsafeFileError.
    std::optional<TrustedKey> find(const QString& trustKey) const;
    // Stores or replaces the key of the trust key. Throws CreateError when the file cannot be
    // written, UnsafeFileError when it must not be; the old file then stays as it was.
    void store(const QString& trustKey, const TrustedKey& key) const;

    // Every trust key with its key, in the file's order (none without a file). Throws
    // UnsafeFileError.
    std::vector<std::pair<QString, TrustedKey>> entries() const;
    // Removes the lines whose trust key matches; the number removed. Nothing is written when none
    // matches. Throws as store().
    int remove(const std::function<bool(const QString& trustKey)>& matches) const;

    const QString& path() const { return m_path; }

  private:
    QString m_path;
};

} // namespace kurz
