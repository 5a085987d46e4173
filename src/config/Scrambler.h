#pragma once

#include <QString>

namespace kurz {

// The key that scrambles kurz.ini; fixed when the program is built (KURZ_CONFIG_KEY).
extern const QString ConfigKey;

// Vigenère cipher over the codes 9 to 255: T[k][c] = ((k - 9) + (c - 9)) mod 247 + 9.
QString VigenereEncrypt(QString text, QString key);
// The inverse; characters outside 9..255 are dropped, the key position still moves on.
QString VigenereDecrypt(QString text, QString key);

} // namespace kurz
