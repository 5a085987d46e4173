#pragma once

#include <QDateTime>
#include <QString>

namespace kurz {

// A local calendar date and time of day to the millisecond.
struct LocalTimeReading {
    int year = 2017, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;

    // The local wall-clock fields of dateTime (converted to local time first if it is not).
    static LocalTimeReading fromDateTime(const QDateTime& dateTime);
};

// The 60 digits of base 60 in order of value (no 'O', no 'l').
extern const QString DigitAlphabet;

// The digits of value (>= 0) in base (2..60), most significant first; 0 gives "0".
// A value or base outside these ranges is a programming error: std::invalid_argument.
QString IntToBase(qint64 value, quint8 base);

// The short code of a reading: days since 2017-01-01 and the ten-second tick of the day, written
// one after the other in decimal, read as one integer and written in base 60. Throws
// ConversionError "'<joined>' ist kein gültiger Integerwert" for readings before 2017 whose
// joined text is no valid non-negative integer (a negative integer such as "-10" is refused too).
// The reading's date must be a valid date.
QString MakeShortCode(const LocalTimeReading& reading);

} // namespace kurz
