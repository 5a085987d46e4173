#pragma once

#include "Clock.h"
#include "QtClipboard.h"
#include "QtDialogs.h"
#include "QtShell.h"
#include "Tkurz.h"

#include <memory>

namespace kurz {

// The window with the real desktop adapters, the given keyring and web space, as the program
// shows it. Its boxes appear over the window.
class DesktopWindow {
  public:
    DesktopWindow(const QString& programFile, PasswordStore& passwords, WebSpaceServices webSpace);
    Tkurz& window() { return *m_window; }

  private:
    QtDialogs m_dialogs;
    QtClipboard m_clipboard;
    QtShell m_shell;
    SystemClock m_clock;
    std::unique_ptr<Tkurz> m_window;
};

} // namespace kurz
