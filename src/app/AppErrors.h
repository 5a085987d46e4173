#pragma once

#include "KurzError.h"

namespace kurz {

// The last line of every refusal before anything is sent or changed.
inline const QString AbortedLine = QStringLiteral("Aktion abgebrochen.");

// kurz.ini cannot be read or does not hold the four settings.
class NoSettingsError : public KurzError {
  public:
    NoSettingsError() : KurzError(QStringLiteral("Bitte eine Konfiguration anlegen!")) {}
};

} // namespace kurz
