#include "StatsRecord.h"

#include <array>

namespace kurz {

namespace {

constexpr std::size_t StampLength = 13; // YYYY-MM-DDTHH
constexpr std::size_t MaxCodeLength = 64;
constexpr std::size_t MaxHostLength = 253;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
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

// The bytes a code and a host may hold, as a table by byte: the parser tests each byte once.
enum ByteClass : unsigned char { CodeByte = 1, HostByte = 2 };

constexpr std::array<unsigned char, 256> byteClasses() {
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const bool digit = c >= '0' && c <= '9';
        const bool lower = c >= 'a' && c <= 'z';
        const bool upper = c >= 'A' && c <= 'Z';
        const bool dash = c == '.' || c == '-';
        classes[std::size_t(c)] =
            (digit || lower || upper || dash || c == '_' || c == '~' ? CodeByte : 0) |
            (digit || lower || dash ? HostByte : 0);
    }
    return classes;
}
constexpr std::array<unsigned char, 256> ByteClasses = byteClasses();

unsigned char classOf(char c) {
    return ByteClasses[static_cast<unsigned char>(c)];
}

// The length of the code at the start of text, up to the tab after it; 0 when text does not start
// with a code the resolver would serve (kurz_code_allowed in server/index.php) and a tab.
std::size_t servedCodeLength(std::string_view text) {
    std::size_t length = 0;
    bool lastWasDot = false;
    for (; length < text.size() && (classOf(text[length]) & CodeByte) != 0; ++length) {
        const bool dot = text[length] == '.';
        if (dot && (lastWasDot || length == 0)) {
            return 0; // "..", or a leading dot
        }
        lastWasDot = dot;
    }
    if (length == 0 || length > MaxCodeLength || length == text.size() || text[length] != '\t') {
        return 0;
    }
    const std::string_view code = text.substr(0, length);
    return code == "index.php" || code.starts_with("config.php") ? 0 : length;
}

bool isHost(std::string_view host) {
    if (host.size() > MaxHostLength) {
        return false;
    }
    for (char c : host) {
        if ((classOf(c) & HostByte) == 0) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<StatsRecord> ParseStatsRecord(std::string_view line) {
    if (line.size() <= StampLength || line[StampLength] != '\t') {
        return std::nullopt;
    }
    const std::string_view rest = line.substr(StampLength + 1);
    const std::size_t codeLength = servedCodeLength(rest);
    // After the code and its tab: p or r, a tab, the host.
    if (codeLength == 0 || rest.size() < codeLength + 3 || rest[codeLength + 2] != '\t') {
        return std::nullopt;
    }
    StatsRecord record;
    const char kind = rest[codeLength + 1];
    record.code = rest.substr(0, codeLength);
    record.robot = kind == 'r';
    record.host = rest.substr(codeLength + 3);
    if ((kind != 'p' && kind != 'r') || !isHost(record.host) ||
        !parseStamp(line.substr(0, StampLength), record)) {
        return std::nullopt;
    }
    return record;
}

} // namespace kurz
