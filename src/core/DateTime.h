#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kairon {

// A point in local wall-clock time: days since 1899-12-30 00:00, the fraction being
// the time of day (before 1899-12-30 the whole part is negative, the time of day positive).
using DateTimeValue = double;

// The one conversion error of the program; what() is the exact message shown to the user.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The seven fields of a decoded DateTimeValue.
struct DateFields {
    uint16_t year = 0, month = 0, day = 0;
    uint16_t hour = 0, minute = 0, second = 0, millisecond = 0;
    friend bool operator==(const DateFields&, const DateFields&) = default;
};

// The fields a recoding pass can replace.
enum class DateField { Year, Month, Day, Hour, Minute, Second };

struct FormatSettings;

inline constexpr const char* kInvalidDateEncode = "Invalid argument to date encode";
inline constexpr const char* kInvalidTimeEncode = "Invalid argument to time encode";
// AddMilliseconds' own mends of the platform: a negative total and a result past 9999.
inline constexpr const char* kDateBeforeYearOne =
    "The new date lies before 1 January of the year 1";
inline constexpr const char* kDateAfterYear9999 = "The new date lies after 31 December 9999";

// True when year/month/day is a date of the proleptic Gregorian calendar, years 1 to 9999.
bool IsValidDate(int year, int month, int day);

// Days of the month in that year (28 to 31).
int DaysInMonth(int year, int month);

// The DateTimeValue of a date at 00:00; throws EConvertError(kInvalidDateEncode) when invalid.
DateTimeValue EncodeDate(int year, int month, int day);

// The time of day as a fraction of a day; throws EConvertError(kInvalidTimeEncode) when invalid.
DateTimeValue EncodeTime(int hour, int minute, int second, int millisecond);

// Date plus time of day (minus it for dates before 1899-12-30); throws on invalid fields.
DateTimeValue EncodeDateTime(const DateFields& fields);

// Decodes through the millisecond count rounded half to even; fields of years outside
// 1..9999 are not meaningful.
DateFields DecodeDateTime(DateTimeValue value);

// Sets one field to the low 16 bits of newValue (65535 keeps it); throws
// "'%s' is not a valid date and time" built with the separators of settings.
DateTimeValue ReplaceDateField(DateTimeValue value, DateField field, int32_t newValue,
                               const FormatSettings& settings);

// Moves by calendar months, clamping the day to the month's length.
DateTimeValue AddMonths(DateTimeValue value, int32_t count);

// Moves by an exact count of milliseconds through the millisecond stamp.
DateTimeValue AddMilliseconds(DateTimeValue value, int64_t count);

} // namespace kairon
