#pragma once

#include "FakeFtpClient.h"
#include "FixedClock.h"
#include "LabeledEdit.h"
#include "RecordingClipboard.h"
#include "RecordingDialogs.h"
#include "RecordingShell.h"
#include "SettingsFile.h"
#include "Tkurz.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The window with recorders instead of the desktop and a fake FTP server, in a temporary
// program folder. The timer ticks only when a test calls TimerTimer (its interval is an hour),
// and the desktop's font is a fixed one so that label sizes do not depend on the machine.
class WindowFixture {
  public:
    explicit WindowFixture(const QString& programFolder = {},
                           const QFont& desktopFont = fixtureFont()) {
        const QString folderPath = programFolder.isEmpty() ? folder.path() : programFolder;
        programFile = folderPath + QStringLiteral("/kurz");
        window = std::make_unique<kurz::Tkurz>(kurz::TkurzServices{
            .dialogs = dialogs,
            .clipboard = clipboard,
            .shell = shell,
            .clock = clock,
            .ftp = ftp,
            .programFile = programFile,
            .tickInterval = std::chrono::hours(1),
            .applyIconTitleFont = [desktopFont](QFont& font) { font = desktopFont; },
        });
    }

    static QFont fixtureFont() {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        return font;
    }

    template <typename T> T* child(const char* name) const {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        if (!found) {
            qFatal("no child %s", name);
        }
        return found;
    }
    kurz::LabeledEdit* edit(const char* name) const { return child<kurz::LabeledEdit>(name); }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    void click(const char* name) const { button(name)->click(); }

    QString iniPath() const { return folder.filePath(QStringLiteral("kurz.ini")); }
    void saveSettings(const QString& login, const QString& password, const QString& host,
                      const QString& base) const {
        kurz::SaveSettings(iniPath(), login, password, host, base);
    }
    void writeIni(const QByteArray& bytes) const {
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray iniBytes() const {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
    }

    QTemporaryDir folder;
    QString programFile;
    RecordingDialogs dialogs;
    RecordingClipboard clipboard;
    RecordingShell shell;
    FixedClock clock;
    FakeFtpClient ftp;
    std::unique_ptr<kurz::Tkurz> window;
};
