#include "KnownHostsFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>

namespace kurz {

namespace {

// "name" for port 22, "[name]:port" otherwise: how OpenSSH writes a host.
QByteArray hostName(const QString& host, int port) {
    if (port == 22)
        return host.toLower().toUtf8();
    return '[' + host.toLower().toUtf8() + "]:" + QByteArray::number(port);
}

bool matchesHashed(const QByteArray& pattern, const QByteArray& name) {
    const QList<QByteArray> parts = pattern.split('|');
    if (parts.size() != 4 || parts[1] != "1")
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2]);
    const QByteArray hash = QMessageAuthenticationCode::hash(name, salt, QCryptographicHash::Sha1);
    return hash == QByteArray::fromBase64(parts[3]);
}

bool matches(const QByteArray& patterns, const QByteArray& name) {
    if (patterns.startsWith("|1|"))
        return matchesHashed(patterns, name);
    for (const QByteArray& pattern : patterns.split(',')) {
        if (pattern.toLower() == name)
            return true;
    }
    return false;
}

} // namespace

std::optional<QByteArray> KnownHostsFile::find(const QString& host, int port,
                                               const QString& keyType) const {
    if (m_path.isEmpty())
        return std::nullopt;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray name = hostName(host, port);
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine(64 * 1024).simplified().split(' ');
        if (fields.size() < 3 || fields[0].startsWith('#') || fields[0].startsWith('@'))
            continue;
        if (fields[1] == keyType.toUtf8() && matches(fields[0], name))
            return fields[2];
    }
    return std::nullopt;
}

} // namespace kurz
