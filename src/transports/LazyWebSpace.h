#pragma once

#include "WebSpace.h"

namespace kurz {

// The program's web space (ProgramWebSpace) from kurz-transports.so, loaded when a job first
// makes a Remote or requests a web address, not before: the window's start needs neither.
// A module that cannot be loaded fails that job with ModuleUnavailable, and the next job
// tries again.
WebSpaceServices LazyWebSpace(const QString& programFile, const QString& iniPath,
                              const RemoteOptions& options = {});

} // namespace kurz
