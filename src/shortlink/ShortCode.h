#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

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

// The local time of the start of the ten-second tick that code stands for, when code is one
// MakeShortCode makes: the inverse of MakeShortCode. The joined decimal text is split into days
// and tick so that the tick has no leading zero and is below 8640; of the splits the one with the
// most digits for the days that is not later than a day after now is taken (only codes of 2017
// to 2019, whose days have fewer than four digits, can be read more than one way). nullopt for a
// code MakeShortCode never makes (a hand-made one, as far as that can be told) and for one that
// would stand for a time after a day past now.
std::optional<QDateTime> TimeOfShortCode(const QString& code,
                                         const QDateTime& now = QDateTime::currentDateTime());

} // namespace kurz
