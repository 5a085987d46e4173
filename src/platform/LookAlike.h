#pragma once

#include <QString>
#include <QStringView>

namespace kurz {

// The characters a single-byte code page that lacks `character` (one character: one UTF-16 unit
// or a surrogate pair) may write in its place, best first: the first character of its composed
// compatibility form, then the first of its decomposed one (U+212B ANGSTROM SIGN as Å, ā as a,
// the ligature ﬁ as f, full-width Ａ as A). Empty for a character without such a form.
//
// The text line list writes the first of them that its code page holds; the link table refuses
// characters that would turn into a quote, backslash or dollar sign this way.
QString LookAlikes(QStringView character);

} // namespace kurz
