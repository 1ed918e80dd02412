#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The shift: a signed amount of days, hours, minutes and seconds that every base date is
// moved by before the checked components are set (a camera clock's error mended).
namespace kairon {

// The largest number of days a shift moves by: the calendar's whole span.
inline constexpr int64_t kLargestShiftDays = 3652059;

// The amount a shift's text stands for, in milliseconds: an optional sign, then days alone
// ("2"), or hours and minutes with optional seconds ("1:30", "-1:00:00"), or days, blanks and
// such a time ("+2 03:00:00", whose hours are below 24). Minutes and seconds are below 60,
// blanks may stand around it. An empty text is 0; nullopt for a text it cannot read.
std::optional<int64_t> ReadShiftAmount(std::string_view text);

// Whether typing the character may reach a shift's text: digits, the signs, ":", a blank and
// control characters other than Enter.
bool ShiftAcceptsCharacter(char32_t c);

} // namespace kairon
