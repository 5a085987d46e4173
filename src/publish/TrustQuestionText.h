#pragma once

#include "Remote.h"

#include <QString>

namespace kurz {

// The German text of the trust question box (buttons "Vertrauen" and "Abbrechen"): which server,
// why kurz cannot vouch for it, what identifies it, and a warning line first when it changed.
QString TrustQuestionText(const TrustQuestion& question);

} // namespace kurz
