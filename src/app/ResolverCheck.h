#pragma once

#include "KurzError.h"
#include "WebProbe.h"

#include <QString>
#include <functional>
#include <optional>

namespace kurz {

// The resolver did not answer a short link as the table just uploaded says; the message is the
// German warning the user sees (the table itself is up).
class ResolverFaultError : public KurzError {
    using KurzError::KurzError;
};

// Asks the resolver for baseAddress + code, as a click does, and judges its answer against the
// table just uploaded: link is the link the table now gives the code (a redirect to it expected,
// judged by RedirectFault), or nullopt when the table holds no entry for it any more (404
// expected). Returns why the answer is wrong (German, the reasons of the settings check), or
// nullopt when it is right. A base address the settings would refuse, and a request without an
// answer (WebProbeError), are reasons too; PublishCancelled passes through.
std::optional<QString>
ResolverFault(const QString& baseAddress, const QString& code, const std::optional<QString>& link,
              const std::function<WebAnswer(const QString& address)>& requestWeb);

// The warning box after a change whose short link does not resolve as it should: what went
// wrong, and where the check can be switched off.
QString ResolverWarning(const QString& fault, const QString& optionsFile);

} // namespace kurz
