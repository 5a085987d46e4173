/*
 * Returns nothing for a missing file, since opening a store creates one.
 */
#include "StatsStore.h"

#include <QFileInfo>

namespace kurz {

std::vector<CodeTotals> StoredTotals(const QString& path) {
    if (!QFileInfo::exists(path)) {
        return {};
    }
    return StatsStore(path).totals();
}

} // namespace kurz
