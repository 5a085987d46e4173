/*
 * Judges a file that holds trust or a secret by its stat data. A symbolic link, an owner other
 * than the effective user or root, and a group or other write bit each throw an UnsafeFileError.
 * Its German text names the file and a shell command that mends it. A path that stat cannot read,
 * such as a missing file, passes.
 */
#include "PrivateFile.h"

#include "KurzError.h"

#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kurz {

namespace {

// The path for a shell, in single quotes (a quote inside as '\'').
QString shellQuoted(const QString& path) {
    QString quoted = path;
    // Each quote closes the quoting, adds an escaped quote and reopens it: a'b becomes 'a'\''b',
    // one word for the shell.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString userName(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    // Room for the entry's strings; when the user is not found or the entry does not fit, the uid
    // is shown as a number.
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

const char* const Consequence = "Jemand anderes könnte sie verändert haben; kurz verwendet sie "
                                "nicht für vertrauenswürdige Server oder Passwörter.";

} // namespace

void CheckPrivateFile(const QString& path, PrivateFileUse use) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // lstat judges the name itself, so only a Write check can see a link; stat follows it for
    // Read.
    const int result = use == PrivateFileUse::Write ? ::lstat(name.constData(), &info)
                                                    : ::stat(name.constData(), &info);
    if (result != 0)
        return;
    const QString consequence = QString::fromUtf8(Consequence);
    if (S_ISLNK(info.st_mode)) {
        throw UnsafeFileError(
            QStringLiteral(
                "Die Datei „%1“ ist ein symbolischer Link. kurz schreibt vertrauenswürdige "
                "Server und Passwörter nur in eine eigene Datei, nie durch einen Link. "
                "Abhilfe: den Link durch eine Kopie seines Ziels ersetzen: "
                "cp --remove-destination \"$(readlink -f %2)\" %2")
                .arg(path, shellQuoted(path)));
    }
    const uid_t user = ::geteuid();
    // Compared with the effective uid, the identity the system checks on file access; files owned
    // by root pass.
    if (info.st_uid != user && info.st_uid != 0) {
        throw UnsafeFileError(
            QStringLiteral("Die Datei „%1“ gehört nicht Ihnen, sondern dem "
                           "Benutzer „%2“. %3 Abhilfe: sudo chown %4 %5")
                .arg(path, userName(info.st_uid), consequence, userName(user), shellQuoted(path)));
    }
    // Only write bits count: mode 0644 passes, 0664 or 0646 throws.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        throw UnsafeFileError(QStringLiteral("Die Datei „%1“ dürfen auch andere Benutzer ändern. "
                                             "%2 Abhilfe: chmod 600 %3")
                                  .arg(path, consequence, shellQuoted(path)));
    }
}

} // namespace kurz
