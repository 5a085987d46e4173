#include "FingerprintMatch.h"

#include <QByteArray>
#include <QRegularExpression>

namespace kurz {

namespace {

// The base64 of a SHA-256 as bytes; empty when text is not that.
QByteArray base64Digest(QString text) {
    while (text.endsWith(QLatin1Char('='))) {
        text.chop(1);
    }
    static const QRegularExpression Base64(QStringLiteral("^[A-Za-z0-9+/]{43}$"));
    if (!Base64.match(text).hasMatch()) {
        return {};
    }
    return QByteArray::fromBase64(text.toLatin1() + '=');
}

// The hex of a SHA-256 as bytes, colons allowed between pairs; empty when text is not that.
QByteArray hexDigest(QString text) {
    text.remove(QLatin1Char(':'));
    static const QRegularExpression Hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    if (!Hex.match(text).hasMatch()) {
        return {};
    }
    return QByteArray::fromHex(text.toLatin1());
}

} // namespace

bool FingerprintMatches(const TrustQuestion& question, const QString& given) {
    QString text = given.trimmed();
    if (text.startsWith(QLatin1String("SHA256:"), Qt::CaseInsensitive)) {
        text = text.mid(7);
    }
    QByteArray expected;
    QByteArray named;
    if (question.kind == ConnectionKind::Sftp) {
        QString shown = question.fingerprint;
        if (shown.startsWith(QLatin1String("SHA256:"))) {
            shown = shown.mid(7);
        }
        expected = base64Digest(shown);
        named = base64Digest(text);
    } else {
        expected = hexDigest(question.fingerprint);
        named = hexDigest(text);
        if (named.isEmpty()) {
            named = base64Digest(text);
        }
    }
    return !expected.isEmpty() && named == expected;
}

} // namespace kurz
