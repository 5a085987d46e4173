// The published links: the list of the remote table, and the QR code of a short link.
#include "Tkurz.h"

#include "ClickLabel.h"
#include "CurlFtpClient.h"
#include "FtpLinkTable.h"
#include "LinkListDialog.h"
#include "QrDialog.h"
#include "SettingsFile.h"

namespace kurz {

void Tkurz::offerQrCode(const QString& code) {
    m_qrCode = code;
    lbQrCode->setToolTip(QStringLiteral("QR-Code für ") + m_baseAddress + code);
    lbQrCode->show();
}

void Tkurz::lbQrCodeClick() {
    // The dialog is not modal: the window goes on while it is open.
    auto* dialog = new QrDialog(m_baseAddress + m_qrCode, m_qrCode, m_services.dialogs,
                                m_services.clipboard, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void Tkurz::LinksClick() {
    // The settings as they are now in kurz.ini, like "Verkürzen" reads them.
    std::optional<TextLineList> settings;
    try {
        settings = LoadSettings(programFolderIniPath());
    } catch (...) {
    }
    if (!settings || settings->count() < 4) {
        refuse(MessageType::Warning,
               QStringLiteral("Bitte eine Konfiguration anlegen!\r") + AbortedLine);
    }
    const QString username = settings->line(0);
    const QString password = settings->line(1);
    const QString host = settings->line(2);
    const auto openTable = [username, password, host]() -> std::unique_ptr<LinkTable> {
        auto ftp = std::make_unique<CurlFtpClient>();
        ftp->setUsername(username);
        ftp->setPassword(password);
        ftp->setHost(host);
        return std::make_unique<FtpLinkTable>(std::move(ftp));
    };
    // One list at a time, always with the settings of the last click.
    if (m_linkList) {
        m_linkList->close();
    }
    auto* dialog = new LinkListDialog(
        {m_services.dialogs, m_services.clipboard, settings->line(3), openTable}, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    m_linkList = dialog;
}

} // namespace kurz
