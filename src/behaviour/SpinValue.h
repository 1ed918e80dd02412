#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The value rules of a spin edit (a whole-number field with a range), the same in every
// window: reading its text, setting a value, leaving the field, stepping, typing.
namespace kairon::behaviour {

// The text as a signed 32-bit whole number, or minValue when it is no such number (empty,
// a lone sign, a separator in it, too large). Not clamped.
int32_t ReadSpinValue(std::string_view text, int32_t minValue);

// The text a field shows after its value is set: clamped into the range (no clamping when
// the bounds are equal), in decimal.
std::string SpinValueText(int64_t value, int32_t minValue, int32_t maxValue);

// The text after leaving the field: clamped when the value read lies outside the range,
// otherwise the text as it stands (also a text that is no number).
std::string SpinTextOnLeaving(const std::string& text, int32_t minValue, int32_t maxValue);

// The text after a step of delta (+1 or -1) from the value read; no wrap at the bounds.
std::string SteppedSpinText(std::string_view text, int delta, int32_t minValue, int32_t maxValue);

// Whether typing the character reaches the text: decimal digits, "+", "-", the locale's
// decimal separator and control characters other than Enter. Others are refused (beep).
bool SpinAcceptsCharacter(char32_t c, char32_t decimalSeparator);

} // namespace kairon::behaviour
