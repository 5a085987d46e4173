/*
 * Keeps exceptions out of event handlers: runGuarded runs a handler and hands any failure but
 * SilentAbort, as text from FailureMessage, to a report; the Dialogs overloads make that report an
 * error report or an error box.
 */
#include "HandlerGuard.h"

#include "Dialogs.h"
#include "ErrorReport.h"
#include "KurzError.h"

#include <new>

namespace kurz {

QString FailureMessage(std::exception_ptr failure) {
    // Rethrows the stored failure so the catch clauses below can sort it by type.
    try {
        std::rethrow_exception(failure);
    } catch (const KurzError& error) {
        return error.message();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Zu wenig Arbeitsspeicher");
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler");
    }
}

void runGuarded(const std::function<void()>& handler,
                const std::function<void(const QString& text)>& report) {
    try {
        handler();
    } catch (const SilentAbort&) {
        // Refusal already shown.
    } catch (...) {
        const QString text = FailureMessage(std::current_exception());
        // A throw while reporting is swallowed too, so nothing reaches the event loop.
        try {
            report(text);
        } catch (...) {
            // Nothing more can be shown; the front end goes on.
        }
    }
}

void runGuarded(Dialogs& dialogs, const QString& title, const std::function<void()>& handler) {
    runGuarded(handler, [&dialogs, &title](const QString& text) {
        dialogs.showErrorReport(title, WithFullStop(text));
    });
}

void runGuarded(Dialogs& dialogs, const std::function<void()>& handler) {
    runGuarded(handler, [&dialogs](const QString& text) {
        dialogs.showMessage(MessageType::Error, text, MessageButton::Ok);
    });
}

} // namespace kurz
