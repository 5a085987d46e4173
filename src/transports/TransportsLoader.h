#pragma once

#include "ModuleLoader.h"
#include "TransportsModule.h"

#include <QString>

namespace kurz {

// Loads kurz-transports.so for the program at programFile (LoadModuleEntry: below the prefix,
// then beside the program) and returns its entry. Loading again returns the module already
// loaded; it is never unloaded. Throws ModuleUnavailable.
const Transports& LoadTransports(const QString& programFile);

} // namespace kurz
