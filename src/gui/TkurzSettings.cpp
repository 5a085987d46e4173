// The window's start, its configuration card with the settings check, and its two web page
// labels.
#include "Tkurz.h"

#include "Clipboard.h"
#include "KeyringSettings.h"
#include "KurzError.h"
#include "LabeledEdit.h"
#include "PageAddresses.h"
#include "PublishRun.h"
#include "SettingsFile.h"
#include "SettingsPlace.h"
#include "SetupCheck.h"
#include "Shell.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPushButton>

namespace kurz {

void Tkurz::FormCreate() {
    m_remoteFileName = QStringLiteral("config.php");
    Clip = &m_services.clipboard;
    showCard(Card1);
    if (m_services.applyIconTitleFont) {
        takeOverFont(startFont());
    }
}

void Tkurz::btKonfigClick() {
    showCard(Card2);
    m_configEditLines.emplace();
    m_iniPath = settingsPath();
    const bool keyring = m_services.passwords.available();
    cbSchluesselbund->setEnabled(keyring);
    cbSchluesselbund->setChecked(keyring);
    cbSchluesselbund->setToolTip(
        keyring ? QString()
                : QStringLiteral("Kein Schlüsselbund erreichbar: das Passwort steht verwürfelt "
                                 "in kurz.ini."));
    if (!QFileInfo::exists(m_iniPath)) {
        // First start: the empty file marks where the settings will be kept.
        MakeFolderFor(m_iniPath);
        SaveEmptySettings(m_iniPath);
        return;
    }
    try {
        *m_configEditLines = LoadSettings(m_iniPath);
    } catch (const OpenError& failure) {
        refuseUnreadableSettings(failure.message());
    } catch (const DecodingError&) {
        refuseUnreadableSettings(invalidSettingsText());
    }
    if (m_configEditLines->isEmpty()) {
        // The empty file: the fields keep their texts.
        return;
    }
    try {
        // One after the other: a missing line leaves the fields after it as they were.
        edBenutzer->setText(m_configEditLines->line(0));
        edPasswort->setText(PasswordOf(*m_configEditLines, m_services.passwords));
        edHost->setText(m_configEditLines->line(2));
        edBasis->setText(m_configEditLines->line(3));
    } catch (const IndexError&) {
        refuseUnreadableSettings(invalidSettingsText());
    } catch (const KeyringError& failure) {
        refuse(MessageType::Warning, failure.message());
    }
}

QString Tkurz::invalidSettingsText() const {
    return QStringLiteral("Die Datei „%1“ enthält keine gültigen Einstellungen.").arg(m_iniPath);
}

void Tkurz::refuseUnreadableSettings(const QString& reason) {
    // Nothing is written: the file stays as it is until the user saves.
    refuse(MessageType::Warning,
           reason + QStringLiteral("\rSie bleibt unverändert, bis die Einstellungen gespeichert "
                                   "werden."));
}

void Tkurz::btsavekonfigClick() {
    // A base address that breaks every short link is saved only when the user says so.
    if (const std::optional<QString> warning = BaseAddressEndWarning(edBasis->text());
        warning && !m_services.dialogs.askQuestion(
                       windowTitle(), *warning + QStringLiteral("\r\rTrotzdem speichern?"),
                       QStringLiteral("Trotzdem &speichern"), QStringLiteral("&Abbrechen"))) {
        return;
    }
    try {
        SaveSettingsWithKeyring(m_iniPath, edBenutzer->text(), edPasswort->text(), edHost->text(),
                                edBasis->text(), m_services.passwords,
                                cbSchluesselbund->isChecked());
    } catch (const InvalidSettingError& refused) {
        refuse(MessageType::Warning, refused.message() + QLatin1Char('\r') + AbortedLine);
    } catch (const KeyringError& refused) {
        refuse(MessageType::Warning, refused.message() + QLatin1Char('\r') + AbortedLine);
    }
}

void Tkurz::btPruefenClick() {
    // The values in the fields, saved or not: the check is for trying settings out.
    const Settings fields{edBenutzer->text(), edPasswort->text(), edHost->text(), edBasis->text()};
    // Written by the worker, read after the run has joined it.
    auto checked = std::make_shared<std::vector<CheckedStep>>();
    PublishRun run(
        SetupCheckJob(m_services.webSpace, fields, m_remoteFileName, checked),
        PublishReports{
            .step = {},
            .note = {},
            .progress = {},
            .askTrust = [this](const TrustQuestion& question) { return askTrust(question); },
            .tableUp = {},
        });
    const std::exception_ptr failure = waitDisabled(run, &Tkurz::setCheckingSettings);
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const PublishCancelled&) {
            // Stopped by Esc or by closing the window: nothing to report.
            throw SilentAbort{};
        }
    }
    m_services.dialogs.showMessage(SetupCheckMessageType(*checked), SetupCheckReport(*checked),
                                   MessageButton::Ok);
}

void Tkurz::setCheckingSettings(PublishRun* run) {
    m_check = run;
    const bool idle = run == nullptr;
    Card2->setEnabled(idle);
    btPruefen->setText(idle ? QStringLiteral("Prüfen") : QStringLiteral("Prüfe …"));
    if (idle) {
        Card2->unsetCursor();
    } else {
        Card2->setCursor(Qt::BusyCursor);
    }
}

void Tkurz::btKurzClick() {
    showCard(Card1);
    m_configEditLines.reset();
}

void Tkurz::Card2Click() {}

void Tkurz::Label1Click() {
    m_services.shell.openAddress(LicencePageAddress(m_services.programFile));
}

void Tkurz::Label2Click() {
    m_services.shell.openAddress(HomePageAddress(m_services.programFile));
}

} // namespace kurz
