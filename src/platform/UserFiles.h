#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace kurz {

// The user's OpenSSH known_hosts (read only by kurz).
inline QString OpenSshKnownHostsFile() {
    return QDir::homePath() + QStringLiteral("/.ssh/known_hosts");
}

// kurz's own file of trusted certificates and host keys, beside kurz.ini.
inline QString KnownHostsFileBeside(const QString& iniPath) {
    return QFileInfo(iniPath).absoluteDir().filePath(QStringLiteral("kurz-known-hosts"));
}

} // namespace kurz
