/*
 * Prepares text for standard error: TerminalLines normalizes line breaks, and TerminalField
 * percent-encodes, per UTF-8 byte, each code point that ShowsAsItself rejects.
 */
#include "TerminalText.h"

#include "ShownText.h"

#include <QList>

namespace kurz {

QString TerminalLines(const QString& message) {
    QString lines = message;
    // The pair goes first, so "\r\n" becomes one newline, not two.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!lines.endsWith(QLatin1Char('\n'))) {
        lines.append(QLatin1Char('\n'));
    }
    return lines;
}

QString TerminalField(const QString& text) {
    QString shown;
    const QList<uint> characters = text.toUcs4();
    for (const uint character : characters) {
        if (ShowsAsItself(character)) {
            shown.append(QString::fromUcs4(reinterpret_cast<const char32_t*>(&character), 1));
            continue;
        }
        // Example: a tab (U+0009) has the single byte 09 and becomes "%09"; toUpper makes hex
        // letters capital, as "%AE".
        const QByteArray bytes =
            QString::fromUcs4(reinterpret_cast<const char32_t*>(&character), 1).toUtf8();
        for (const char byte : bytes) {
            shown.append(
                QStringLiteral("%%1").arg(uint(uchar(byte)), 2, 16, QLatin1Char('0')).toUpper());
        }
    }
    return shown;
}

} // namespace kurz
