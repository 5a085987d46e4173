#include "TableCheck.h"

#include "KurzError.h"
#include "TableLine.h"
#include "TextLineList.h"

#include <algorithm>
#include <optional>

namespace kurz {

namespace {

// ---------------------------------------------------------------------------------------------
// Encoding of the downloaded bytes

// The wide encoding of bytes, by byte-order mark or, without one, by the NUL bytes that the
// first characters (ASCII in any link table: "<?php") have in UTF-16 and UTF-32. A real FTP
// server's text mode puts a CR before each LF byte of such a file, but leaves these alone.
std::optional<QString> wideEncoding(const QByteArray& bytes) {
    const auto at = [&](qsizetype i) { return i < bytes.size() ? bytes[i] : '\x01'; };
    if (bytes.startsWith(QByteArrayView("\xFF\xFE\0\0", 4)) ||
        (at(0) != 0 && at(1) == 0 && at(2) == 0 && at(3) == 0)) {
        return QStringLiteral("UTF-32 (Little Endian)");
    }
    if (bytes.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)) ||
        (at(0) == 0 && at(1) == 0 && at(2) == 0 && at(3) != 0)) {
        return QStringLiteral("UTF-32 (Big Endian)");
    }
    if (bytes.startsWith("\xFF\xFE") || (at(0) != 0 && at(1) == 0)) {
        return QStringLiteral("UTF-16 (Little Endian)");
    }
    if (bytes.startsWith("\xFE\xFF") || (at(0) == 0 && at(1) != 0)) {
        return QStringLiteral("UTF-16 (Big Endian)");
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Lines

bool isBlank(const QString& line) {
    return ClassifyTableLine(line) == TableLineKind::Blank;
}

// The search for a '<' first spares most lines of a large table the slower search that ignores
// case.
bool opensPhp(const QString& line) {
    return line.contains(u'<') && line.contains(u"<?php", Qt::CaseInsensitive);
}

// Whether the line may be return $conf; (TableLineKind::Return), which begins with "return" after
// blanks: a cheap look at its first character before the line is read whole.
bool mayReturn(const QString& line) {
    const auto first =
        std::find_if(line.begin(), line.end(), [](QChar c) { return c != u' ' && c != u'\t'; });
    return first != line.end() && (*first == u'r' || *first == u'R');
}

// PHP reads a file from "<?php" followed by a blank or the end of the line.
bool isOpeningLine(const QString& line) {
    const QString text = line.trimmed();
    return text.startsWith(u"<?php", Qt::CaseInsensitive) &&
           (text.size() == 5 || text.at(5).isSpace());
}

// The index of the last line that is not blank, and that line; -1 when every line is blank.
int lastNonBlank(const TextLineList& table, QString& line) {
    for (int last = table.count() - 1; last >= 0; --last) {
        line = table.line(last);
        if (!isBlank(line)) {
            return last;
        }
    }
    return -1;
}

// Whether the lines before `at` leave PHP mode off: no line opens PHP, or the nearest line that
// ends with ?> comes after the nearest one that opens PHP.
bool outsidePhpAt(const TextLineList& table, int at) {
    for (int i = at - 1; i >= 0; --i) {
        const QString line = table.line(i);
        if (line.trimmed().endsWith(u"?>")) {
            return true;
        }
        if (opensPhp(line)) {
            return false;
        }
    }
    return true;
}

[[noreturn]] void refuse(const QString& message) {
    throw UnreadableTableError(message);
}

[[noreturn]] void refuseLine(int index) {
    refuse(QStringLiteral(
               "Zeile %1 der Link-Tabelle versteht kurz nicht sicher so, wie PHP sie liest. "
               "Damit kein Link verloren geht oder woandershin führt, ändert kurz diese Tabelle "
               "nicht.\r\rkurz versteht nur: „<?php“, Einträge wie $conf['abc'] = "
               "\"https://…\";, „$conf = array();“, „return $conf;“ am Ende, „?>“, Leerzeilen "
               "und einzeilige Kommentare ohne „?>“. Bitte Zeile %1 im Editor anpassen oder "
               "löschen.")
               .arg(index + 1));
}

[[noreturn]] void refuseAfterReturn(int index) {
    refuse(QStringLiteral("Zeile %1 der Link-Tabelle steht nach „return $conf;“: dort liest PHP "
                          "nicht weiter. Bitte „return $conf;“ an das Ende der Tabelle setzen.")
               .arg(index + 1));
}

// Every line is one kurz understands completely as PHP reads it: outside PHP only blank lines
// and <?php, inside PHP the kinds of TableLineKind, and after return $conf; nothing but blank
// lines, comments and ?>.
void checkEveryLine(const TextLineList& table) {
    bool inPhp = false;
    bool returned = false;
    for (int i = 0; i < table.count(); ++i) {
        const TableLineKind kind = ClassifyTableLine(table.line(i));
        if (kind == TableLineKind::Blank) {
            continue;
        }
        if (!inPhp) {
            if (kind != TableLineKind::OpeningTag) {
                refuseLine(i);
            }
            inPhp = true;
            continue;
        }
        switch (kind) {
        case TableLineKind::Comment:
            break;
        case TableLineKind::ClosingTag:
            inPhp = false;
            break;
        case TableLineKind::Entry:
        case TableLineKind::Creation:
            if (returned) {
                refuseAfterReturn(i);
            }
            break;
        case TableLineKind::Return:
            returned = true;
            break;
        default:
            refuseLine(i);
        }
    }
}

} // namespace

int TableInsertionPoint(const TextLineList& table) {
    QString lastLine;
    const int last = lastNonBlank(table, lastLine);
    if (last < 0) {
        return table.count();
    }
    const TableLineKind kind = ClassifyTableLine(lastLine);
    if (kind != TableLineKind::ClosingTag && lastLine.trimmed().endsWith(u"?>")) {
        refuse(QStringLiteral("Die letzte Zeile der Link-Tabelle endet mit „?>“ hinter weiterem "
                              "Code: ein neuer Eintrag dahinter wäre kein PHP mehr. Bitte „?>“ "
                              "in eine eigene Zeile schreiben."));
    }
    const bool after = kind == TableLineKind::Entry || kind == TableLineKind::Creation ||
                       kind == TableLineKind::OpeningTag;
    if (!after && opensPhp(lastLine)) {
        refuse(QStringLiteral("Die letzte Zeile der Link-Tabelle beginnt mit „<?php“ und enthält "
                              "weiteren Code: davor wäre ein neuer Eintrag kein PHP. Bitte "
                              "„<?php“ in eine eigene Zeile schreiben."));
    }
    if (outsidePhpAt(table, after ? last + 1 : last)) {
        refuse(QStringLiteral("In der Link-Tabelle folgt nach „?>“ noch Text: ein neuer Eintrag "
                              "am Ende wäre kein PHP mehr. Bitte den Text nach „?>“ entfernen."));
    }
    // PHP reads no further than return $conf;, so the entry goes before it.
    for (int i = 0; i < last; ++i) {
        const QString line = table.line(i);
        if (mayReturn(line) && ClassifyTableLine(line) == TableLineKind::Return) {
            return i;
        }
    }
    return after ? table.count() : last;
}

void CheckTable(const QByteArray& downloaded, const TextLineList& table) {
    if (const std::optional<QString> encoding = wideEncoding(downloaded)) {
        refuse(QStringLiteral("Die Link-Tabelle ist als %1 gespeichert, so kann PHP sie nicht "
                              "lesen. Bitte die Datei im Editor mit der Codierung „UTF-8“ "
                              "speichern (etwa „Speichern unter“, Codierung „UTF-8“) und wieder "
                              "hochladen.")
                   .arg(*encoding));
    }
    int first = 0;
    while (first < table.count() && isBlank(table.line(first))) {
        ++first;
    }
    if (first == table.count() || !isOpeningLine(table.line(first))) {
        refuse(QStringLiteral("Die Link-Tabelle beginnt nicht mit „<?php“, so liest PHP sie nicht "
                              "als Programm. Bitte „<?php“ als erste Zeile eintragen."));
    }
    checkEveryLine(table);
    TableInsertionPoint(table);
}

} // namespace kurz
