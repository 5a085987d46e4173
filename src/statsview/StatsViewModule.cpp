// The entry of kurz-statsview.so (see StatsViewModule.h).
#include "StatsViewModule.h"

#include "Clock.h"
#include "HandlerGuard.h"
#include "QtDialogs.h"
#include "StatsDialog.h"

extern "C" __attribute__((visibility("default"))) void
kurz_statsview(QWidget* parent, const QString& storePath, const std::optional<QString>& code) {
    kurz::QtDialogs dialogs;
    dialogs.setParentWidget(parent);
    const kurz::SystemClock clock;
    kurz::runGuarded(dialogs, [&] {
        kurz::StatsDialog dialog(storePath, code, {dialogs, clock}, parent);
        dialog.exec();
    });
}
