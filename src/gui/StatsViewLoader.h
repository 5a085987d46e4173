#pragma once

#include "StatsServices.h"

#include <QString>
#include <optional>

class QWidget;

namespace kurz {

// Opens the statistics view over the store at storePath, modal to parent: the clicks of code, or
// of all links when code is nullopt. Returns when the user closes it; the store may then hold
// fewer counts ("Statistik löschen"). The view comes from kurz-statsview.so, loaded at the first
// call; a missing module is told in a message box.
void ShowStatsView(QWidget* parent, const QString& storePath, const std::optional<QString>& code);

// The statistics as the program uses them: every function loads kurz-statsview.so (found from
// programFile) at its first call and runs the module's own. A missing module fails the reading
// and the refresh with ModuleUnavailable, as the transports' module does.
StatsServices StatsFromModule(const QString& programFile);

} // namespace kurz
