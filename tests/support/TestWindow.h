#pragma once

#include "FixedClock.h"
#include "LabeledEdit.h"
#include "ProgramServices.h"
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

namespace kurz::test {

// How the window of a TestWindow is made.
struct TestWindowOptions {
    // The folder of the program file "kurz"; empty: the fixture's own temporary folder.
    QString programFolder;
    // Stands in for the desktop's icon-title font; by default the window keeps its own.
    std::function<void(QFont&)> applyIconTitleFont = [](QFont&) {};
    // The desktop's keyring; by default none.
    kurz::PasswordStore& passwords = kurz::NoKeyring();
    // The limits of the program's Remotes (tests shorten the time-outs).
    kurz::RemoteOptions remoteOptions{};
    // Stands in for the program's Remotes when set (a fake web space).
    std::function<std::unique_ptr<kurz::Remote>(const kurz::Login&, kurz::RemoteHooks)>
        makeRemote{};
    // The lock and retries of the remote table change.
    kurz::TableChangeOptions tableChange{};
    // Stands in for the program's request of a short link when set (a fake resolver).
    std::function<kurz::WebAnswer(const QString&, const kurz::RemoteHooks&)> requestWeb{};
    // Whether the window asks the resolver after a change. Off unless a test has a resolver:
    // saveSettings then writes "Weiterleitung prüfen = nein" into kurz-options.ini, as a user
    // does whose web server the desktop cannot reach.
    bool checkRedirect = false;
};

// Options that only set the limits of the program's Remotes.
inline TestWindowOptions WithRemoteOptions(const kurz::RemoteOptions& remoteOptions) {
    TestWindowOptions options;
    options.remoteOptions = remoteOptions;
    return options;
}

// The window as the program wires it (ProgramServices), with recorders for the desktop and a
// fixed clock, in a temporary program folder; it publishes through the program's Remotes (real
// servers, pointed at through kurz.ini) or through options.makeRemote. The timer's tick is an
// hour, so the cool-down runs only when a test calls TimerTimer.
//
//   TestWindow w(WithRemoteOptions(shortTimeouts));
//   w.saveSettings(server.user(), server.password(), server.host(), base);
//   w.edit("edmachkurz")->setText(link);
//   w.click("btKuerzen");
class TestWindow {
  public:
    explicit TestWindow(const TestWindowOptions& options)
        : programFile((options.programFolder.isEmpty() ? folder.path() : options.programFolder) +
                      QStringLiteral("/kurz")),
          checkRedirect(options.checkRedirect),
          window(std::make_unique<kurz::Tkurz>(services(options))) {}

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
        if (!checkRedirect) {
            QFile options(folder.filePath(QStringLiteral("kurz-options.ini")));
            if (!options.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                options.write("Weiterleitung prüfen = nein\n") < 0) {
                qFatal("cannot write kurz-options.ini");
            }
        }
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
    bool checkRedirect;
    std::unique_ptr<kurz::Tkurz> window;

  private:
    kurz::TkurzServices services(const TestWindowOptions& options) {
        kurz::TkurzServices made =
            kurz::ProgramServices({dialogs, clipboard, shell, clock, options.passwords},
                                  programFile, options.remoteOptions);
        if (options.makeRemote) {
            made.webSpace.makeRemote = options.makeRemote;
        }
        if (options.requestWeb) {
            made.webSpace.requestWeb = options.requestWeb;
        }
        made.webSpace.tableChange = options.tableChange;
        made.tickInterval = std::chrono::hours(1);
        made.applyIconTitleFont = options.applyIconTitleFont;
        return made;
    }
};

} // namespace kurz::test
