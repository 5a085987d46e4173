#include "HandlerGuard.h"

#include "Dialogs.h"
#include "ErrorReport.h"
#include "KurzError.h"

#include <new>

namespace kurz {

QString FailureMessage(std::exception_ptr failure) {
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

void runGuarded(Dialogs& dialogs, const QString& title, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const SilentAbort&) {
        // Refusal already shown.
    } catch (...) {
        const QString text = WithFullStop(FailureMessage(std::current_exception()));
        try {
            dialogs.showErrorReport(title, text);
        } catch (...) {
            // Nothing more can be shown; the window goes on.
        }
    }
}

} // namespace kurz
