// The entry of kurz-statsview.so (see StatsViewModule.h).
#include "StatsViewModule.h"

#include "Clock.h"
#include "HandlerGuard.h"
#include "QtDialogs.h"
#include "StatsDialog.h"
#include "StatsRefresh.h"

namespace {

// The dialogs and clock live on the stack for one showing. runGuarded turns anything thrown while
// building or running the dialog into an error box over parent, so no failure leaves the view.
void showView(QWidget* parent, const QString& storePath, const std::optional<QString>& code) {
    kurz::QtDialogs dialogs;
    dialogs.setParentWidget(parent);
    const kurz::SystemClock clock;
    kurz::runGuarded(dialogs, [&] {
        kurz::StatsDialog dialog(storePath, code, {dialogs, clock}, parent);
        dialog.exec();
    });
}

} // namespace

extern "C" __attribute__((visibility("default"))) const kurz::StatsServices* kurz_statsview() {
    // Function-local static: built on the first call, and the same address is returned to every
    // later one.
    static const kurz::StatsServices stats{
        .readTotals = kurz::StoredTotals,
        .refreshJob = kurz::StatsRefreshJob,
        .showView = showView,
    };
    return &stats;
}
