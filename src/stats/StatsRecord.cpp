#include "StatsRecord.h"

namespace kurz {

namespace {

constexpr std::size_t StampLength = 13; // YYYY-MM-DDTHH
constexpr std::size_t MaxCodeLength = 64;
constexpr std::size_t MaxHostLength = 253;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isAlnum(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The digits at text[at, at + count) as a number, or -1.
int number(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!isDigit(text[i])) {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : Days[month - 1];
}

// The Julian day number of a day of the proleptic Gregorian calendar (year 1 or later), as
// QDate::toJulianDay gives it, in integer arithmetic: it runs for every line of a log.
qint64 julianDay(int year, int month, int day) {
    const qint64 y = year - (month <= 2 ? 1 : 0);
    const qint64 era = y / 400;
    const qint64 yearOfEra = y - era * 400;
    const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra + 1721120; // 1721120: the Julian day of 0000-03-01
}

// "YYYY-MM-DDTHH" of a day that exists, into the record.
bool parseStamp(std::string_view stamp, StatsRecord& record) {
    if (stamp.size() != StampLength || stamp[4] != '-' || stamp[7] != '-' || stamp[10] != 'T') {
        return false;
    }
    const int year = number(stamp, 0, 4);
    const int month = number(stamp, 5, 2);
    const int day = number(stamp, 8, 2);
    const int hour = number(stamp, 11, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
        hour < 0 || hour > 23) {
        return false;
    }
    record.day = julianDay(year, month, day);
    record.hour = hour;
    return true;
}

// The resolver's rule for a code it serves (kurz_code_allowed in server/index.php).
bool isServedCode(std::string_view code) {
    if (code.empty() || code.size() > MaxCodeLength || code[0] == '.') {
        return false;
    }
    for (char c : code) {
        if (!isAlnum(c) && c != '.' && c != '_' && c != '~' && c != '-') {
            return false;
        }
    }
    return code.find("..") == std::string_view::npos && code != "index.php" &&
           !code.starts_with("config.php");
}

bool isHost(std::string_view host) {
    if (host.size() > MaxHostLength) {
        return false;
    }
    for (char c : host) {
        if (!isDigit(c) && !(c >= 'a' && c <= 'z') && c != '.' && c != '-') {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<StatsRecord> ParseStatsRecord(std::string_view line) {
    const std::size_t codeEnd = line.find('\t', StampLength + 1);
    if (line.size() <= StampLength || line[StampLength] != '\t' ||
        codeEnd == std::string_view::npos || line.size() < codeEnd + 3 ||
        line[codeEnd + 2] != '\t') {
        return std::nullopt;
    }
    StatsRecord record;
    const char kind = line[codeEnd + 1];
    record.code = line.substr(StampLength + 1, codeEnd - StampLength - 1);
    record.robot = kind == 'r';
    record.host = line.substr(codeEnd + 3);
    if (!parseStamp(line.substr(0, StampLength), record) || (kind != 'p' && kind != 'r') ||
        !isServedCode(record.code) || !isHost(record.host)) {
        return std::nullopt;
    }
    return record;
}

} // namespace kurz
