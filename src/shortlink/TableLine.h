#pragma once

#include <QString>
#include <optional>

namespace kurz {

// One entry of the PHP link table as read from its line: the code and the link the resolver
// redirects to for it (the value of the PHP string, so the escapes that BuildTableLine wrote stay
// as they are: "%20" reads back as "%20"). BuildTableLine(code, link) of an entry read from a line
// that BuildTableLine wrote gives that line again.
struct TableEntryLine {
    QString code;
    QString link;
};

// The entry of a line that assigns a plain string to an element of $conf: the form kurz writes,
// $conf['<code>'] = "<link>";, and the forms written by hand: double or single quotes around code
// and link, blanks (spaces, tabs) around the brackets, the code and the equals sign, blanks and a
// // or # comment after the semicolon, a decimal number as the code. Any other line (a comment,
// PHP code, a link holding a $ or an escape other than \\ \" \$ \') gives no entry.
std::optional<TableEntryLine> ParseTableLine(const QString& line);

// The code of a line that assigns anything to an element of $conf, in the same forms as
// ParseTableLine but with any value after the equals sign: whether a code is taken does not
// depend on kurz understanding its link.
std::optional<QString> ParseTableCode(const QString& line);

// What a line of the link table is, where kurz understands it completely as PHP reads it. A
// safe comment is // or # (not #[, an attribute since PHP 8) to the end of the line, or /* */
// closed at the end of the same line, and holds no ?> (which ends PHP mode inside // and #).
enum class TableLineKind {
    Blank,      // nothing, or spaces and tabs
    OpeningTag, // <?php (any case) and blanks
    Entry,      // a line ParseTableLine reads, with at most a safe comment after the semicolon
    Creation,   // $conf = array(); or $conf = []; (any case, blanks anywhere), a safe comment
    Return,     // return $conf; and a safe comment
    Comment,    // a safe comment alone
    ClosingTag, // ?> and blanks
    Other,      // anything else, which PHP may read otherwise than a line-by-line reader
};

TableLineKind ClassifyTableLine(const QString& line);

} // namespace kurz
