#include "behaviour/SpinValue.h"

#include <algorithm>
#include <limits>

namespace kairon::behaviour {

int32_t ReadSpinValue(std::string_view text, int32_t minValue)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        return minValue;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return minValue;
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > kLimit)
            return minValue;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max())
        return minValue;
    return static_cast<int32_t>(value);
}

std::string SpinValueText(int64_t value, int32_t minValue, int32_t maxValue)
{
    if (minValue != maxValue)
        value = std::clamp<int64_t>(value, minValue, maxValue);
    return std::to_string(value);
}

std::string SpinTextOnLeaving(const std::string& text, int32_t minValue, int32_t maxValue)
{
    const int32_t value = ReadSpinValue(text, minValue);
    if (value < minValue || value > maxValue)
        return SpinValueText(value, minValue, maxValue);
    return text;
}

std::string SteppedSpinText(std::string_view text, int delta, int32_t minValue, int32_t maxValue)
{
    return SpinValueText(int64_t{ReadSpinValue(text, minValue)} + delta, minValue, maxValue);
}

bool SpinAcceptsCharacter(char32_t c, char32_t decimalSeparator)
{
    if (c == U'\r' || c == U'\n')
        return false;
    if (c < 32 || c == 127)
        return true;
    return (c >= U'0' && c <= U'9') || c == U'+' || c == U'-' || c == decimalSeparator;
}

} // namespace kairon::behaviour
