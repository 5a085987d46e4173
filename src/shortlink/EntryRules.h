#pragma once

#include <QByteArray>
#include <QString>

namespace kurz {

// The longest escaped link kurz publishes, in bytes of the redirect the resolver sends (UTF-8,
// every byte above 127 sent as %XX). Apache with PHP-FPM answers 500 for a redirect to a link of
// about 8 180 characters.
constexpr qsizetype MaxLinkBytes = 8000;

// The codes the resolver on the server serves; server/index.php holds the same rule. Refuses
// (InvalidEntryError, a German message naming the fault and the allowed characters) anything but
// 1 to 64 characters of A–Z a–z 0–9 . _ ~ -, a code starting with "." or holding "..", the code
// "index.php" and codes starting with "config.php" (the files beside the resolver).
void CheckCode(const QString& code);

// Refuses (InvalidEntryError, German message) a link that the resolver would not redirect to or
// that would break the PHP line: a tab, line break or other control character (codes below 32,
// 127 to 159, U+2028, U+2029) or an unpaired UTF-16 surrogate; a look-alike that a table in the
// system code page would store as a double quote, backslash or dollar sign; a scheme other than
// http:// or https:// (case does not matter) or an empty host; an escaped link longer than
// MaxLinkBytes. A link on the web space's own server (site-relative: exactly one leading /, not
// // and not /\, which browsers take for another server) is accepted; the resolver sends it as a
// relative Location.
void CheckLink(const QString& link);

// CheckCode, then CheckLink.
void CheckEntry(const QString& code, const QString& link);

// The Location header the resolver sends for a link of the table (the value of its PHP string):
// UTF-8, every byte above 127 sent as %XX.
QByteArray RedirectLocation(const QString& tableLink);

} // namespace kurz
