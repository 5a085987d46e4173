#pragma once

#include <QtGlobal>
#include <optional>
#include <string_view>

namespace kurz {

// One line of a month's click log on the web space, as server/index.php writes it:
//   <YYYY-MM-DDTHH>\t<code>\t<p|r>\t<referrer host>
// The views point into the line they were parsed from.
struct StatsRecord {
    qint64 day = 0; // the UTC day as a Julian day number (QDate::toJulianDay)
    int hour = 0;   // the UTC hour, 0 to 23
    std::string_view code;
    bool robot = false;    // r: a link preview, crawler or command-line client
    std::string_view host; // the other site the click came from; empty when none
};

// The record of one line (without its LF), or nullopt for anything else: a date that does not
// exist, an hour past 23, a code the resolver would never serve, a class other than p or r, a
// host outside a-z 0-9 . - or longer than 253, a missing or extra field, a CR, any byte outside
// ASCII. Such a line is skipped and counted, never guessed at.
std::optional<StatsRecord> ParseStatsRecord(std::string_view line);

} // namespace kurz
