#include "TerminalText.h"

#include <QList>

namespace kurz {

namespace {

bool showsAsItself(char32_t character) {
    switch (QChar::category(character)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    case QChar::Separator_Space:
        return character == U' ';
    default:
        return true;
    }
}

} // namespace

QString TerminalLines(const QString& message) {
    QString lines = message;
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
        if (showsAsItself(character)) {
            shown.append(QString::fromUcs4(reinterpret_cast<const char32_t*>(&character), 1));
            continue;
        }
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
