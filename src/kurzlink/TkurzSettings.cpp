// The window's start, its configuration card, its two web page labels and its end.
#include "Tkurz.h"

#include "Clipboard.h"
#include "KurzError.h"
#include "LabeledEdit.h"
#include "SettingsFile.h"
#include "Shell.h"

#include <QCoreApplication>

namespace kurz {

void Tkurz::FormCreate() {
    m_remoteFileName = QStringLiteral("config.php");
    Clip = &m_services.clipboard;
    showCard(Card1);
    if (m_services.applyIconTitleFont) {
        QFont windowFont = font();
        m_services.applyIconTitleFont(windowFont);
        takeOverFont(windowFont);
    }
}

void Tkurz::btKonfigClick() {
    showCard(Card2);
    m_configEditLines.emplace();
    m_iniPath = programFolderIniPath();
    bool failed = false;
    try {
        *m_configEditLines = LoadSettings(m_iniPath);
        if (!m_configEditLines->isEmpty()) {
            // One after the other: a missing line leaves the fields after it as they were.
            edBenutzer->setText(m_configEditLines->line(0));
            edPasswort->setText(m_configEditLines->line(1));
            edHost->setText(m_configEditLines->line(2));
            edBasis->setText(m_configEditLines->line(3));
        }
    } catch (...) {
        failed = true;
    }
    if (failed) {
        // Whatever went wrong, the file is replaced silently by the empty file. A failure of
        // this write is not caught.
        m_configEditLines->clear();
        SaveEmptySettings(m_iniPath);
    }
}

void Tkurz::btsavekonfigClick() {
    try {
        SaveSettings(m_iniPath, edBenutzer->text(), edPasswort->text(), edHost->text(),
                     edBasis->text());
    } catch (const InvalidSettingError& refused) {
        refuse(MessageType::Warning, refused.message() + QLatin1Char('\r') + AbortedLine);
    }
}

void Tkurz::btKurzClick() {
    showCard(Card1);
    m_configEditLines.reset();
}

void Tkurz::Card2Click() {}

void Tkurz::Label1Click() {
    m_services.shell.openAddress(LicencePageAddress);
}

void Tkurz::Label2Click() {
    m_services.shell.openAddress(HomePageAddress);
}

void Tkurz::btExitClick() {
    // Takes effect once this handler has returned to the event loop.
    QCoreApplication::quit();
}

} // namespace kurz
