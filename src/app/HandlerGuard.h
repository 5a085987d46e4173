#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace kurz {

class Dialogs;

// Runs one event handler so that no exception reaches Qt's event loop. A silent stop ends the
// handler quietly; every other failure's text (FailureMessage) goes to report, which must not
// throw. The front end then goes on.
void runGuarded(const std::function<void()>& handler,
                const std::function<void(const QString& text)>& report);

// The window's handlers: a failure is shown as the default error report (caption: title; text:
// the failure's message with the full-stop rule).
void runGuarded(Dialogs& dialogs, const QString& title, const std::function<void()>& handler);

// A dialog's handlers (the link list, the QR code): a failure is shown as an error box
// ("Fehler") with the failure's message as it is.
void runGuarded(Dialogs& dialogs, const std::function<void()>& handler);

// The text of a failure as the user sees it (without the full-stop rule).
QString FailureMessage(std::exception_ptr failure);

} // namespace kurz
