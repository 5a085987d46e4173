/*
 * Derives one database path per web space: readable parts taken from host and folder, plus a short
 * hash of the exact key, placed in the directory of the ini file.
 */
#include "StatsFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace kurz {

namespace {

constexpr int MaxPartLength = 60;

QString safePart(const QString& text) {
    QString part;
    for (QChar c : text.toLower()) {
        const bool plain =
            (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
        // Every other character, including non-ASCII letters and ':', becomes '_'; for example "My
        // Host:8080" turns into "my_host_8080".
        part += plain ? c : QChar(u'_');
    }
    return part.left(MaxPartLength);
}

} // namespace

QString StatsFileBeside(const QString& iniPath, const QString& host, const QString& folder) {
    const QString key = host.toLower() + QLatin1Char('/') + folder;
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    const QString name =
        QStringLiteral("kurz-stats-%1-%2-%3.sqlite")
            .arg(safePart(host), safePart(folder), QString::fromLatin1(hash.toHex().left(12)));
    return QFileInfo(iniPath).absoluteDir().filePath(name);
}

} // namespace kurz
