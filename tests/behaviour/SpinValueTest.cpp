#include "behaviour/SpinValue.h"

#include <gtest/gtest.h>

namespace kairon::behaviour {
namespace {

TEST(SpinValueTest, ReadingTheText)
{
    const struct {
        const char* text;
        int32_t value;
    } kCases[] = {
        {"2010", 2010},
        {"+7", 7},
        {"-11", -11},
        {"2999", 2999},
        {"", -5},
        {"-", -5},
        {"+", -5},
        {"1.5", -5},
        {"1,5", -5},
        {" 1", -5},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", -5},
        {"99999999999", -5},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadSpinValue(c.text, -5), c.value);
    }
}

TEST(SpinValueTest, SettingLeavingAndStepping)
{
    EXPECT_EQ(SpinValueText(5000, 1980, 2100), "2100");
    EXPECT_EQ(SpinValueText(1975, 1980, 2100), "1980");
    EXPECT_EQ(SpinValueText(5000, 3, 3), "5000"); // equal bounds: no clamping
    EXPECT_EQ(SpinTextOnLeaving("5000", 1980, 2100), "2100");
    EXPECT_EQ(SpinTextOnLeaving("2050", 1980, 2100), "2050");
    EXPECT_EQ(SpinTextOnLeaving("", -11, 12), ""); // no number reads as the minimum
    EXPECT_EQ(SpinTextOnLeaving("abc", -11, 12), "abc");
    EXPECT_EQ(SteppedSpinText("12", +1, -11, 12), "12"); // no wrap at the top
    EXPECT_EQ(SteppedSpinText("-11", -1, -11, 12), "-11");
    EXPECT_EQ(SteppedSpinText("5", -1, -11, 12), "4");
    EXPECT_EQ(SteppedSpinText("", +1, 1, 31), "2"); // from the minimum
}

TEST(SpinValueTest, TypingFilter)
{
    for (const char32_t c : {U'0', U'9', U'+', U'-', U',', U'\b', U'\x01'})
        EXPECT_TRUE(SpinAcceptsCharacter(c, U',')) << static_cast<int>(c);
    for (const char32_t c : {U'a', U'r', U'u', U'.', U' ', U'\r', U'\n', U'\u0661'})
        EXPECT_FALSE(SpinAcceptsCharacter(c, U',')) << static_cast<int>(c);
}

} // namespace
} // namespace kairon::behaviour
