/*
 * Reads the hand-written options file line by line into a KurzOptions. Each line that is not blank
 * or a comment must be "name = value" with a known name. The first bad line throws an
 * InvalidSettingError that names the file and the 1-based line number. A missing file yields the
 * defaults.
 */
#include "OptionsFile.h"

#include "KurzError.h"
#include "TextLineList.h"

#include <QDir>
#include <QFileInfo>

namespace kurz {

namespace {

const QString CheckRedirectName = QStringLiteral("Weiterleitung prüfen");

[[noreturn]] void refuseLine(const QString& path, int number, const QString& why) {
    throw InvalidSettingError(
        QStringLiteral("In „%1“ ist Zeile %2 ungültig: %3").arg(path).arg(number).arg(why));
}

// Only "ja" or "nein" in any case is accepted; refuseLine never returns, so no value follows the
// last call.
bool yesOrNo(const QString& path, int number, const QString& name, const QString& value) {
    if (value.compare(QStringLiteral("ja"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (value.compare(QStringLiteral("nein"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    refuseLine(path, number, QStringLiteral("„%1“ kennt nur „ja“ oder „nein“.").arg(name));
}

} // namespace

QString OptionsFileBeside(const QString& iniPath) {
    return QFileInfo(iniPath).dir().filePath(QStringLiteral("kurz-options.ini"));
}

KurzOptions LoadKurzOptions(const QString& path) {
    KurzOptions options;
    // A missing file is not an error; only a file that exists must be readable and valid.
    if (!QFileInfo::exists(path)) {
        return options;
    }
    TextLineList file;
    file.loadFromFileUtf8(path);
    for (int i = 0; i < file.count(); ++i) {
        // Trimming first lets indented comments and blank lines be skipped.
        const QString line = file.line(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) ||
            line.startsWith(QLatin1Char(';'))) {
            continue;
        }
        // The first '=' splits the line, so a value may itself contain '='.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0) {
            // The counter starts at 0, so i + 1 gives the line number as an editor shows it.
            refuseLine(path, i + 1, QStringLiteral("Erwartet wird „Name = Wert“."));
        }
        const QString name = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (name.compare(CheckRedirectName, Qt::CaseInsensitive) == 0) {
            options.checkRedirect = yesOrNo(path, i + 1, CheckRedirectName, value);
        } else {
            // Unknown names are refused rather than ignored, so a misspelt setting does not
            // silently keep its default.
            refuseLine(path, i + 1,
                       QStringLiteral("Die Einstellung „%1“ gibt es nicht; bekannt ist nur „%2“.")
                           .arg(name, CheckRedirectName));
        }
    }
    return options;
}

} // namespace kurz
