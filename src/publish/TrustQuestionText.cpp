/*
 * Builds the German body of the trust dialog from a TrustQuestion as a list of lines joined with
 * newlines, with empty entries as blank lines. Sftp questions show the key type; every other kind
 * is treated as a certificate, with subject, issuer and validity.
 */
#include "TrustQuestionText.h"

#include <QLocale>

namespace kurz {

namespace {

// Always shown in UTC with that label, so the text does not depend on the local time zone; an
// invalid time, such as an unreadable certificate date, reads "unbekannt".
QString dateText(const QDateTime& time) {
    return time.isValid() ? time.toUTC().toString(QStringLiteral("dd.MM.yyyy HH:mm 'UTC'"))
                          : QStringLiteral("unbekannt");
}

} // namespace

// The changed warning and a blank line go first; the closing advice about the buttons is always
// last.
QString TrustQuestionText(const TrustQuestion& q) {
    QStringList lines;
    if (q.changed)
        lines << QStringLiteral("Achtung: Das Zertifikat dieses Servers hat sich geändert, seit "
                                "Sie ihm vertraut haben! Vertrauen Sie ihm nur, wenn Ihr Anbieter "
                                "den Wechsel angekündigt hat.")
              << QString();
    // The fingerprint comes right after kurz's own first line, before anything the server
    // wrote (subject, issuer), so that no text of the server can stand in for it.
    if (q.kind == ConnectionKind::Sftp) {
        lines << QStringLiteral("Der Server %1 weist sich mit einem Schlüssel aus, den kurz noch "
                                "nicht kennt.")
                     .arg(q.trustKey)
              << QStringLiteral("Fingerabdruck: %1").arg(q.fingerprint) << QString() << q.reason
              << QStringLiteral("Schlüsseltyp: %1").arg(q.keyType);
    } else {
        // Every kind other than Sftp gets the certificate form.
        lines
            << QStringLiteral("Das Zertifikat des Servers %1 ist nicht bestätigt.").arg(q.trustKey)
            << QStringLiteral("Fingerabdruck (SHA-256): %1").arg(q.fingerprint) << QString()
            << q.reason << QStringLiteral("Ausgestellt für: %1").arg(q.subject)
            << QStringLiteral("Ausgestellt von: %1").arg(q.issuer)
            << QStringLiteral("Gültig von %1 bis %2")
                   .arg(dateText(q.validFrom), dateText(q.validUntil));
    }
    lines << QString()
          << QStringLiteral("Vergleichen Sie den Fingerabdruck mit dem, den Ihr Anbieter nennt. "
                            "„Vertrauen“ merkt sich den Server; kurz fragt dann nicht mehr. "
                            "„Abbrechen“ sendet nichts.");
    // Each empty QString in the list becomes a blank line.
    return lines.join(QLatin1Char('\n'));
}

} // namespace kurz
