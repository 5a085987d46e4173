#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace kurz {

// Opens the statistics view over the store at storePath, modal to parent: the clicks of code, or
// of all links when code is nullopt. Returns when the user closes it; the store may then hold
// fewer counts ("Statistik löschen").
void ShowStatsView(QWidget* parent, const QString& storePath, const std::optional<QString>& code);

} // namespace kurz
