#pragma once

#include "KurzError.h"

#include <QString>
#include <QStringList>

namespace kurz {

// A module of the program could not be found or loaded: kurz is installed incompletely. The
// message names the part of the program, the places looked at and the system's reason.
class ModuleUnavailable : public KurzError {
    using KurzError::KurzError;
};

// Where the program at programFile looks for the module file moduleName, in this order: below the
// installation prefix (lib/…/kurz, found from the program's bin folder), then beside the program
// (the build folder).
QStringList ModulePlaces(const QString& programFile, const QString& moduleName);

// Loads the module moduleName for the program at programFile (the first place that holds it) and
// returns the address of its exported entrySymbol. Loading again returns the module already
// loaded; it is never unloaded. part names what the module does in the user's words
// ("Verbindungen", "die Statistik"). Throws ModuleUnavailable.
void* LoadModuleEntry(const QString& programFile, const QString& moduleName,
                      const char* entrySymbol, const QString& part);

// The same, with the entry as the function type the module exports.
template <typename Entry>
Entry LoadModuleEntry(const QString& programFile, const QString& moduleName,
                      const char* entrySymbol, const QString& part) {
    return reinterpret_cast<Entry>(LoadModuleEntry(programFile, moduleName, entrySymbol, part));
}

} // namespace kurz
