// "Verkürzen": a short code from the local time, and the ten-second cool-down after it.
#include "Tkurz.h"

#include "AppErrors.h"
#include "Clock.h"
#include "KeyringSettings.h"
#include "LabeledEdit.h"
#include "SegmentedMeter.h"
#include "SettingsFile.h"
#include "ShortCode.h"

#include <QLabel>
#include <QTimer>

namespace kurz {

void Tkurz::btKuerzenClick() {
    if (edmachkurz->text().isEmpty()) {
        refuse(MessageType::Warning,
               QStringLiteral("Bitte einen Link zum Verkürzen angeben.\r") + AbortedLine);
    }
    if (m_coolDown.running()) {
        m_services.dialogs.beep();
        return;
    }
    m_iniPath = settingsPath();
    TextLineList lines;
    try {
        lines = LoadSettings(m_iniPath);
    } catch (...) {
        refuse(MessageType::Warning,
               QStringLiteral("Bitte eine Konfiguration anlegen!\r") + AbortedLine);
    }
    // Each line read when its turn comes: a missing one leaves the earlier settings set.
    ReadSettingsInto(m_settings, lines, m_services.passwords);

    m_coolDown.start();
    meter->setValue(m_coolDown.value());
    meter->show();
    if (!Timer->isActive()) {
        // A running timer keeps its rhythm.
        Timer->start();
    }
    const QDateTime reading = m_services.clock.now();
    const QString code = MakeShortCode(LocalTimeReading::fromDateTime(reading));
    edkurz->setText(code);
    edkurz->setLabelText(QStringLiteral("Kurzlink: ") + m_settings.baseAddress);
    edkurz->setEnabled(true);
    lbresult->setText(ShortenedStatus);
    lbQrCode->hide();
}

void Tkurz::TimerTimer() {
    m_coolDown.tick();
    meter->setValue(m_coolDown.value());
    if (m_coolDown.value() == 0) {
        Timer->stop();
        meter->hide();
    }
}

} // namespace kurz
