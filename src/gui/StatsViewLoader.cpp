#include "StatsViewLoader.h"

namespace kurz {

void ShowStatsView(QWidget*, const QString&, const std::optional<QString>&) {}

} // namespace kurz
