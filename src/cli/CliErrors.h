#pragma once

#include "KurzError.h"

namespace kurz {

// The command line was called wrongly (unknown command or option, a missing or extra argument);
// the message says what and points to --help.
class UsageError : public KurzError {
    using KurzError::KurzError;
};

// The code given to "delete" or "set-target" has no entry in the link table.
class UnknownCodeError : public KurzError {
  public:
    explicit UnknownCodeError(const QString& code)
        : KurzError(
              QStringLiteral("Den Kurzlink „%1“ gibt es in der Link-Tabelle nicht.").arg(code)) {}
};

// The server's certificate or host key was not trusted (no confirmation, a fingerprint that does
// not match); nothing was sent. The message says how to trust it.
class TrustRefusedError : public KurzError {
    using KurzError::KurzError;
};

// kurz.ini is missing or incomplete, or its password is in a keyring that cannot be reached; the
// message names the file.
class SettingsMissingError : public KurzError {
    using KurzError::KurzError;
};

} // namespace kurz
