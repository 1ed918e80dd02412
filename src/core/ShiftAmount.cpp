/*
 * Turns the typed text of a shift into signed milliseconds and decides which characters may be
 * typed into it. The helpers take what they recognise off the front of a string_view, so text left
 * over means the form does not fit. The sign goes first, then a blank, or else a colon, decides
 * which of three forms is tried.
 */
#include "core/ShiftAmount.h"

#include <vector>

namespace kairon {
namespace {

constexpr int64_t kMillisecondsPerSecond = 1000;
constexpr size_t kLongestNumber = 7; // digits: enough for kLargestShiftDays

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// A run of decimal digits at the front of text, taken off it; nullopt for none or too many.
std::optional<int64_t> TakeNumber(std::string_view& text)
{
    size_t length = 0;
    while (length < text.size() && IsDigit(text[length]))
        ++length;
    // Counting the digits first keeps value at 9999999 or less, so the later product with 86400
    // cannot overflow.
    if (length == 0 || length > kLongestNumber)
        return std::nullopt;
    int64_t value = 0;
    for (size_t i = 0; i < length; ++i)
        value = value * 10 + (text[i] - '0');
    text.remove_prefix(length);
    return value;
}

// "h:mm" or "h:mm:ss" as seconds; nullopt unless the whole text is one.
std::optional<int64_t> ReadClock(std::string_view text, bool withinDay)
{
    std::vector<int64_t> parts;
    while (true) {
        const auto number = TakeNumber(text);
        if (!number)
            return std::nullopt;
        parts.push_back(*number);
        if (text.empty())
            break;
        // A colon needs a number after it, so "1:" fails at the next TakeNumber; a fourth part is
        // refused here.
        if (text.front() != ':' || parts.size() == 3)
            return std::nullopt;
        text.remove_prefix(1);
    }
    if (parts.size() < 2 || parts[1] > 59 || (parts.size() == 3 && parts[2] > 59) ||
        (withinDay && parts[0] > 23))
        return std::nullopt;
    return parts[0] * 3600 + parts[1] * 60 + (parts.size() == 3 ? parts[2] : 0);
}

} // namespace

std::optional<int64_t> ReadShiftAmount(std::string_view text)
{
    text = Trimmed(text);
    if (text.empty())
        return 0;
    const bool negative = text.front() == '-';
    if (text.front() == '-' || text.front() == '+')
        text.remove_prefix(1);
    int64_t seconds = 0;
    const size_t blank = text.find(' ');
    if (blank != std::string_view::npos) {
        std::string_view days = text.substr(0, blank);
        const auto count = TakeNumber(days);
        // "2 03:00:00" gives 2 * 86400 + 10800 = 183600 seconds. A blank right after the sign
        // leaves days empty and is refused.
        const auto clock = ReadClock(Trimmed(text.substr(blank)), true);
        if (!count || !days.empty() || !clock)
            return std::nullopt;
        seconds = *count * 86400 + *clock;
    } else if (text.find(':') != std::string_view::npos) {
        // Without days the hours may pass 23: "36:00" is 129600 seconds.
        const auto clock = ReadClock(text, false);
        if (!clock)
            return std::nullopt;
        seconds = *clock;
    } else {
        const auto count = TakeNumber(text);
        if (!count || !text.empty())
            return std::nullopt;
        seconds = *count * 86400;
    }
    // The limit holds for the total, so "3652059 0:01" is refused though its days alone would
    // pass.
    if (seconds > kLargestShiftDays * 86400)
        return std::nullopt;
    return (negative ? -seconds : seconds) * kMillisecondsPerSecond;
}

bool ShiftAcceptsCharacter(char32_t c)
{
    // Enter's characters are below 32 too, so they must be refused before control characters are
    // let through.
    if (c == U'\r' || c == U'\n')
        return false;
    if (c < 32 || c == 127)
        return true;
    return (c >= U'0' && c <= U'9') || c == U'+' || c == U'-' || c == U':' || c == U' ';
}

} // namespace kairon
