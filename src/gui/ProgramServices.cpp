#include "ProgramServices.h"

#include "SettingsPlace.h"
#include "StatsRefresh.h"
#include "StatsViewLoader.h"

namespace kurz {

TkurzServices ProgramServices(const WindowAdapters& adapters, const QString& programFile,
                              const RemoteOptions& remoteOptions) {
    // Trusted certificates and host keys live beside the kurz.ini in use: in the program's
    // folder, or in the user's configuration folder where the program's folder is read-only.
    return WindowServices(adapters, programFile,
                          ProgramWebSpace(SettingsFilePath(programFile), remoteOptions),
                          LinkedStats());
}

StatsServices LinkedStats() {
    return {.readTotals = StoredTotals, .refreshJob = StatsRefreshJob, .showView = ShowStatsView};
}

} // namespace kurz
