#include "StatsRecord.h"

#include <QDate>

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

// "YYYY-MM-DDTHH" of a day that exists, into the record.
bool parseStamp(std::string_view stamp, StatsRecord& record) {
    if (stamp.size() != StampLength || stamp[4] != '-' || stamp[7] != '-' || stamp[10] != 'T') {
        return false;
    }
    const int year = number(stamp, 0, 4);
    const int month = number(stamp, 5, 2);
    const int day = number(stamp, 8, 2);
    const int hour = number(stamp, 11, 2);
    if (year < 1 || month < 0 || day < 0 || hour < 0 || hour > 23 ||
        !QDate::isValid(year, month, day)) {
        return false;
    }
    record.day = QDate(year, month, day).toJulianDay();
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
