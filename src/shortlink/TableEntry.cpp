/*
 * Builds entry lines in the form kurz writes, and adds one to a downloaded table after checking
 * the entry, the table and that the code is still free.
 */
#include "TableEntry.h"

#include "KurzError.h"
#include "TableLine.h"
#include "TextLineList.h"

namespace kurz {

namespace {

// The characters a link must not carry into the double-quoted PHP string, in the order in
// which they are replaced.
struct Escape {
    QChar character;
    const char* replacement;
};
constexpr Escape LinkEscapes[] = {
    {u'"', "%22"}, {u'\'', "%27"}, {u' ', "%20"}, {u'\\', "%5C"}, {u'$', "%24"},
};

} // namespace

QString EscapedLink(const QString& link) {
    QString escaped = link;
    // Each replacement yields only % and hex digits, which no later escape matches; % itself
    // stays, so "%20" in a link is kept as it is.
    for (const Escape& escape : LinkEscapes) {
        escaped.replace(escape.character, QLatin1String(escape.replacement));
    }
    return escaped;
}

QString BuildTableLine(const QString& code, const QString& link) {
    return QStringLiteral("$conf['") + code + QStringLiteral("'] = \"") + EscapedLink(link) +
           QStringLiteral("\";");
}

void InsertEntry(TextLineList& lines, const QString& line) {
    lines.insert(TableInsertionPoint(lines), line);
}

bool FindEntry(const TextLineList& lines, const QString& code) {
    for (int i = 0; i < lines.count(); ++i) {
        if (ParseTableCode(lines.line(i)) == code) {
            return true;
        }
    }
    return false;
}

void AddEntry(const QByteArray& downloaded, TextLineList& table, const QString& code,
              const QString& link) {
    CheckEntry(code, link);
    // The table is checked before the code lookup, so an unreadable table gives
    // UnreadableTableError rather than TakenCodeError.
    CheckTable(downloaded, table);
    if (FindEntry(table, code)) {
        throw TakenCodeError(code);
    }
    InsertEntry(table, BuildTableLine(code, link));
}

} // namespace kurz
