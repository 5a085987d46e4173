#pragma once

#include "KurzError.h"
#include "TransportsModule.h"

#include <QString>
#include <QStringList>

namespace kurz {

// kurz-transports.so could not be found or loaded: kurz is installed incompletely. The message
// names the places looked at and the system's reason.
class TransportsUnavailable : public KurzError {
    using KurzError::KurzError;
};

// Where the program at programFile looks for kurz-transports.so, in this order: below the
// installation prefix (lib/…/kurz, found from the program's bin folder), then beside the program
// (the build folder).
QStringList TransportsModulePlaces(const QString& programFile);

// Loads kurz-transports.so for the program at programFile (the first place that holds it) and
// returns its entry. Loading again returns the module already loaded; it is never unloaded.
// Throws TransportsUnavailable.
const Transports& LoadTransports(const QString& programFile);

} // namespace kurz
