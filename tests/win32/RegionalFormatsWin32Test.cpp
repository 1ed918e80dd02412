#include "filetimes/FileTimes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/FormatSettings.h"
#include "support/Dates.h"
#include "support/ReadBack.h"
#include "win32/Win32Files.h"

// The program's date and time patterns made from the short date and time formats of every
// locale the system knows, read as the program reads the user's.
namespace kairon::filetimes {
namespace {

using namespace win32test;
using support::Fields;
using support::FirstMisread;

BOOL CALLBACK AddLocale(LPWSTR name, DWORD, LPARAM names)
{
    reinterpret_cast<std::vector<std::string>*>(names)->push_back(Utf8(name));
    return TRUE;
}

// Every named locale the system enumerates, neutral ones ("en") included.
std::vector<std::string> SystemLocales()
{
    std::vector<std::string> names;
    EnumSystemLocalesEx(AddLocale, LOCALE_ALL, reinterpret_cast<LPARAM>(&names), nullptr);
    std::erase(names, std::string()); // the invariant locale: the empty name is the user's
    return names;
}

// The region's settings of a locale, with month names that show up in any text that
// writes one.
FormatSettings RegionalOf(const std::string& locale)
{
    FormatSettings regional = RegionalFormatSettings(locale);
    regional.longMonthNames.fill("<month>");
    regional.shortMonthNames.fill("<mon>");
    return regional;
}

std::string Text(int y, int mo, int d, int h, int mi, int s, const FormatSettings& settings)
{
    return FormatPreviewDate(EncodeDateTime(Fields(y, mo, d, h, mi, s)), settings);
}

// The runs of digits of a text, and the text between them with its blanks trimmed.
struct Shape {
    std::vector<std::string> numbers, gaps;
};

Shape ShapeOf(const std::string& text)
{
    Shape shape;
    std::string gap;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] < '0' || text[i] > '9') {
            gap += text[i++];
            continue;
        }
        const std::size_t end = text.find_first_not_of("0123456789", i);
        if (!shape.numbers.empty()) {
            const std::size_t first = gap.find_first_not_of(' ');
            shape.gaps.push_back(first == std::string::npos
                                     ? std::string()
                                     : gap.substr(first, gap.find_last_not_of(' ') - first + 1));
        }
        gap.clear();
        shape.numbers.push_back(text.substr(i, end - i));
        i = end == std::string::npos ? text.size() : end;
    }
    return shape;
}

// What Windows itself writes for 2013-11-22 21:04:05 with the locale's short date and time
// formats.
std::pair<std::string, std::string> WindowsTexts(const std::string& locale)
{
    SYSTEMTIME time{};
    time.wYear = 2013, time.wMonth = 11, time.wDay = 22, time.wDayOfWeek = 5;
    time.wHour = 21, time.wMinute = 4, time.wSecond = 5;
    const std::wstring name = Wide(locale);
    wchar_t date[128] = L"", clock[128] = L"";
    GetDateFormatEx(name.c_str(), DATE_SHORTDATE, &time, nullptr, date, 128, nullptr);
    GetTimeFormatEx(name.c_str(), 0, &time, nullptr, clock, 128);
    return {Utf8(date), Utf8(clock)};
}

// The order of a date's fields from its numbers for 22 November 2013: d, m, and y for any
// other number (a year of another calendar included).
std::string FieldOrder(const std::vector<std::string>& numbers)
{
    std::string order;
    for (const std::string& n : numbers)
        order += n == "22" ? 'd' : n == "11" ? 'm' : 'y';
    return order;
}

using PatternKey = std::tuple<std::string, std::string, std::string, std::string>;

TEST(RegionalFormatsWin32Test, EveryLocaleReadsBackEveryDateInItsOwnOrder)
{
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::string> locales = SystemLocales();
    ASSERT_GT(locales.size(), 100u);
    std::map<PatternKey, std::pair<FormatSettings, std::string>> patterns;
    std::string plain; // the locales whose texts fell back to the plain numeric form
    for (const std::string& locale : locales) {
        SCOPED_TRACE(locale);
        const FormatSettings regional = RegionalOf(locale);
        const FormatSettings program = ProgramFormatSettings(regional);
        auto& [settings, names] = patterns[{program.shortDateFormat, program.dateSeparator,
                                            program.longTimeFormat, program.timeSeparator}];
        if (names.empty())
            settings = program;
        names += locale + " ";
        // Each locale with its own markers and decimal separator over a leap year.
        EXPECT_EQ(FirstMisread(program, {{2012, 2012}}), "");

        // A numeric month, a four-digit year, no names, hours on the 24-hour clock.
        const std::string early = Text(5, 5, 20, 21, 1, 2, program);
        EXPECT_EQ(early.find('<'), std::string::npos) << early;
        EXPECT_NE(early.find("0005"), std::string::npos) << early;
        const std::string text = Text(2013, 11, 22, 21, 4, 5, program);
        const Shape shape = ShapeOf(text);
        ASSERT_EQ(shape.numbers.size(), 6u) << text;
        const std::vector<std::string> date(shape.numbers.begin(), shape.numbers.begin() + 3);
        const std::vector<std::string> time(shape.numbers.begin() + 3, shape.numbers.end());
        EXPECT_EQ(time, (std::vector<std::string>{"21", "04", "05"})) << text;
        const std::string order = FieldOrder(date);
        EXPECT_TRUE(order == "dmy" || order == "mdy" || order == "ymd" || order == "ydm") << text;
        EXPECT_NE(std::find(date.begin(), date.end(), "2013"), date.end()) << text;

        // The region's own order of fields, wherever its short date has all three.
        const auto [windowsDate, windowsTime] = WindowsTexts(locale);
        const Shape own = ShapeOf(windowsDate);
        const Shape ownTime = ShapeOf(windowsTime);
        if (own.numbers.size() == 3) {
            EXPECT_EQ(order, FieldOrder(own.numbers)) << windowsDate << " | " << text;
        }
        // The region's separators or units between the fields (blanks aside), unless the
        // pattern fell back to the plain numeric form.
        const std::vector<std::string> dateGaps(shape.gaps.begin(), shape.gaps.begin() + 2);
        const std::vector<std::string> timeGaps(shape.gaps.begin() + 3, shape.gaps.end());
        if (own.gaps != dateGaps || (ownTime.gaps.size() == 2 && ownTime.gaps != timeGaps))
            plain += "  " + locale + ": " + windowsDate + " " + windowsTime + " -> " + text + "\n";
    }
    // Each distinct pattern over a 400-year cycle (1601 to 2000, on both sides of
    // 1899-12-30) and the years 1 and 9999.
    for (const auto& [key, entry] : patterns) {
        const auto& [settings, names] = entry;
        SCOPED_TRACE(names + "| " + settings.shortDateFormat + " | " + settings.longTimeFormat);
        EXPECT_EQ(FirstMisread(settings, {{1601, 2000}, {1, 1}, {9999, 9999}}), "");
    }
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%zu locales, %zu distinct program patterns, %.1f s\n", locales.size(),
                patterns.size(), seconds);
    // None of the locales wine knows needs the plain form; a system whose data makes one
    // need it shows it here.
    EXPECT_EQ(plain, "");
}

TEST(RegionalFormatsWin32Test, LocalesWriteDatesAsTheRegionDoes)
{
    // The short date and time formats as wine 8 gives them, then the program's text.
    const struct {
        const char* locale;
        const char* seventh; // 2013-05-07 21:04:05
    } kCases[] = {
        {"ja-JP", "2013/5/7 21:04:05"},             // yyyy/M/d, H:mm:ss
        {"zh-CN", "2013/5/7 21:04:05"},             // yyyy/M/d, HH:mm:ss
        {"ko-KR", "2013.5.7. 21:04:05"},            // yyyy. M. d., tt h:mm:ss
        {"ar-SA", "7\u200F/5\u200F/2013 21:04:05"}, // d<RLM>/M<RLM>/yyyy, h:mm:ss tt
        {"de-DE", "7.5.2013 21:04:05"},             // d.M.yyyy, HH:mm:ss
        {"en-US", "5/7/2013 21:04:05"},             // M/d/yyyy, h:mm:ss tt
        {"hu-HU", "2013.05.07. 21:04:05"},          // yyyy. MM. dd., H:mm:ss
        {"bg-BG", "7.05.2013\u202Fг. 21:04:05"},    // d.MM.yyyy<NNBSP>'г'., H:mm:ss 'ч'.
        {"fr-CA", "2013-05-07 21 h 04 min 05 s"},   // yyyy-MM-dd, HH 'h' mm 'min' ss 's'
        {"nds-DE", "7.5.2013 Klock 21.04:05"},      // d.M.yyyy, 'Klock' H.mm:ss
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.locale);
        const FormatSettings regional = RegionalOf(c.locale);
        const FormatSettings program = ProgramFormatSettings(regional);
        const auto [windowsDate, windowsTime] = WindowsTexts(c.locale);
        std::printf("%s: %s | %s -> %s | %s -> %s\n", c.locale, regional.shortDateFormat.c_str(),
                    regional.longTimeFormat.c_str(), windowsDate.c_str(), windowsTime.c_str(),
                    Text(2013, 5, 7, 21, 4, 5, program).c_str());
        EXPECT_EQ(Text(2013, 5, 7, 21, 4, 5, program), c.seventh);
        EXPECT_EQ(ParsePreviewDate(Text(2013, 5, 7, 21, 4, 5, program), program, 2013),
                  EncodeDateTime(Fields(2013, 5, 7, 21, 4, 5)));
    }
}

} // namespace
} // namespace kairon::filetimes
