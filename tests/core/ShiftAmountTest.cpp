#include "core/ShiftAmount.h"

#include <gtest/gtest.h>

namespace kairon {
namespace {

constexpr int64_t kSecond = 1000, kMinute = 60 * kSecond, kHour = 60 * kMinute,
                  kDay = 24 * kHour;

TEST(ShiftAmountTest, ReadsDaysHoursMinutesAndSeconds)
{
    const struct {
        const char* name;
        const char* text;
        int64_t milliseconds;
    } kCases[] = {
        {"empty: no shift", "", 0},
        {"blanks only: no shift", "   ", 0},
        {"zero", "0", 0},
        {"an hour back", "-1:00:00", -kHour},
        {"two days and three hours on", "+2 03:00:00", 2 * kDay + 3 * kHour},
        {"a day and an hour and a half back", "-1 01:30:00", -(kDay + kHour + 30 * kMinute)},
        {"days alone", "3", 3 * kDay},
        {"hours and minutes without seconds", "1:30", kHour + 30 * kMinute},
        {"seconds alone in the clock", "0:00:07", 7 * kSecond},
        {"hours past a day without days", "30:00:00", 30 * kHour},
        {"blanks around and between", "  -2   00:00:01 ", -(2 * kDay + kSecond)},
        {"the calendar's whole span", "3652059", kLargestShiftDays * kDay},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto amount = ReadShiftAmount(c.text);
        ASSERT_TRUE(amount.has_value());
        EXPECT_EQ(*amount, c.milliseconds);
    }
}

TEST(ShiftAmountTest, RefusesWhatItCannotRead)
{
    const struct {
        const char* name;
        const char* text;
    } kCases[] = {
        {"a lone sign", "-"},
        {"two signs", "--1:00"},
        {"a sign after the days", "1 -01:00"},
        {"a letter", "1h"},
        {"hours alone with a colon", "1:"},
        {"minutes of 60", "1:60"},
        {"seconds of 60", "0:00:60"},
        {"a fourth part", "1:00:00:00"},
        {"hours of a day beyond 23 after days", "1 24:00:00"},
        {"days without a time after the blank", "1 2"},
        {"a decimal separator", "1.5"},
        {"more days than the calendar holds", "3652060"},
        {"a number too long to be read", "123456789012345678901234567890"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ReadShiftAmount(c.text).has_value());
    }
}

TEST(ShiftAmountTest, TypingReachesTheTextOnlyForWhatAShiftHolds)
{
    for (const char32_t c : {U'0', U'9', U'+', U'-', U':', U' ', U'\b'})
        EXPECT_TRUE(ShiftAcceptsCharacter(c)) << static_cast<int>(c);
    for (const char32_t c : {U'a', U'.', U',', U'\r', U'\n', U'h'})
        EXPECT_FALSE(ShiftAcceptsCharacter(c)) << static_cast<int>(c);
}

} // namespace
} // namespace kairon
