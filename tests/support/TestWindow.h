#pragma once

#include "FixedClock.h"
#include "LabeledEdit.h"
#include "RecordingClipboard.h"
#include "RecordingDialogs.h"
#include "RecordingShell.h"
#include "SettingsFile.h"
#include "Tkurz.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <utility>

namespace kurz::test {

// How the window of a TestWindow is made.
struct TestWindowOptions {
    // The folder of the program file "kurz"; empty: the fixture's own temporary folder.
    QString programFolder;
    // Stands in for the desktop's icon-title font; by default the window keeps its own.
    std::function<void(QFont&)> applyIconTitleFont = [](QFont&) {};
    // The desktop's keyring; by default none.
    kurz::PasswordStore& passwords = kurz::NoKeyring();
};

// The window with recorders for the desktop, a fixed clock and the FTP client Ftp (a fake, or the
// real one pointed at a test server through kurz.ini), in a temporary program folder. The
// timer's tick is an hour, so the cool-down runs only when a test calls TimerTimer.
//
//   TestWindow<kurz::CurlFtpClient> w({}, timeouts);   // the arguments after the options make ftp
//   w.saveSettings(server.user(), server.password(), server.host(), base);
//   w.edit("edmachkurz")->setText(link);
//   w.click("btKuerzen");
template <typename Ftp> class TestWindow {
  public:
    template <typename... FtpArguments>
    explicit TestWindow(const TestWindowOptions& options, FtpArguments&&... ftpArguments)
        : programFile((options.programFolder.isEmpty() ? folder.path() : options.programFolder) +
                      QStringLiteral("/kurz")),
          ftp(std::forward<FtpArguments>(ftpArguments)...),
          window(std::make_unique<kurz::Tkurz>(kurz::TkurzServices{
              .dialogs = dialogs,
              .clipboard = clipboard,
              .shell = shell,
              .clock = clock,
              .ftp = ftp,
              .programFile = programFile,
              .tickInterval = std::chrono::hours(1),
              .applyIconTitleFont = options.applyIconTitleFont,
              .passwords = options.passwords,
          })) {}

    // The window's child of that object name; a missing one ends the test program.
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
    // The status line under the buttons.
    QString status() const { return child<QLabel>("lbresult")->text(); }

    // kurz.ini in the temporary folder: written scrambled, read back as bytes ("<absent>" if none).
    QString iniPath() const { return folder.filePath(QStringLiteral("kurz.ini")); }
    void saveSettings(const QString& login, const QString& password, const QString& host,
                      const QString& base) const {
        kurz::SaveSettings(iniPath(), login, password, host, base);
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
    Ftp ftp;
    std::unique_ptr<kurz::Tkurz> window;
};

} // namespace kurz::test
