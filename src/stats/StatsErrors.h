#pragma once

#include "KurzError.h"

namespace kurz {

// The local click statistics cannot be opened, read or written; the message names the file.
class StatsError : public KurzError {
    using KurzError::KurzError;
};

// Another kurz is updating the same statistics right now.
class StatsBusyError : public StatsError {
    using StatsError::StatsError;
};

// "Statistik aktualisieren" was cancelled; the statistics are as they were before.
class StatsCancelled : public KurzError {
  public:
    StatsCancelled()
        : KurzError(QStringLiteral("Die Aktualisierung der Statistik wurde abgebrochen.")) {}
};

} // namespace kurz
