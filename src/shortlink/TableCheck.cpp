#include "TableCheck.h"

#include "KurzError.h"
#include "TextLineList.h"

#include <QStringList>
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
    return line.trimmed().isEmpty();
}

bool isClosingTag(const QString& line) {
    return line.trimmed() == u"?>";
}

bool opensPhp(const QString& line) {
    return line.contains(u"<?php", Qt::CaseInsensitive);
}

// PHP reads a file from "<?php" followed by a blank or the end of the line.
bool isOpeningLine(const QString& line) {
    const QString text = line.trimmed();
    return text.startsWith(u"<?php", Qt::CaseInsensitive) &&
           (text.size() == 5 || text.at(5).isSpace());
}

int lastNonBlank(const QStringList& lines) {
    int last = static_cast<int>(lines.size()) - 1;
    while (last >= 0 && isBlank(lines[last])) {
        --last;
    }
    return last;
}

// Whether the lines up to `last` have left PHP for good: a line that is just ?> and no later
// line that opens PHP again.
bool endsOutsidePhp(const QStringList& lines, int last) {
    for (int i = last; i >= 0; --i) {
        if (isClosingTag(lines[i])) {
            return true;
        }
        if (opensPhp(lines[i])) {
            return false;
        }
    }
    return false;
}

[[noreturn]] void refuse(const QString& message) {
    throw UnreadableTableError(message);
}

} // namespace

int TableInsertionPoint(const TextLineList& table) {
    const QStringList& lines = table.lines();
    const int last = lastNonBlank(lines);
    if (last >= 0 && isClosingTag(lines[last])) {
        return last;
    }
    if (last >= 0 && lines[last].trimmed().endsWith(u"?>")) {
        refuse(QStringLiteral("Die letzte Zeile der Link-Tabelle endet mit „?>“ hinter weiterem "
                              "Code: ein neuer Eintrag dahinter wäre kein PHP mehr. Bitte „?>“ "
                              "in eine eigene Zeile schreiben."));
    }
    if (endsOutsidePhp(lines, last)) {
        refuse(QStringLiteral("In der Link-Tabelle folgt nach „?>“ noch Text: ein neuer Eintrag "
                              "am Ende wäre kein PHP mehr. Bitte den Text nach „?>“ entfernen."));
    }
    return table.count();
}

void CheckTable(const QByteArray& downloaded, const TextLineList& table) {
    if (const std::optional<QString> encoding = wideEncoding(downloaded)) {
        refuse(QStringLiteral("Die Link-Tabelle ist als %1 gespeichert, so kann PHP sie nicht "
                              "lesen. Bitte die Datei im Editor mit der Codierung „UTF-8“ "
                              "speichern (etwa „Speichern unter“, Codierung „UTF-8“) und wieder "
                              "hochladen.")
                   .arg(*encoding));
    }
    const QStringList& lines = table.lines();
    const auto first = std::find_if_not(lines.begin(), lines.end(), isBlank);
    if (first == lines.end() || !isOpeningLine(*first)) {
        refuse(QStringLiteral("Die Link-Tabelle beginnt nicht mit „<?php“, so liest PHP sie nicht "
                              "als Programm. Bitte „<?php“ als erste Zeile eintragen."));
    }
    TableInsertionPoint(table);
}

} // namespace kurz
