#pragma once

#include "IconTitleFont.h"
#include "PasswordStore.h"
#include "StatsServices.h"
#include "WebSpace.h"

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
    // The Remotes and the web request of every job against the web space.
    WebSpaceServices webSpace;
    // The program file: kurz.ini is kept in its folder when it may be (SettingsFilePath), its
    // name gives the error report's caption.
    QString programFile;
    // The tick of the cool-down timer.
    std::chrono::milliseconds tickInterval{1000};
    // Takes over the desktop's icon-title font at creation.
    std::function<void(QFont&)> applyIconTitleFont = ApplyIconTitleFont;
    // The desktop's keyring for the FTP password; by default none.
    PasswordStore& passwords = NoKeyring();
    // The click statistics of the link list.
    StatsServices stats = {};
};

} // namespace kurz
