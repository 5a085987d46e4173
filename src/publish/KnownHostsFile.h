#pragma once

#include <QByteArray>
#include <QString>

namespace kurz {

// A look-up in an OpenSSH known_hosts file (read only), with OpenSSH's rules (sshd(8),
// "SSH_KNOWN_HOSTS FILE FORMAT"): a line names its hosts as a comma-separated list of patterns
// ("name", "[name]:port" for ports other than 22, "*" and "?" as wildcards, "!pattern" to
// exclude a host, case ignored) or as one hashed name ("|1|salt|hash", HMAC-SHA1 of the name).
// A host that a line lists has that line's key; a key on an "@revoked" line is never accepted;
// "@cert-authority" lines do not apply (no host certificates here). Lines of any length are
// read whole; one longer than 1 MiB is skipped as a whole, never read as several lines.
class KnownHostsFile {
  public:
    enum class Status {
        Unknown, // no line for the host
        Known,   // a line for the host holds this key
        Changed, // lines for the host hold only other keys (of this type or another)
        Revoked, // an @revoked line for the host holds this key
    };
    struct Match {
        Status status = Status::Unknown;
        // Changed: the first other key listed for the host (type and base64, as in the file).
        QString knownType;
        QByteArray knownKey;
    };

    explicit KnownHostsFile(QString path) : m_path(std::move(path)) {}

    // How the file judges key (the whole blob, as the server sent it) for host and port.
    // A file that is missing or cannot be read knows no host.
    Match check(const QString& host, int port, const QByteArray& key) const;

    const QString& path() const { return m_path; }

  private:
    QString m_path;
};

} // namespace kurz
