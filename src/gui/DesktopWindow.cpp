#include "DesktopWindow.h"

#include "StatsViewLoader.h"

#include "ProgramServices.h"

namespace kurz {

// Builds the window from the member adapters, declared before m_window, so they exist first and
// are destroyed after it.
DesktopWindow::DesktopWindow(const QString& programFile, PasswordStore& passwords,
                             WebSpaceServices webSpace)
    : m_window(std::make_unique<Tkurz>(
          WindowServices({m_dialogs, m_clipboard, m_shell, m_clock, passwords}, programFile,
                         std::move(webSpace), StatsFromModule(programFile)))) {
    // Set once the window exists, so boxes appear over it.
    m_dialogs.setParentWidget(m_window.get());
}

} // namespace kurz
