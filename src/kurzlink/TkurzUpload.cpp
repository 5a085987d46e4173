// "Hochladen": the new entry into the remote link table, the short link into the clipboard.
#include "Tkurz.h"

#include "Clipboard.h"
#include "FtpSession.h"
#include "HandlerGuard.h"
#include "KurzError.h"
#include "LabeledEdit.h"
#include "TableEntry.h"

#include <QLabel>

namespace kurz {

void Tkurz::btuploadClick() {
    if (!edkurz->isEnabled()) {
        refuse(MessageType::Error, QStringLiteral("Bitte erst \"Verkürzen\"\r"
                                                  "dann gibt es auch was zum hochladen.\r") +
                                       AbortedLine);
    }
    const QString code = edkurz->text();
    const QString link = edmachkurz->text();
    checkEntryBeforeUpload(code, link);
    edkurz->setEnabled(false);

    TextLineList remoteLines;
    downloadRemoteTable(remoteLines);
    refuseTakenCode(remoteLines, code);
    Clip->setText(m_baseAddress + code);
    InsertEntry(remoteLines, BuildTableLine(code, link));
    uploadRemoteTable(remoteLines);
}

void Tkurz::checkEntryBeforeUpload(const QString& code, const QString& link) {
    // A code or link that would break the PHP table is refused before anything is sent; the code
    // field stays open for a corrected code.
    try {
        CheckEntry(code, link);
    } catch (const InvalidEntryError& refused) {
        refuse(MessageType::Error, refused.message() + QLatin1Char('\r') + AbortedLine);
    }
}

void Tkurz::downloadRemoteTable(TextLineList& remoteLines) {
    FtpSession session(m_services.ftp);
    QByteArray bytes;
    try {
        bytes = session.client().Get(m_remoteFileName);
        remoteLines.loadFromBytes(bytes);
    } catch (...) {
        const QString message = FailureMessage(std::current_exception());
        m_services.dialogs.showMessage(
            MessageType::Error,
            QStringLiteral("Beim Lesen der aktuellen Daten ist ein Fehler aufgetreten:\r\r") +
                message +
                QStringLiteral("\rAktion abgebrochen.\rIst eine Firewall-Ausnahme eingetragen?"
                               "\rSind die Anmeldedaten für FTP vollständig/korrekt?"),
            MessageButton::Abort);
        session.close();
        throw SilentAbort{};
    }
    session.close();
    // A table the resolver cannot read, or in which the entry would not take effect, gets no
    // upload.
    try {
        CheckTable(bytes, remoteLines);
    } catch (const UnreadableTableError& unreadable) {
        refuse(MessageType::Error, unreadable.message() + QLatin1Char('\r') + AbortedLine);
    }
}

void Tkurz::refuseTakenCode(const TextLineList& remoteLines, const QString& code) {
    // PHP keeps the last assignment, so a second entry for a code that the table already has would
    // silently redirect the short link published earlier.
    if (FindEntry(remoteLines, code)) {
        edkurz->setEnabled(true);
        refuse(MessageType::Error, QStringLiteral("Der Kurzlink „") + code +
                                       QStringLiteral("“ ist bereits vergeben.\r") + AbortedLine);
    }
}

void Tkurz::uploadRemoteTable(const TextLineList& remoteLines) {
    FtpSession session(m_services.ftp);
    try {
        session.client().Put(remoteLines.saveToBytes(), m_remoteFileName);
        lbresult->setText(UploadedStatus);
        offerQrCode(edkurz->text());
    } catch (...) {
        m_services.dialogs.showMessage(
            MessageType::Error, QStringLiteral("Hochladen ist gescheitert!"), MessageButton::Abort);
    }
    session.close();
}

} // namespace kurz
