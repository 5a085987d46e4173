#include "TableLine.h"

#include <QStringView>

namespace kurz {

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// A number key longer than this is no code kurz would ever make; PHP would no longer keep it as
// the same integer either.
constexpr qsizetype MaxNumberDigits = 18;

// Reads one line of the link table from left to right, the way PHP reads an assignment.
class LineReader {
  public:
    explicit LineReader(QStringView line) : m_line(line) {}

    bool atEnd() const { return m_at == m_line.size(); }

    void skipBlanks() {
        while (!atEnd() && isBlank(m_line[m_at])) {
            ++m_at;
        }
    }

    // Moves past `expected` when the line goes on with it.
    bool take(QStringView expected) {
        if (!m_line.sliced(m_at).startsWith(expected)) {
            return false;
        }
        m_at += expected.size();
        return true;
    }

    bool nextIs(QChar c) const { return !atEnd() && m_line[m_at] == c; }

    // $conf[<key>] = with blanks anywhere in between; the key is a quoted string or a number.
    std::optional<QString> assignedKey() {
        skipBlanks();
        if (!take(u"$conf")) {
            return std::nullopt;
        }
        skipBlanks();
        if (!take(u"[")) {
            return std::nullopt;
        }
        skipBlanks();
        std::optional<QString> key = nextIs(u'\'') || nextIs(u'"') ? quoted() : number();
        skipBlanks();
        if (!key || !take(u"]")) {
            return std::nullopt;
        }
        skipBlanks();
        if (!take(u"=") || nextIs(u'=')) {
            return std::nullopt;
        }
        skipBlanks();
        return key;
    }

    // The value of a PHP string in single or double quotes. A double-quoted string holding a $
    // (PHP would put a variable's value there) or an escape other than \\ \" \$ gives nothing.
    std::optional<QString> quoted() {
        if (!nextIs(u'\'') && !nextIs(u'"')) {
            return std::nullopt;
        }
        const QChar quote = m_line[m_at++];
        const bool doubleQuoted = quote == u'"';
        QString value;
        while (!atEnd()) {
            const QChar c = m_line[m_at++];
            if (c == quote) {
                return value;
            }
            if (c == u'$' && doubleQuoted) {
                return std::nullopt;
            }
            if (c != u'\\' || atEnd()) {
                value.append(c);
                continue;
            }
            const QChar next = m_line[m_at];
            if (next == u'\\' || next == quote || (doubleQuoted && next == u'$')) {
                value.append(next);
                ++m_at;
            } else if (doubleQuoted && QStringView(u"nrtvef01234567xu").contains(next)) {
                return std::nullopt;
            } else {
                value.append(c);
            }
        }
        return std::nullopt;
    }

    // A decimal integer as PHP writes it: 0, or digits without a leading zero.
    std::optional<QString> number() {
        const qsizetype start = m_at;
        while (!atEnd() && isDigit(m_line[m_at])) {
            ++m_at;
        }
        const QStringView digits = m_line.sliced(start, m_at - start);
        if (digits.isEmpty() || digits.size() > MaxNumberDigits ||
            (digits.size() > 1 && digits.front() == u'0')) {
            return std::nullopt;
        }
        return digits.toString();
    }

    // ; then blanks, and nothing more than a // or # comment.
    bool statementEnds() {
        skipBlanks();
        if (!take(u";")) {
            return false;
        }
        skipBlanks();
        return atEnd() || take(u"//") || take(u"#");
    }

    // ; then blanks, and nothing more than a safe // or # comment (see TableLineKind).
    bool statementEndsSafely() {
        skipBlanks();
        return take(u";") && restIsSafe(false);
    }

    // Blanks to the end of the line, or a safe comment (a /* */ one only where blockComment).
    bool restIsSafe(bool blockComment) {
        skipBlanks();
        QStringView rest = m_line.sliced(m_at);
        while (!rest.isEmpty() && isBlank(rest.back())) {
            rest.chop(1);
        }
        if (rest.isEmpty()) {
            return true;
        }
        if (rest.contains(u"?>")) {
            return false;
        }
        if (rest.startsWith(u"//") || (rest.startsWith(u'#') && !rest.startsWith(u"#["))) {
            return true;
        }
        return blockComment && rest.startsWith(u"/*") && rest.indexOf(u"*/", 2) == rest.size() - 2;
    }

    // Moves past `word` in any case when the line goes on with it.
    bool takeWord(QStringView word) {
        if (!m_line.sliced(m_at).startsWith(word, Qt::CaseInsensitive)) {
            return false;
        }
        m_at += word.size();
        return true;
    }

    // $conf = array(); or $conf = []; with blanks anywhere and a safe comment after it.
    bool creation() {
        skipBlanks();
        if (!take(u"$conf")) {
            return false;
        }
        skipBlanks();
        if (!take(u"=") || nextIs(u'=')) {
            return false;
        }
        skipBlanks();
        return emptyArray() && statementEndsSafely();
    }

    // [] or array() with blanks inside.
    bool emptyArray() {
        if (take(u"[")) {
            skipBlanks();
            return take(u"]");
        }
        if (!takeWord(u"array")) {
            return false;
        }
        skipBlanks();
        if (!take(u"(")) {
            return false;
        }
        skipBlanks();
        return take(u")");
    }

    // return $conf; and a safe comment.
    bool returnsTable() {
        skipBlanks();
        if (!takeWord(u"return")) {
            return false;
        }
        skipBlanks();
        return take(u"$conf") && statementEndsSafely();
    }

    // An assignment of a string, with at most a safe comment after it.
    bool safeEntry() { return assignedKey() && quoted() && statementEndsSafely(); }

    bool restIsBlank() {
        skipBlanks();
        return atEnd();
    }

  private:
    QStringView m_line;
    qsizetype m_at = 0;
};

} // namespace

std::optional<TableEntryLine> ParseTableLine(const QString& line) {
    LineReader reader(line);
    std::optional<QString> code = reader.assignedKey();
    if (!code) {
        return std::nullopt;
    }
    std::optional<QString> link = reader.quoted();
    if (!link || !reader.statementEnds()) {
        return std::nullopt;
    }
    return TableEntryLine{std::move(*code), std::move(*link)};
}

std::optional<QString> ParseTableCode(const QString& line) {
    return LineReader(line).assignedKey();
}

TableLineKind ClassifyTableLine(const QString& line) {
    LineReader reader(line);
    if (reader.restIsBlank()) {
        return TableLineKind::Blank;
    }
    if (reader.nextIs(u'$')) {
        if (LineReader(line).safeEntry()) {
            return TableLineKind::Entry;
        }
        return reader.creation() ? TableLineKind::Creation : TableLineKind::Other;
    }
    if (reader.takeWord(u"<?php")) {
        return reader.restIsBlank() ? TableLineKind::OpeningTag : TableLineKind::Other;
    }
    if (reader.take(u"?>")) {
        return reader.restIsBlank() ? TableLineKind::ClosingTag : TableLineKind::Other;
    }
    if (reader.restIsSafe(true)) {
        return TableLineKind::Comment;
    }
    return reader.returnsTable() ? TableLineKind::Return : TableLineKind::Other;
}

} // namespace kurz
