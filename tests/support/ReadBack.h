#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

#include "core/DateTime.h"
#include "core/FormatSettings.h"

// The round trip of the preview's date texts: written with a format record, read back.
namespace kairon::support {

struct YearSpan {
    int first, last;
};

// Every day of the years given, each at one of a few times of day with hours of zero, one
// and two digits; the first text that does not read back as the same second, or nothing.
inline std::string FirstMisread(const FormatSettings& settings,
                                std::initializer_list<YearSpan> years)
{
    constexpr DateFields kTimes[] = {{0, 0, 0, 0, 0, 0, 0},    {0, 0, 0, 7, 5, 9, 0},
                                     {0, 0, 0, 23, 59, 59, 0}, {0, 0, 0, 12, 0, 1, 0},
                                     {0, 0, 0, 9, 1, 2, 0},    {0, 0, 0, 21, 4, 5, 0},
                                     {0, 0, 0, 1, 30, 0, 0}};
    for (const YearSpan& span : years) {
        const auto first = static_cast<long>(EncodeDate(span.first, 1, 1));
        const auto last = static_cast<long>(EncodeDate(span.last, 12, 31));
        for (long day = first; day <= last; ++day) {
            const DateFields& t = kTimes[static_cast<std::size_t>(day - first) % 7];
            const DateTimeValue time = EncodeTime(t.hour, t.minute, t.second, 0);
            const auto date = static_cast<DateTimeValue>(day);
            const DateTimeValue value = date >= 0 ? date + time : date - time;
            const std::string text = FormatPreviewDate(value, settings);
            try {
                if (ParsePreviewDate(text, settings, 2013) != value)
                    return text + " reads back as another date";
            } catch (const EConvertError& e) {
                return e.what();
            }
        }
    }
    return {};
}

} // namespace kairon::support
