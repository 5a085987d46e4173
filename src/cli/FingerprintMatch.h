#pragma once

#include "Remote.h"

#include <QString>

namespace kurz {

// Whether given names the fingerprint of the question's certificate or host key. given may start
// with "SHA256:" (any case). A host key's fingerprint is OpenSSH's base64 (case matters, "="
// padding optional); a certificate's is its SHA-256 as hex (colons and case do not matter) or
// as base64. Anything else, and an empty text, never matches.
bool FingerprintMatches(const TrustQuestion& question, const QString& given);

} // namespace kurz
