#pragma once

#include <QString>
#include <functional>

namespace kurz {

class Dialogs;

// Runs one event handler so that no exception reaches Qt's event loop. A silent stop ends the
// handler quietly; every other failure is shown as the default error report (caption: title;
// text: the failure's message with the full-stop rule). The window then goes on.
void runGuarded(Dialogs& dialogs, const QString& title, const std::function<void()>& handler);

// The text of a failure as the user sees it (without the full-stop rule).
QString FailureMessage(std::exception_ptr failure);

} // namespace kurz
