/*
 * Finds one entry in Unix-style LIST output and reads its size and time. ListedStamp matches each
 * line against a fixed pattern and stops at the first line whose name field equals name exactly;
 * monthOf turns the month into 1 to 12 and listedTime builds the date.
 */
#include "FtpListing.h"

#include <QRegularExpression>

namespace kurz {

namespace {

// English three-letter abbreviations in any case; 0 for anything else.
int monthOf(const QString& name) {
    static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    for (int i = 0; i < 12; ++i) {
        if (name.compare(QLatin1String(months[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

QDateTime listedTime(int month, int day, const QString& timeOrYear, const QDateTime& now) {
    if (!timeOrYear.contains(QLatin1Char(':'))) {
        const QDate date(timeOrYear.toInt(), month, day);
        return date.isValid() ? QDateTime(date, QTime(0, 0), Qt::UTC) : QDateTime();
    }
    const QTime time = QTime::fromString(timeOrYear, QStringLiteral("H:mm"));
    const QDateTime latest = now.addDays(1);
    // Tries the year of now plus one day, then the year before; in early January, "Dec 16 11:42"
    // in this year's December lies after the limit, so last year's is taken.
    for (int year = latest.date().year(); year >= latest.date().year() - 1; --year) {
        const QDateTime candidate(QDate(year, month, day), time, Qt::UTC);
        if (candidate.isValid() && candidate <= latest)
            return candidate;
    }
    return {};
}

} // namespace

std::optional<RemoteStamp> ListedStamp(const QByteArray& listing, const QString& name,
                                       const QDateTime& now) {
    // type+rights, links, owner, group, size, month, day, time or year, name
    static const QRegularExpression line(
        QStringLiteral(R"(^[-dl][-rwxsStT]{9}\S*\s+\d+\s+\S+\s+\S+\s+(\d+)\s+([A-Za-z]{3})\s+)"
                       R"((\d{1,2})\s+(\d{1,2}:\d{2}|\d{4})\s(.*)$)"));
    for (const QByteArray& raw : listing.split('\n')) {
        // Removing CR lets lines ending in CR LF match the $ anchor and the exact name.
        const QString text = QString::fromUtf8(raw).remove(QLatin1Char('\r'));
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch() || m.captured(5) != name)
            continue;
        const int month = monthOf(m.captured(2));
        // A matched line with an unknown month ends the search instead of looking further.
        if (month == 0)
            return std::nullopt;
        return RemoteStamp{m.captured(1).toLongLong(),
                           listedTime(month, m.captured(3).toInt(), m.captured(4), now)};
    }
    return std::nullopt;
}

} // namespace kurz
