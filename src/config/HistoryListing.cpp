/*
 * Builds the text lines of the history listing from the kept versions and the deleted links,
 * formatting their times in local time and cutting codes and links to a shown length.
 */
#include "HistoryListing.h"

#include "HistoryTexts.h"
#include "ShownText.h"

namespace kurz {

namespace {

// The longest link the resolver serves; a longer one is cut.
constexpr qsizetype MaxShownLink = 8000;

QString localTime(const QDateTime& time, const QString& format) {
    return time.toLocalTime().toString(format);
}

} // namespace

QStringList HistoryListing(const std::vector<HistoryVersion>& versions,
                           const std::vector<DeletedLink>& deleted) {
    if (versions.empty()) {
        // With no versions the deleted links are not listed either.
        return {QString::fromUtf16(historytext::NoHistory)};
    }
    QStringList lines;
    // The versions are walked from the back, so the newest is printed first.
    for (auto version = versions.rbegin(); version != versions.rend(); ++version) {
        lines.append(localTime(version->time, QStringLiteral("dd.MM.yyyy HH:mm:ss")) +
                     QStringLiteral("  ") + DescribeChange(version->change));
    }
    if (deleted.empty()) {
        return lines;
    }
    lines.append(QStringLiteral("Gelöschte Links:"));
    for (const DeletedLink& link : deleted) {
        lines.append(QStringLiteral("  %1  %2  (gelöscht %3)")
                         .arg(ShownText(link.code, MaxShownCode),
                              ShownText(link.link, MaxShownLink),
                              localTime(link.deleted, QStringLiteral("dd.MM.yyyy HH:mm"))));
    }
    return lines;
}

} // namespace kurz
