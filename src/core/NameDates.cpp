#include <array>
#include <cstring>

#include "core/MediaParts.h"

namespace kairon {
namespace {

// The names, as patterns read from the start of the name: letters and punctuation stand for
// themselves (letters in either case), %Y %m %d %H %M %S for the fields in fixed digits, %I
// for an hour of one or two digits followed by an optional AM/PM, %# for any digit. What
// follows a pattern must not be a digit, so a longer run of digits is never cut into a date.
constexpr std::array kNamePatterns = {
    "IMG_%Y%m%d_%H%M%S",
    "VID_%Y%m%d_%H%M%S",
    "PXL_%Y%m%d_%H%M%S%#%#%#",
    "PXL_%Y%m%d_%H%M%S",
    "%Y%m%d_%H%M%S",
    "%Y-%m-%d %H.%M.%S",
    "Screenshot_%Y-%m-%d-%H-%M-%S",
    "Screenshot_%Y%m%d-%H%M%S",
    "Screenshot_%Y%m%d_%H%M%S",
    "Screenshot %Y-%m-%d at %I.%M.%S",
    "Screen Shot %Y-%m-%d at %I.%M.%S",
    "IMG-%Y%m%d-WA%#%#%#%#",
    "VID-%Y%m%d-WA%#%#%#%#",
    "WhatsApp Image %Y-%m-%d at %I.%M.%S",
    "WhatsApp Video %Y-%m-%d at %I.%M.%S",
    "signal-%Y-%m-%d-%H%M%S",
    "signal-%Y-%m-%d-%H-%M-%S",
};

struct NameFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Reads `count` digits at pos into value.
bool ReadDigits(std::string_view name, size_t& pos, int count, int& value)
{
    value = 0;
    for (int i = 0; i < count; ++i, ++pos) {
        if (pos >= name.size() || !IsDigit(name[pos]))
            return false;
        value = value * 10 + (name[pos] - '0');
    }
    return true;
}

// " AM" or " PM" (after a space or macOS's narrow no-break space) at pos, if there.
bool ReadDayHalf(std::string_view name, size_t& pos, int& hour)
{
    for (std::string_view space : {std::string_view(" "), std::string_view("\xE2\x80\xAF")}) {
        const std::string_view rest = name.substr(pos);
        if (rest.size() < space.size() + 2 || rest.substr(0, space.size()) != space)
            continue;
        const char half = Lower(rest[space.size()]);
        if ((half != 'a' && half != 'p') || Lower(rest[space.size() + 1]) != 'm')
            continue;
        if (hour < 1 || hour > 12)
            return false;
        hour = hour % 12 + (half == 'p' ? 12 : 0);
        pos += space.size() + 2;
        return true;
    }
    return true;
}

// An hour of one or two digits, then its AM/PM when the name gives one; the minutes and
// seconds that follow are read by the pattern.
bool ReadClockHour(std::string_view name, size_t& pos, int& hour)
{
    if (!ReadDigits(name, pos, 1, hour))
        return false;
    if (pos < name.size() && IsDigit(name[pos]))
        hour = hour * 10 + (name[pos++] - '0');
    return true;
}

bool ReadField(std::string_view name, size_t& pos, char code, NameFields& f)
{
    int ignored = 0;
    switch (code) {
    case 'Y':
        return ReadDigits(name, pos, 4, f.year);
    case 'm':
        return ReadDigits(name, pos, 2, f.month);
    case 'd':
        return ReadDigits(name, pos, 2, f.day);
    case 'H':
        return ReadDigits(name, pos, 2, f.hour);
    case 'I':
        return ReadClockHour(name, pos, f.hour);
    case 'M':
        return ReadDigits(name, pos, 2, f.minute);
    case 'S':
        return ReadDigits(name, pos, 2, f.second);
    default:
        return ReadDigits(name, pos, 1, ignored);
    }
}

std::optional<FoundDate> MatchPattern(std::string_view name, std::string_view pattern)
{
    NameFields f;
    size_t pos = 0;
    bool clockHour = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%') {
            const char code = pattern[++i];
            clockHour = clockHour || code == 'I';
            if (!ReadField(name, pos, code, f))
                return std::nullopt;
        } else if (pos >= name.size() || Lower(name[pos++]) != Lower(pattern[i])) {
            return std::nullopt;
        }
    }
    if (clockHour && !ReadDayHalf(name, pos, f.hour))
        return std::nullopt;
    if (pos < name.size() && IsDigit(name[pos]))
        return std::nullopt;
    return CheckedDate(f.year, f.month, f.day, f.hour, f.minute, f.second, std::nullopt);
}

} // namespace

std::optional<FoundDate> DateInName(std::string_view name)
{
    for (const char* pattern : kNamePatterns)
        if (auto found = MatchPattern(name, pattern))
            return found;
    return std::nullopt;
}

} // namespace kairon
