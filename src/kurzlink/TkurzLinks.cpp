// The published links: the list of the remote table, and the QR code of a short link.
#include "Tkurz.h"

#include "AskOnThread.h"
#include "ClickLabel.h"
#include "HostSetting.h"
#include "KeyringSettings.h"
#include "LinkListDialog.h"
#include "OptionsFile.h"
#include "QrDialog.h"
#include "RemoteLinkTable.h"
#include "ResolverCheck.h"
#include "SettingsFile.h"

namespace kurz {

void Tkurz::offerQrCode(const QString& code) {
    m_qrCode = code;
    lbQrCode->setToolTip(
        lbQrCode->tipWithShortcut(QStringLiteral("QR-Code für ") + m_baseAddress + code));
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
    // The program's Remotes, as for a publish; a Host setting in no known form is refused here,
    // before anything is sent. A certificate or host key to trust is asked on the window's thread
    // while the list's worker waits.
    const Login login{ParseHostSetting(settings->line(2)), settings->line(0),
                      PasswordOf(*settings, m_services.passwords)};
    const bool checkRedirect = kurzOptions(iniPath).checkRedirect;
    const auto makeRemote = m_services.makeRemote;
    const auto askOnWindow = [this](const TrustQuestion& question,
                                    std::shared_ptr<const std::atomic<bool>> cancelled) {
        return AskOnThreadOf(
            this, [this, question] { return askTrust(question); }, std::move(cancelled));
    };
    // After a change, the resolver is asked for the short link, as after a publish.
    RemoteLinkTable::Verifier verify;
    if (checkRedirect) {
        verify = [base = settings->line(3), requestWeb = m_services.requestWeb,
                  optionsFile = OptionsFileBeside(iniPath)](const QString& code,
                                                            const std::optional<QString>& link,
                                                            const RemoteHooks& hooks) {
            if (const std::optional<QString> fault =
                    ResolverFault(base, code, link, [&](const QString& address) {
                        return requestWeb(address, hooks);
                    })) {
                throw ResolverFaultError(ResolverWarning(*fault, optionsFile));
            }
        };
    }
    const auto openTable = [login, makeRemote, options = tableChangeOptions(login), askOnWindow,
                            verify]() -> std::unique_ptr<LinkTable> {
        return std::make_unique<RemoteLinkTable>(
            [login, makeRemote](RemoteHooks hooks) { return makeRemote(login, std::move(hooks)); },
            options, askOnWindow, verify);
    };
    // One list at a time, always with the settings of the last click.
    if (m_linkList) {
        m_linkList->close();
    }
    auto* dialog = new LinkListDialog(
        {m_services.dialogs, m_services.clipboard, settings->line(3), openTable, &m_services.shell},
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    m_linkList = dialog;
}

} // namespace kurz
