#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace kurz {

// A look-up in an OpenSSH known_hosts file (read only). Lines name their hosts as "name",
// "[name]:port" (ports other than 22) or hashed ("|1|salt|hash", HMAC-SHA1 of the name); lines
// with markers (@revoked, @cert-authority) and patterns with wildcards are skipped.
class KnownHostsFile {
  public:
    explicit KnownHostsFile(QString path) : m_path(std::move(path)) {}

    // The key (base64, as in the file) listed for host and port with that key type; nullopt
    // when the file has none.
    std::optional<QByteArray> find(const QString& host, int port, const QString& keyType) const;

  private:
    QString m_path;
};

} // namespace kurz
