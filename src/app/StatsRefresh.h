#pragma once

#include "PublishRun.h"
#include "Remote.h"
#include "StatsFetch.h"

#include <QString>
#include <memory>

namespace kurz {

struct WebSpaceServices;

// The statistics database of the web space reached with login, beside the kurz.ini at iniPath:
// one per host name and table folder (StatsFileBeside), the one rule for the window and the
// command line.
QString StatsFileOf(const QString& iniPath, const Login& login);

// "Statistik aktualisieren" as a job for a PublishRun: on the worker it connects with
// services.makeRemote, opens the store of StatsFileOf (one SQLite connection, made and closed on
// the worker), and adds what is new in the month logs (StatsFetch over RemoteStatsSource) with
// the run's cancel flag; the Remote's hooks report the transfers' progress. A cancel throws
// PublishCancelled and leaves the store as it was. What the fetch read goes into result, read
// once the run is over.
PublishRun::Job StatsRefreshJob(const WebSpaceServices& services, const QString& iniPath,
                                const Login& login, std::shared_ptr<StatsFetchResult> result);

} // namespace kurz
