#include "SettingsPlace.h"

#include "FileErrors.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kurz {

namespace {

const QString IniName = QStringLiteral("kurz.ini");

// The XDG base folder for configuration files.
QString configHome() {
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured)) {
        return configured;
    }
    return QDir::homePath() + QStringLiteral("/.config");
}

} // namespace

QString SettingsFilePath(const QString& programFile) {
    const QString programFolder = QFileInfo(programFile).absolutePath();
    const QString beside = QDir(programFolder).filePath(IniName);
    if (QFileInfo::exists(beside) || IsWritableFolder(programFolder)) {
        return QDir::toNativeSeparators(beside);
    }
    return QDir::toNativeSeparators(configHome() + QStringLiteral("/kurz/") + IniName);
}

void MakeFolderFor(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir()) {
        return;
    }
    QDir().mkpath(QFileInfo(folder).absolutePath());
    const bool made = QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner);
    const int reason = errno;
    // Another window may have made it at the same moment.
    if (!made && !QFileInfo(folder).isDir()) {
        throw FileCreateError(path, QString::fromLocal8Bit(std::strerror(reason)));
    }
}

bool IsWritableFolder(const QString& folder) {
    // The process's own rights, as the system checks them when a file is made there.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

} // namespace kurz
