#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

#include "core/DateTime.h"
#include "core/FormatSettings.h"

// Date values the tests write down by hand: calendar fields, seconds of a wall-clock or UTC
// time, and the regional settings most tests read and write dates with.
namespace kairon::support {

// Calendar fields from plain numbers, so tables can write dates as (2019, 5, 3, 10, 15, 42).
inline DateFields Fields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int millisecond = 0)
{
    const auto u = [](int v) { return static_cast<uint16_t>(v); };
    return {u(year), u(month), u(day), u(hour), u(minute), u(second), u(millisecond)};
}

// The UTC second of a local wall-clock time, by the zone rules at that date.
inline time_t LocalSecond(const DateFields& local)
{
    struct tm t {};
    t.tm_year = local.year - 1900;
    t.tm_mon = local.month - 1;
    t.tm_mday = local.day;
    t.tm_hour = local.hour;
    t.tm_min = local.minute;
    t.tm_sec = local.second;
    t.tm_isdst = -1;
    return mktime(&t);
}

inline time_t LocalSecond(int year, int month, int day, int hour, int minute, int second)
{
    return LocalSecond(Fields(year, month, day, hour, minute, second));
}

// The second of a UTC time, whatever the time zone.
inline time_t UtcSecond(int year, int month, int day, int hour, int minute, int second)
{
    using namespace std::chrono;
    const sys_days date{std::chrono::year(year) / month / day};
    return static_cast<time_t>(date.time_since_epoch().count()) * 86400 + hour * 3600 +
           minute * 60 + second;
}

// Year first with "/" between the date parts, ":" in the time and "." before fractions.
inline FormatSettings SlashFormat()
{
    FormatSettings format;
    format.shortDateFormat = "yyyy/mm/dd";
    format.dateSeparator = "/";
    format.timeSeparator = ":";
    format.decimalSeparator = ".";
    return format;
}

} // namespace kairon::support
