// The published links: the list of the remote table, and the QR code of a short link.
#include "Tkurz.h"

#include "ClickLabel.h"
#include "HostSetting.h"
#include "KeyringSettings.h"
#include "LinkListDialog.h"
#include "QrDialog.h"
#include "RemoteLinkTable.h"
#include "SettingsFile.h"
#include "UserFiles.h"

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
    const QString iniPath = settingsPath();
    std::optional<TextLineList> settings;
    try {
        settings = LoadSettings(iniPath);
    } catch (...) {
    }
    if (!settings || settings->count() < 4) {
        refuse(MessageType::Warning,
               QStringLiteral("Bitte eine Konfiguration anlegen!\r") + AbortedLine);
    }
    // The connection kind and trusted hosts as for a publish; a Host setting in no known form is
    // refused here, before anything is sent.
    const Login login{ParseHostSetting(settings->line(2)), settings->line(0),
                      PasswordOf(*settings, m_services.passwords)};
    RemoteOptions options;
    options.knownHostsFile = KnownHostsFileBeside(iniPath);
    options.userKnownHostsFile = OpenSshKnownHostsFile();
    const auto openTable = [login, options]() -> std::unique_ptr<LinkTable> {
        return std::make_unique<RemoteLinkTable>(
            [login, options](RemoteHooks hooks) { return MakeRemote(login, options, hooks); },
            TableChangeOptions{});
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
