/*
 * Maps a command's failure to an exit status by rethrowing it and matching its type: cancellation
 * gives Interrupted, each listed refusal type falls through to Refused, and any other type gives
 * Refused or Failed by the refused flag.
 */
#include "ExitStatus.h"

#include "AppErrors.h"
#include "CliErrors.h"
#include "KurzError.h"
#include "RemoteErrors.h"
#include "ResolverCheck.h"
#include "TableEdit.h"
#include "TableHistory.h"

namespace kurz {

ExitStatus ExitStatusOf(std::exception_ptr failure, bool refused) {
    try {
        std::rethrow_exception(failure);
    } catch (const PublishCancelled&) {
        return Interrupted;
    } catch (const UsageError&) {
    } catch (const NoSettingsError&) {
    } catch (const SettingsMissingError&) {
    } catch (const InvalidSettingError&) {
    } catch (const InvalidEntryError&) {
    } catch (const TakenCodeError&) {
    } catch (const UnknownCodeError&) {
    } catch (const EntryChangedError&) {
    } catch (const UnreadableTableError&) {
    } catch (const TrustRefusedError&) {
    } catch (const HostKeyChangedError&) {
    } catch (const UnsafeFileError&) {
    } catch (const ResolverFaultError&) {
    } catch (const HistoryError&) {
        // A code the history does not know as deleted, or a history that cannot be kept.
    } catch (...) {
        // A failure of another type, such as a step's wrapped connect error, counts as refused
        // only when the caller noted a refusal on the way.
        return refused ? Refused : Failed;
    }
    // Reached only from the empty catch clauses above.
    return Refused;
}

} // namespace kurz
