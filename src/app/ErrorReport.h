#pragma once

#include <QString>

namespace kurz {

// The caption of the default error report: the program file's name without its folder and
// without everything from its first full stop on, the first character as it is and every
// other one in lower case ("C:\\Tools\\KURZ.exe" gives "Kurz").
QString ApplicationTitle(const QString& programFilePath);

// The text of the default error report: the message with a full stop appended when it is not
// empty and its last character's code is above 46 (the full stop itself). A message ending in
// ".", "!", ")" or a blank stays as it is; one ending in a letter, a digit, ":" or "?" gets one.
QString WithFullStop(const QString& message);

} // namespace kurz
