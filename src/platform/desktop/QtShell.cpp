#include "QtShell.h"

#include <QDesktopServices>
#include <QUrl>

namespace kurz {

void QtShell::openAddress(const QString& address) {
    // The result is not looked at: the program shows nothing of its own, whatever happens.
    QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

} // namespace kurz
