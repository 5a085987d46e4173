/*
 * Reaches the statistics in the kurz-statsview module through LoadModuleEntry, whose entry
 * function yields the module's StatsServices. ShowStatsView shows a missing module as an error box
 * and returns, while the readTotals and refreshJob wrappers capture programFile and let
 * ModuleUnavailable propagate to their callers.
 */
#include "StatsViewLoader.h"

#include "ModuleLoader.h"
#include "QtDialogs.h"
#include "StatsViewModule.h"

#include <QCoreApplication>

namespace kurz {

namespace {

// The module's statistics; loaded once, never unloaded. Throws ModuleUnavailable.
const StatsServices& ModuleStats(const QString& programFile) {
    const auto entry = LoadModuleEntry<StatsViewEntryFunction>(
        programFile, QString::fromLatin1(StatsViewModuleName), StatsViewEntry,
        QStringLiteral("die Statistik"));
    return *entry();
}

} // namespace

void ShowStatsView(QWidget* parent, const QString& storePath, const std::optional<QString>& code) {
    const StatsServices* stats = nullptr;
    try {
        // The module is located from the running executable's path, not from a programFile handed
        // in.
        stats = &ModuleStats(QCoreApplication::applicationFilePath());
    } catch (const ModuleUnavailable& failure) {
        QtDialogs dialogs;
        dialogs.setParentWidget(parent);
        dialogs.showMessage(MessageType::Error, failure.message(), MessageButton::Ok);
        return;
    }
    stats->showView(parent, storePath, code);
}

StatsServices StatsFromModule(const QString& programFile) {
    return {
        .readTotals =
            [programFile](const QString& storePath) {
                // The module is looked up again on each call, so a failed first load is retried
                // the next time.
                return ModuleStats(programFile).readTotals(storePath);
            },
        .refreshJob =
            [programFile](const WebSpaceServices& services, const QString& iniPath,
                          const Login& login, std::shared_ptr<StatsFetchResult> result) {
                return ModuleStats(programFile)
                    .refreshJob(services, iniPath, login, std::move(result));
            },
        .showView = ShowStatsView,
    };
}

} // namespace kurz
