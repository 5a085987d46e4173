#pragma once

#include <QString>

namespace kurz {

// The key that scrambles kurz.ini; fixed when the program is built (KURZ_CONFIG_KEY): eight
// characters from 'n' to '~' (codes 110 to 126).
extern const QString ConfigKey;

// Vigenère cipher over the alphabet of the codes 9 to 255 (247 symbols), one code unit at a
// time. The key repeats along the text: the first text character meets the first key
// character, and after the last key character the key starts again. A text code meets a key
// code by adding their distances from code 9, wrapping around after 247:
//   scrambled = ((keyCode - 9) + (textCode - 9)) mod 247 + 9.
// The key is non-empty and made of characters 9 to 255.
//
// Encrypt keeps the length. A character outside the alphabet (a text or key code outside
// 9..255) is passed through unchanged; an empty key leaves the whole text unchanged.
QString VigenereEncrypt(QString text, QString key);
// The inverse. A character that cannot be placed (code outside 9..255, or a key code outside
// 9..255) is dropped, and the key position still moves on. An empty key drops nothing.
QString VigenereDecrypt(QString text, QString key);

} // namespace kurz
