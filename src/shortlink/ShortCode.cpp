#include "ShortCode.h"

#include "KurzError.h"

#include <QDate>
#include <cfloat>
#include <cmath>
#include <limits>
#include <stdexcept>

// The tick of a reading is computed in IEEE doubles, rounding to nearest after every operation,
// exactly as the code has always been computed: at the first millisecond of a tick the rounded
// date-time value can lie just below the tick's start, and the tick then comes out one lower.
// That only reproduces if every operation below is rounded on its own: no extended precision
// (x87), no fast-math reordering, no fused multiply-add. This file is built with
// -ffp-contract=off (see CMakeLists.txt); besides, no product in it is ever added to anything,
// so no fused multiply-add could form even without that flag.
static_assert(std::numeric_limits<double>::is_iec559, "IEEE double arithmetic required");
static_assert(FLT_EVAL_METHOD == 0, "doubles must be evaluated in double precision");
#ifdef __FAST_MATH__
#error "ShortCode.cpp must not be built with -ffast-math"
#endif

namespace kurz {

const QString DigitAlphabet =
    QStringLiteral("0123456789ABCDEFGHIJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz");

namespace {

// Day 0 of the date-time value is 1899-12-30; the code epoch 2017-01-01 is day 42736.
const QDate DateTimeOrigin(1899, 12, 30);
constexpr double CodeEpoch = 42736.0;
constexpr double MillisecondsPerDay = 86400000.0;
constexpr double TicksPerDay = 8640.0;

struct DaysAndTicks {
    qint64 days;
    qint64 ticks;
};

qint64 dayNumber(const LocalTimeReading& reading) {
    const QDate date(reading.year, reading.month, reading.day);
    Q_ASSERT(date.isValid());
    return date.toJulianDay() - DateTimeOrigin.toJulianDay();
}

qint64 millisecondsOfDay(const LocalTimeReading& reading) {
    return ((qint64(reading.hour) * 60 + reading.minute) * 60 + reading.second) * 1000 +
           reading.millisecond;
}

// Each statement rounds once; see the note at the top of this file.
DaysAndTicks daysAndTicks(const LocalTimeReading& reading) {
    const double quotient = static_cast<double>(millisecondsOfDay(reading)) / MillisecondsPerDay;
    const double now = static_cast<double>(dayNumber(reading)) + quotient;
    const double x = now - CodeEpoch;
    const double days = std::trunc(x);
    const double fraction = x - days;
    const double ticks = std::trunc(fraction * TicksPerDay);
    return {static_cast<qint64>(days), static_cast<qint64>(ticks)};
}

QString conversionMessage(const QString& text) {
    return QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text);
}

// Reads the joined text as one integer. A text that is no integer fails, and so does a negative
// integer: base 60 digits exist for values of 0 and more only.
qint64 readJoinedText(const QString& joined) {
    bool ok = false;
    const qint64 value = joined.toLongLong(&ok, 10);
    if (!ok || value < 0) {
        throw ConversionError(conversionMessage(joined));
    }
    return value;
}

constexpr qint64 TicksPerDayCount = 8640;
constexpr int MaxTickDigits = 4;
// More digits than any code up to the year 5000 has; keeps the value far from overflow.
constexpr qsizetype MaxCodeDigits = 7;
const QDate CodeEpochDate(2017, 1, 1);

// The value of code read as digits of base 60; nullopt when it is not written as IntToBase
// writes a value (a character outside DigitAlphabet, a leading 0, too long).
std::optional<qint64> valueOfCode(const QString& code) {
    if (code.isEmpty() || code.size() > MaxCodeDigits ||
        (code.size() > 1 && code.front() == QLatin1Char('0'))) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (const QChar c : code) {
        const qsizetype digit = DigitAlphabet.indexOf(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 60 + digit;
    }
    return value;
}

// The split of joined into days (as many digits as can be, up to maxDays) and tick.
std::optional<DaysAndTicks> splitJoined(const QString& joined, qint64 maxDays) {
    for (qsizetype tickDigits = 1; tickDigits <= MaxTickDigits; ++tickDigits) {
        if (tickDigits >= joined.size()) {
            break;
        }
        const QString tickText = joined.right(tickDigits);
        if (tickDigits > 1 && tickText.front() == QLatin1Char('0')) {
            continue;
        }
        const qint64 days = joined.left(joined.size() - tickDigits).toLongLong();
        const qint64 ticks = tickText.toLongLong();
        if (ticks < TicksPerDayCount && days <= maxDays) {
            return DaysAndTicks{days, ticks};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QDateTime> TimeOfShortCode(const QString& code, const QDateTime& now) {
    const std::optional<qint64> value = valueOfCode(code);
    if (!value) {
        return std::nullopt;
    }
    const qint64 maxDays = CodeEpochDate.daysTo(now.toLocalTime().date()) + 1;
    const std::optional<DaysAndTicks> parts = splitJoined(QString::number(*value), maxDays);
    if (!parts) {
        return std::nullopt;
    }
    const QDateTime start(CodeEpochDate.addDays(parts->days),
                          QTime(0, 0).addSecs(static_cast<int>(parts->ticks * 10)));
    // The middle of the tick gives the code back, away from the rounding at the tick's start.
    if (!start.isValid() ||
        MakeShortCode(LocalTimeReading::fromDateTime(start.addSecs(5))) != code) {
        return std::nullopt;
    }
    return start;
}

LocalTimeReading LocalTimeReading::fromDateTime(const QDateTime& dateTime) {
    const QDateTime local = dateTime.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    return {date.year(),   date.month(),  date.day(), time.hour(),
            time.minute(), time.second(), time.msec()};
}

QString IntToBase(qint64 value, quint8 base) {
    if (value < 0 || base < 2 || base > DigitAlphabet.size()) {
        throw std::invalid_argument("IntToBase: value must be >= 0 and base from 2 to 60");
    }
    QString digits;
    do {
        digits.prepend(DigitAlphabet.at(value % base));
        value /= base;
    } while (value != 0);
    return digits;
}

QString MakeShortCode(const LocalTimeReading& reading) {
    const DaysAndTicks parts = daysAndTicks(reading);
    const QString joined = QString::number(parts.days) + QString::number(parts.ticks);
    return IntToBase(readJoinedText(joined), 60);
}

} // namespace kurz
