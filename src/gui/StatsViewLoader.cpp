#include "StatsViewLoader.h"

#include "ModuleLoader.h"
#include "QtDialogs.h"
#include "StatsViewModule.h"

#include <QCoreApplication>

namespace kurz {

void ShowStatsView(QWidget* parent, const QString& storePath, const std::optional<QString>& code) {
    StatsViewEntryFunction show = nullptr;
    try {
        show = LoadModuleEntry<StatsViewEntryFunction>(
            QCoreApplication::applicationFilePath(), QString::fromLatin1(StatsViewModuleName),
            StatsViewEntry, QStringLiteral("die Statistik"));
    } catch (const ModuleUnavailable& failure) {
        QtDialogs dialogs;
        dialogs.setParentWidget(parent);
        dialogs.showMessage(MessageType::Error, failure.message(), MessageButton::Ok);
        return;
    }
    show(parent, storePath, code);
}

} // namespace kurz
