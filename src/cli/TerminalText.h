#pragma once

#include <QString>

namespace kurz {

// A German message of the program as lines for the terminal: the message boxes' line break "\r"
// (and "\r\n") becomes "\n", and the text ends with one "\n".
QString TerminalLines(const QString& message);

// A field of the link table (a code, a link: outside input, a hand edit can put anything there)
// for one line of terminal output: every character that would not show as itself (control,
// format, line and paragraph separators, surrogates, private use, unassigned, and white space
// other than the blank) is written as %XX of its UTF-8 bytes, as in a link. So no escape
// sequence, bidi override or tab reaches the terminal or splits the line's columns.
QString TerminalField(const QString& text);

} // namespace kurz
