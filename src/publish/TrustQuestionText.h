#pragma once

#include "Remote.h"

#include <QString>

namespace kurz {

// The German text of the trust question box (buttons "Vertrauen" and "Abbrechen"): a warning
// line first when it changed, which server, its fingerprint, why kurz cannot vouch for it, and
// what the server says of itself. The server's texts in the question are cleaned (ShownText)
// where the question is made.
QString TrustQuestionText(const TrustQuestion& question);

} // namespace kurz
