#pragma once

#include <QString>

namespace kurz {

// Text from outside (a server's reply, banner or error text, a certificate's subject or issuer,
// a host key's type) made safe to put into a message: every control, format, line or paragraph
// separator character (Unicode Cc, Cf, Zl, Zp) and every lone surrogate becomes a space, runs of
// white space become one space, and text longer than maxChars is cut there and ends in " …".
// So such text can neither start new lines in a box, nor turn the text around it backwards,
// nor push kurz's own lines out of sight. The one place for this rule.
QString ShownText(const QString& text, qsizetype maxChars);

// Whether a character from outside shows as itself where a person reads it (a table cell, a
// terminal): not a control, format, surrogate, private-use or unassigned code point, no line or
// paragraph separator, and no space other than the plain blank. Where this is false, the
// character is shown by its code (LinkListModel, kurz-cli's TerminalField).
bool ShowsAsItself(char32_t character);

} // namespace kurz
