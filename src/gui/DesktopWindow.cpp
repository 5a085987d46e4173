#include "DesktopWindow.h"

#include "ProgramServices.h"

namespace kurz {

DesktopWindow::DesktopWindow(const QString& programFile, PasswordStore& passwords,
                             const RemoteOptions& options)
    : m_window(std::make_unique<Tkurz>(ProgramServices(
          {m_dialogs, m_clipboard, m_shell, m_clock, passwords}, programFile, options))) {
    m_dialogs.setParentWidget(m_window.get());
}

} // namespace kurz
