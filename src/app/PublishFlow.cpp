/*
 * Builds the worker job that publishes one short link and maps a failed publish to what the window
 * shows. PublishJob runs a table change that adds the entry and reads its link back, then
 * optionally a resolver check whose fault lands in the shared PublishResult. DescribeFailedPublish
 * rethrows the failure and chooses, by its type and for RemoteTableError by its step, a cancel, a
 * message box or the default error report.
 */
#include "PublishFlow.h"

#include "AppErrors.h"
#include "ErrorReport.h"
#include "HandlerGuard.h"
#include "RemoteErrors.h"
#include "ResolverCheck.h"
#include "TableEdit.h"
#include "TableEntry.h"
#include "TableHistory.h"
#include "WebSpace.h"

namespace kurz {

PublishRun::Job PublishJob(const WebSpaceServices& services, const PublishRequest& request,
                           std::shared_ptr<PublishResult> result) {
    // Copied out of services, so the job holds its own functions after PublishJob returns.
    const auto makeRemote = services.makeRemote;
    const auto requestWeb = services.requestWeb;
    const TableChangeOptions options =
        ChangeOptionsFor(services, request.iniPath, request.login, request.tableName);
    // The link as the uploaded table holds it (the last try's), which the resolver sends.
    auto tableLink = std::make_shared<std::optional<QString>>();
    const PublishRun::Job change = PublishRun::tableChange(
        [makeRemote, login = request.login](RemoteHooks hooks) {
            return makeRemote(login, std::move(hooks));
        },
        [code = request.code, link = request.link, tableLink](const QByteArray& downloaded,
                                                              TextLineList& table) {
            AddEntry(downloaded, table, code, link);
            *tableLink = EntryLink(table, code);
        },
        options);
    return [change, requestWeb, request, tableLink,
            result = std::move(result)](RemoteHooks hooks, const TableChangeEvents& events) {
        // A failed change throws out of the job here, so the resolver is asked only once the table
        // is up.
        change(hooks, events);
        if (!request.checkRedirect) {
            return;
        }
        events.note(CheckingRedirectText);
        try {
            // requestWeb gets the run's hooks, so the check shares its cancel flag and trust
            // questions.
            result->resolverFault =
                ResolverFault(request.baseAddress, request.code, *tableLink,
                              [&](const QString& address) { return requestWeb(address, hooks); });
        } catch (const PublishCancelled&) {
            // The table is up: a stopped check leaves the publish a success.
        }
    };
}

namespace {

// An error box; Ok unless a failed step asks for Abort.
FailedPublish Box(const QString& text, MessageButton button = MessageButton::Ok) {
    return FailedPublish{.shown = FailedPublish::Shown::Message,
                         .type = MessageType::Error,
                         .text = text,
                         .button = button};
}

FailedPublish StepFailed(const RemoteTableError& failed) {
    // Connect gives the default error report, Download wraps the message in hints, Upload replaces
    // it with a fixed text, and any other step shows it as it is.
    switch (failed.step()) {
    case PublishStep::Connect:
        return FailedPublish{.shown = FailedPublish::Shown::ErrorReport,
                             .text = WithFullStop(failed.message())};
    case PublishStep::Download:
        return Box(
            QStringLiteral("Beim Lesen der aktuellen Daten ist ein Fehler aufgetreten:\r\r") +
                failed.message() +
                QStringLiteral("\rAktion abgebrochen.\rIst eine Firewall-Ausnahme "
                               "eingetragen?\rSind die Anmeldedaten für FTP "
                               "vollständig/korrekt?"),
            MessageButton::Abort);
    case PublishStep::Upload:
        return Box(QStringLiteral("Hochladen ist gescheitert!"), MessageButton::Abort);
    default:
        return Box(failed.message(), MessageButton::Abort);
    }
}

} // namespace

FailedPublish DescribeFailedPublish(std::exception_ptr failure) {
    try {
        // Rethrown so the clauses below can sort it by type; the first matching one decides.
        std::rethrow_exception(failure);
    } catch (const PublishCancelled&) {
        return FailedPublish{.shown = FailedPublish::Shown::Cancelled, .text = {}};
    } catch (const TakenCodeError& taken) {
        FailedPublish shown = Box(taken.message() + QLatin1Char('\r') + AbortedLine);
        shown.codeTaken = true;
        return shown;
    } catch (const UnreadableTableError& unreadable) {
        // A table the resolver cannot read, or in which the entry would not take effect.
        return Box(unreadable.message() + QLatin1Char('\r') + AbortedLine);
    } catch (const HistoryError& unkept) {
        // The table could not be kept in the local history first; nothing was uploaded.
        return Box(unkept.message() + QLatin1Char('\r') + AbortedLine);
    } catch (const TableChangedTooOftenError& busy) {
        // Another publisher kept changing the table; nothing was uploaded.
        return Box(busy.message() + QLatin1Char('\r') + AbortedLine);
    } catch (const RemoteTableError& failed) {
        return StepFailed(failed);
    } catch (...) {
        // Any other failure, e.g. bad_alloc, becomes the error report: "Zu wenig Arbeitsspeicher"
        // ends in "r", which is above ".", so it gets a full stop.
        return FailedPublish{.shown = FailedPublish::Shown::ErrorReport,
                             .text = WithFullStop(FailureMessage(std::current_exception()))};
    }
}

} // namespace kurz
