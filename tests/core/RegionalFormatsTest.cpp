#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/FormatSettings.h"
#include "support/Dates.h"
#include "support/LocaleSources.h"

namespace kairon {
namespace {

using support::Fields;

// The region's settings as the POSIX build reads them from a locale.
FormatSettings RegionalSettingsOf(const support::LocaleDates& locale)
{
    FormatSettings s;
    ApplyStrftimeDateFormat(locale.dateFormat, s);
    ApplyStrftimeTimeFormat(locale.timeFormat, s);
    s.timeAMString = locale.am.empty() ? "AM" : locale.am;
    s.timePMString = locale.pm.empty() ? "PM" : locale.pm;
    s.decimalSeparator = locale.decimalPoint.empty() ? "." : locale.decimalPoint;
    // Names that show up in a text if a month or weekday name were ever written.
    s.longMonthNames.fill("<month>");
    s.shortMonthNames.fill("<mon>");
    return s;
}

std::vector<support::LocaleDates> GlibcLocales()
{
    return support::LocaleSourceReader(support::kLocaleSources).all();
}

std::string Text(int y, int mo, int d, int h, int mi, int s, const FormatSettings& settings)
{
    return FormatPreviewDate(EncodeDateTime(Fields(y, mo, d, h, mi, s)), settings);
}

using SettingsKey = std::tuple<std::string, std::string, std::string, std::string, std::string,
                               std::string, std::string>;

SettingsKey KeyOf(const FormatSettings& s)
{
    return {s.shortDateFormat, s.dateSeparator,  s.longTimeFormat,  s.timeSeparator,
            s.timeAMString,    s.timePMString, s.decimalSeparator};
}

// Every day of a 400-year cycle (1601 to 2000, both sides of 1899-12-30) and of the years
// 1 and 9999, each at one of a few times of day with hours of zero, one and two digits;
// the first text that does not read back as the same second, or nothing.
std::string FirstMisread(const FormatSettings& settings)
{
    constexpr DateFields kTimes[] = {{0, 0, 0, 0, 0, 0, 0},   {0, 0, 0, 7, 5, 9, 0},
                                     {0, 0, 0, 23, 59, 59, 0}, {0, 0, 0, 12, 0, 1, 0},
                                     {0, 0, 0, 9, 1, 2, 0},    {0, 0, 0, 21, 4, 5, 0},
                                     {0, 0, 0, 1, 30, 0, 0}};
    const auto days = [](int fromYear, int toYear) {
        return std::pair{static_cast<long>(EncodeDate(fromYear, 1, 1)),
                         static_cast<long>(EncodeDate(toYear, 12, 31))};
    };
    for (const auto& [first, last] : {days(1601, 2000), days(1, 1), days(9999, 9999)}) {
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

TEST(RegionalFormatsTest, EveryGlibcLocaleReadsBackEveryDate)
{
    // Locales that come to the same program settings share one sweep.
    std::map<SettingsKey, std::pair<FormatSettings, std::string>> distinct;
    for (const support::LocaleDates& locale : GlibcLocales()) {
        const FormatSettings program = ProgramFormatSettings(RegionalSettingsOf(locale));
        auto& [settings, names] = distinct[KeyOf(program)];
        settings = program;
        names += locale.name + " ";
        // Numeric month, four-digit year, hours on the 24-hour clock.
        const std::string text = Text(5, 5, 20, 21, 1, 2, program);
        EXPECT_EQ(text.find('<'), std::string::npos) << locale.name << ": " << text;
        EXPECT_NE(text.find("0005"), std::string::npos) << locale.name << ": " << text;
        EXPECT_NE(text.find("05"), std::string::npos) << locale.name << ": " << text;
        EXPECT_NE(text.find("21"), std::string::npos) << locale.name << ": " << text;
    }
    ASSERT_FALSE(distinct.empty()) << "no locale sources in " << support::kLocaleSources;
    for (const auto& [key, entry] : distinct) {
        const auto& [settings, names] = entry;
        SCOPED_TRACE(names + "| " + settings.shortDateFormat + " | " + settings.longTimeFormat);
        EXPECT_EQ(FirstMisread(settings), "");
    }
}

TEST(RegionalFormatsTest, GlibcLocalesWriteDatesAsTheRegionDoes)
{
    const struct {
        const char* locale;
        const char* twentieth; // 2013-05-20 09:01:02
        const char* seventh;   // 2013-05-07 21:04:05
    } kCases[] = {
        {"ja_JP", "2013年05月20日 09時01分02秒", "2013年05月07日 21時04分05秒"},
        {"zh_CN", "2013年05月20日 09时01分02秒", "2013年05月07日 21时04分05秒"},
        {"ko_KR", "2013년 05월 20일 09시 01분 02초", "2013년 05월 07일 21시 04분 05초"},
        {"ar_SA", "20 05 2013 09:01:02", "7 05 2013 21:04:05"},
        {"de_DE", "20.05.2013 09:01:02", "07.05.2013 21:04:05"},
        {"en_US", "05/20/2013 09:01:02", "05/07/2013 21:04:05"},
        {"hu_HU", "2013-05-20 09:01:02", "2013-05-07 21:04:05"},
        {"fr_CA", "2013-05-20 09:01:02", "2013-05-07 21:04:05"},
        {"fi_FI", "20.05.2013 09.01.02", "07.05.2013 21.04.05"},
        {"ar_EG", "20 05, 2013 09:01:02", "07 05, 2013 21:04:05"},
        {"ce_RU", "2013.20.05 09:01:02", "2013.07.05 21:04:05"},
        {"bo_CN",
         "པསྱི་ལོ2013ཟལ05ཚེས20 ཆུ་ཚོད09ཀསར་མ01ཀསར་ཆ02",
         "པསྱི་ལོ2013ཟལ05ཚེས07 ཆུ་ཚོད21ཀསར་མ04ཀསར་ཆ05"},
    };
    support::LocaleSourceReader reader(support::kLocaleSources);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.locale);
        const auto locale = reader.locale(c.locale);
        ASSERT_TRUE(locale.has_value());
        const FormatSettings program = ProgramFormatSettings(RegionalSettingsOf(*locale));
        EXPECT_EQ(Text(2013, 5, 20, 9, 1, 2, program), c.twentieth);
        EXPECT_EQ(Text(2013, 5, 7, 21, 4, 5, program), c.seventh);
        EXPECT_EQ(ParsePreviewDate(c.seventh, program, 2013),
                  EncodeDateTime(Fields(2013, 5, 7, 21, 4, 5)));
    }
}

} // namespace
} // namespace kairon
