#pragma once

#include "IconTitleFont.h"

#include <QString>
#include <chrono>
#include <functional>

namespace kurz {

class Clipboard;
class Clock;
class Dialogs;
class FtpClient;
class Shell;

// Everything the window reaches outside itself. The program hands in the real desktop adapters
// and the FTP client; tests hand in recorders and fakes.
struct TkurzServices {
    Dialogs& dialogs;
    Clipboard& clipboard;
    Shell& shell;
    Clock& clock;
    FtpClient& ftp;
    // The program file: its folder holds kurz.ini, its name gives the error report's caption.
    QString programFile;
    // The tick of the cool-down timer.
    std::chrono::milliseconds tickInterval{1000};
    // Takes over the desktop's icon-title font at creation.
    std::function<void(QFont&)> applyIconTitleFont = ApplyIconTitleFont;
};

} // namespace kurz
