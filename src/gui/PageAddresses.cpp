/*
 * Turns the licence and homepage settings fixed at build time into addresses the desktop can open.
 * A setting that parses as a URL with a scheme is returned unchanged, an absolute path becomes a
 * file URL, and any other path is resolved below the installation prefix derived from the program
 * file.
 */
#include "PageAddresses.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace kurz {

namespace {

// The installation prefix: the program lives in its bin folder.
QString installPrefix(const QString& programFile) {
    return QDir::cleanPath(QFileInfo(programFile).absolutePath() +
                           QStringLiteral("/" KURZ_PREFIX_FROM_PROGRAM));
}

QString addressOf(const QString& setting, const QString& programFile) {
    // StrictMode rejects a setting with characters a URL cannot hold, so such a setting falls
    // through to the path cases.
    const QUrl url(setting, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty()) {
        return setting;
    }
    if (QDir::isAbsolutePath(setting)) {
        return QUrl::fromLocalFile(setting).toString();
    }
    return QUrl::fromLocalFile(installPrefix(programFile) + QLatin1Char('/') + setting).toString();
}

} // namespace

QString LicencePageAddress(const QString& programFile) {
    return addressOf(QStringLiteral(KURZ_LICENCE_FILE), programFile);
}

QString HomePageAddress(const QString& programFile) {
    return addressOf(QStringLiteral(KURZ_HOMEPAGE), programFile);
}

} // namespace kurz
