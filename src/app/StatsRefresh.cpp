/*
 * Builds the statistics refresh as a PublishRun job. On the worker, it connects a Remote, opens
 * the store beside the kurz.ini, and runs StatsFetch over the Remote with the run's cancel flag,
 * writing what was read into the shared result.
 */
#include "StatsRefresh.h"

#include "RemoteErrors.h"
#include "RemoteStatsSource.h"
#include "StatsErrors.h"
#include "StatsStore.h"
#include "WebSpace.h"

namespace kurz {

PublishRun::Job StatsRefreshJob(const WebSpaceServices& services, const QString& iniPath,
                                const Login& login, std::shared_ptr<StatsFetchResult> result) {
    // The store path is worked out once, when the job is built.
    return [makeRemote = services.makeRemote, path = StatsFileOf(iniPath, login), login,
            result = std::move(result)](RemoteHooks hooks, const TableChangeEvents&) {
        // The flag is copied before hooks is moved into makeRemote, since the moved-from hooks
        // cannot be relied on afterwards.
        const std::shared_ptr<std::atomic<bool>> cancelled = hooks.cancelled;
        std::unique_ptr<Remote> remote = makeRemote(login, std::move(hooks));
        RemoteConnection connection(*remote);
        remote->connect();
        // The store is opened only after connect succeeds, so a failed login never touches it.
        StatsStore store(path);
        RemoteStatsSource<Remote> source(*remote);
        StatsFetchOptions options;
        options.cancelled = cancelled;
        try {
            *result = StatsFetch(store, source, std::move(options)).run();
        } catch (const StatsCancelled&) {
            throw PublishCancelled{};
        }
    };
}

} // namespace kurz
