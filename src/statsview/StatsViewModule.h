#pragma once

#include "StatsServices.h"

namespace kurz {

// What the module kurz-statsview.so holds: the click statistics' store (Qt SQL, SQLite), the
// refresh and the view (StatsDialog) with Qt Charts, which the program loads when the user first
// asks for them (StatsFromModule), so that its start maps the window without them. The module is
// built from the same sources as the program and only ever loaded by it, so C++ types and
// exceptions cross the border, as with kurz-transports.so.

// The module's one exported symbol: the statistics of the module's own code (the store, the
// refresh job, and the view, which shows the dialog modal to its parent and returns when the
// user closes it; the view's failures stay inside it). Reading and the job throw as they do
// linked in.
inline constexpr const char* StatsViewEntry = "kurz_statsview";
using StatsViewEntryFunction = const StatsServices* (*)();

// The module's file name.
inline constexpr const char* StatsViewModuleName = "kurz-statsview.so";

} // namespace kurz
