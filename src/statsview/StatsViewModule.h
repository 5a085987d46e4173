#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace kurz {

// What the module kurz-statsview.so holds: the statistics view (StatsDialog) with Qt Charts,
// which the program loads when the user first opens it (ShowStatsView), so that its start maps
// the window without Qt Charts and its OpenGL libraries. The module is built from the same
// sources as the program and only ever loaded by it, so C++ types cross the border; no exception
// does: the entry shows its own failures.

// The module's one exported symbol: shows the view over the store at storePath for code (all
// links when nullopt), modal to parent, and returns when the user closes it.
inline constexpr const char* StatsViewEntry = "kurz_statsview";
using StatsViewEntryFunction = void (*)(QWidget* parent, const QString& storePath,
                                        const std::optional<QString>& code);

// The module's file name.
inline constexpr const char* StatsViewModuleName = "kurz-statsview.so";

} // namespace kurz
