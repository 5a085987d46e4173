// The published links: the list of the remote table, and the QR code of a short link.
#include "Tkurz.h"

#include "AppErrors.h"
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
#include "StatsRefresh.h"
#include "WebSpace.h"

namespace kurz {

void Tkurz::offerQrCode(const QString& code) {
    m_qrCode = code;
    lbQrCode->setToolTip(
        lbQrCode->tipWithShortcut(QStringLiteral("QR-Code für ") + m_settings.baseAddress + code));
    lbQrCode->show();
}

void Tkurz::lbQrCodeClick() {
    // The dialog is not modal: the window goes on while it is open.
    auto* dialog = new QrDialog(m_settings.baseAddress + m_qrCode, m_qrCode, m_services.dialogs,
                                m_services.clipboard, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void Tkurz::LinksClick() {
    // The settings as they are now in kurz.ini, like "Verkürzen" reads them.
    const QString iniPath = settingsPath();
    Settings settings;
    try {
        settings = LoadWebSpaceSettings(iniPath, m_services.passwords);
    } catch (const NoSettingsError& missing) {
        refuse(MessageType::Warning, missing.message() + QLatin1Char('\r') + AbortedLine);
    }
    // The program's Remotes, as for a publish; a Host setting in no known form is refused here,
    // before anything is sent. A certificate or host key to trust is asked on the window's thread
    // while the list's worker waits.
    const LinkTableSetup setup{.iniPath = iniPath,
                               .login = LoginOf(settings),
                               .tableName = m_remoteFileName,
                               .baseAddress = settings.baseAddress,
                               .checkRedirect = kurzOptions(iniPath).checkRedirect,
                               .optionsFile = OptionsFileBeside(iniPath)};
    const auto askOnWindow = [this](const TrustQuestion& question,
                                    std::shared_ptr<const std::atomic<bool>> cancelled) {
        return AskOnThreadOf(
            this, [this, question] { return askTrust(question); }, std::move(cancelled));
    };
    const auto openTable = RemoteLinkTableOpener(m_services.webSpace, setup, askOnWindow);
    // One list at a time, always with the settings of the last click.
    if (m_linkList) {
        m_linkList->close();
    }
    // The click statistics of this web space, fetched over the same Remotes.
    const auto refreshStats = [stats = m_services.stats, webSpace = m_services.webSpace, iniPath,
                               login = setup.login](std::shared_ptr<StatsFetchResult> result) {
        return stats.refreshJob(webSpace, iniPath, login, std::move(result));
    };
    auto* dialog = new LinkListDialog(
        {.dialogs = m_services.dialogs,
         .clipboard = m_services.clipboard,
         .baseAddress = settings.baseAddress,
         .openTable = openTable,
         .shell = &m_services.shell,
         .history = HistoryOf(iniPath, setup.login, setup.tableName),
         // Without statistics wired in (a window of tests), no click columns and buttons.
         .statsFile = m_services.stats.readTotals ? StatsFileOf(iniPath, setup.login) : QString(),
         .refreshStats = refreshStats,
         .readTotals = m_services.stats.readTotals,
         .askTrust = [this](const TrustQuestion& question) { return askTrust(question); },
         .showStats = m_services.stats.showView},
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    m_linkList = dialog;
}

} // namespace kurz
