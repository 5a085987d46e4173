#pragma once

#include "IconTitleFont.h"
#include "PasswordStore.h"
#include "Remote.h"
#include "RemoteTable.h"
#include "WebProbe.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace kurz {

class Clipboard;
class Clock;
class Dialogs;
class Shell;

// Everything the window reaches outside itself. The program hands in the real desktop adapters
// and the Remotes of the publishing module (ProgramServices); tests hand in recorders and fakes.
struct TkurzServices {
    Dialogs& dialogs;
    Clipboard& clipboard;
    Shell& shell;
    Clock& clock;
    // Makes the Remote of one publish for the settings taken at "Verkürzen". Called on the
    // publish's worker thread; the hooks report back to the window.
    std::function<std::unique_ptr<Remote>(const Login&, RemoteHooks)> makeRemote;
    // Requests a web address without following redirects (the settings check); called on a
    // worker thread, hooks.cancelled stops it.
    std::function<WebAnswer(const QString& address, const RemoteHooks& hooks)> requestWeb;
    // The lock and retries of a change of the remote table; the window names the table itself
    // (RemoteFileName).
    TableChangeOptions tableChange;
    // The program file: kurz.ini is kept in its folder when it may be (SettingsFilePath), its
    // name gives the error report's caption.
    QString programFile;
    // The tick of the cool-down timer.
    std::chrono::milliseconds tickInterval{1000};
    // Takes over the desktop's icon-title font at creation.
    std::function<void(QFont&)> applyIconTitleFont = ApplyIconTitleFont;
    // The desktop's keyring for the FTP password; by default none.
    PasswordStore& passwords = NoKeyring();
};

} // namespace kurz
