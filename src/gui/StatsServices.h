#pragma once

#include "PublishRun.h"
#include "Remote.h"
#include "StatsFetch.h"
#include "StatsStore.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace kurz {

struct WebSpaceServices;

// What the window does with the click statistics. The program takes them from kurz-statsview.so
// at first use (StatsFromModule), so that its start links neither the store (Qt SQL, SQLite) nor
// the view (Qt Charts); tests and the screenshots link the store (LinkedStats).
struct StatsServices {
    // The totals of every code in the store at storePath; none when there is no store yet
    // (StoredTotals). Throws KurzError.
    std::function<std::vector<CodeTotals>(const QString& storePath)> readTotals;
    // "Statistik aktualisieren" as a job for a PublishRun (StatsRefreshJob).
    std::function<PublishRun::Job(const WebSpaceServices& services, const QString& iniPath,
                                  const Login& login, std::shared_ptr<StatsFetchResult> result)>
        refreshJob;
    // Opens the statistics view, modal to parent, and returns when it is closed (ShowStatsView).
    std::function<void(QWidget* parent, const QString& storePath,
                       const std::optional<QString>& code)>
        showView;
};

// The store and the refresh linked in, the view from the module (ShowStatsView).
StatsServices LinkedStats();

} // namespace kurz
