#include "core/FormatSettings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/Dates.h"

namespace kairon {
namespace {

using support::Fields;

FormatSettings Settings(const char* shortDate, const char* dateSep, const char* timeSep = ":")
{
    FormatSettings s;
    s.shortDateFormat = shortDate;
    s.dateSeparator = dateSep;
    s.timeSeparator = timeSep;
    return s;
}

constexpr int kYear = 2013; // the "current year" of every reading

TEST(FormatSettingsTest, FormatPreviewDate)
{
    FormatSettings units = Settings("yyyy\"年\"m\"月\"d\"日\"", "/");
    units.longTimeFormat = "h\"時\"mm\"分\"s\"秒\"";
    FormatSettings twelveHour = Settings("m/d/yyyy", ".", "-");
    twelveHour.longTimeFormat = "tt h:m";
    const struct {
        const char* name;
        FormatSettings settings;
        DateFields at;
        const char* expected;
    } kCases[] = {
        {"d.m.y with dots", Settings("dd/mm/yyyy", "."), Fields(2013, 3, 2, 14, 5, 9, 750),
         "02.03.2013 14:05:09"},
        {"milliseconds dropped, not rounded", Settings("dd/mm/yyyy", "."),
         Fields(2013, 3, 2, 14, 5, 9, 999), "02.03.2013 14:05:09"},
        {"m/d/yyyy unpadded", Settings("m/d/yyyy", "/"), Fields(2013, 3, 2, 9, 5),
         "3/2/2013 09:05:00"},
        {"24-hour clock", Settings("m/d/yyyy", "/"), Fields(2013, 3, 2, 21, 5),
         "3/2/2013 21:05:00"},
        {"year first, upper case letters", Settings("YYYY/MM/DD", "-"),
         Fields(2013, 12, 24, 0, 0, 1), "2013-12-24 00:00:01"},
        {"month names", Settings("d mmm yyyy", "/"), Fields(2013, 3, 2), "2 Mar 2013 00:00:00"},
        {"long month names", Settings("dd. MMMM yyyy", "."), Fields(2013, 9, 2),
         "02. September 2013 00:00:00"},
        {"two-digit year", Settings("dd/mm/yy", "."), Fields(1963, 3, 2), "02.03.63 00:00:00"},
        {"y and yyy", Settings("y yyy", "/"), Fields(2005, 1, 1), "05 2005 00:00:00"},
        {"year padded to four digits", Settings("yyyy/m/d", "-"), Fields(5, 1, 1),
         "0005-1-1 00:00:00"},
        {"quoted text", Settings("'d/m' d/\"y\" m", "."), Fields(2013, 3, 2), "d/m 2.y 3 00:00:00"},
        {"UTF-8 separators", Settings("yyyy/mm/dd", "\xC2\xB7", "\xE2\x88\xB6"),
         Fields(2013, 3, 2, 1, 2, 3),
         "2013\xC2\xB7"
         "03\xC2\xB7"
         "02 01\xE2\x88\xB6"
         "02\xE2\x88\xB6"
         "03"},
        {"before 1899", Settings("dd/mm/yyyy", "."), Fields(1850, 6, 15, 6, 30),
         "15.06.1850 06:30:00"},
        {"units", units, Fields(2013, 5, 7, 21, 4, 5), "2013年5月7日 21時04分05秒"},
        {"a time pattern without quoted text keeps hh:mm:ss", twelveHour,
         Fields(2013, 5, 7, 21, 4, 5), "5.7.2013 21-04-05"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatPreviewDate(EncodeDateTime(c.at), c.settings), c.expected);
    }
}

TEST(FormatSettingsTest, EveryDayOfAYearFormatsAndReadsBack)
{
    const FormatSettings kPatterns[] = {Settings("dd/mm/yyyy", "."), Settings("m/d/yy", "/"),
                                        Settings("yyyy/m/d", "-"),
                                        Settings("d/mm/yyyy", "\xC2\xB7")};
    for (const FormatSettings& settings : kPatterns) {
        SCOPED_TRACE(settings.shortDateFormat);
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= DaysInMonth(2012, m); ++d) {
                const DateFields at =
                    Fields(2012, m, d, (d * 7) % 24, (d * 13) % 60, (m * 5) % 60, 999);
                const std::string text = FormatPreviewDate(EncodeDateTime(at), settings);
                DateFields back = at;
                back.millisecond = 0;
                ASSERT_EQ(DecodeDateTime(ParsePreviewDate(text, settings, kYear)), back) << text;
            }
        }
    }
}

// A date's text reads back as a date whose text is the same: Start shows a written file's
// Old date as its New date's text, without making it again.
TEST(FormatSettingsTest, ATextReadsBackAsADateOfTheSameText)
{
    FormatSettings units = Settings("yyyy\"年\"m\"月\"d\"日\"", "/");
    units.longTimeFormat = "h\"時\"mm\"分\"s\"秒\"";
    FormatSettings twelveHour = Settings("m/d/yyyy", ".", "-");
    twelveHour.longTimeFormat = "tt h:m";
    // (Month names and a year written twice do not read back at all.)
    const FormatSettings kPatterns[] = {Settings("dd/mm/yyyy", "."), Settings("m/d/yy", "/"),
                                        Settings("yyyy/m/d", "-"),   units,
                                        twelveHour,                  ProgramFormatSettings(twelveHour)};
    for (const FormatSettings& settings : kPatterns) {
        SCOPED_TRACE(settings.shortDateFormat + " " + settings.longTimeFormat);
        int readBack = 0;
        for (int step = 0; step < 2000; ++step) {
            // Days of many years, at every hour, minute and second, with milliseconds.
            const DateTimeValue value = -693500.0 + step * 1523.123456789;
            const std::string text = FormatPreviewDate(value, settings);
            DateTimeValue back = 0;
            try {
                back = ParsePreviewDate(text, settings, kYear);
            } catch (const EConvertError&) {
                continue; // a text that does not read back never stands for another
            }
            ASSERT_EQ(FormatPreviewDate(EncodeDateTime(DecodeDateTime(back)), settings), text);
            ++readBack;
        }
        EXPECT_GT(readBack, 1000);
    }
}

TEST(FormatSettingsTest, ParsePreviewDate)
{
    const FormatSettings mdy = Settings("m/d/yyyy", "/");
    const FormatSettings dmy = Settings("dd/mm/yyyy", ".");
    const FormatSettings dmy2 = Settings("dd/mm/yy", ".");
    const FormatSettings ymd = Settings("yyyy/mm/dd", "-");
    FormatSettings utf8 = Settings("yyyy/mm/dd", "\xE5\xB9\xB4", "\xE6\x99\x82"); // 年, 時
    utf8.timeAMString = "\xE5\x8D\x88\xE5\x89\x8D";                               // 午前
    utf8.timePMString = "\xE5\x8D\x88\xE5\xBE\x8C";                               // 午後
    FormatSettings units = Settings("yyyy\"年\"m\"月\"d\"日\"", "/");
    units.longTimeFormat = "hh\"時\"mm\"分\"ss\"秒\"";
    FormatSettings units2 = units;
    units2.shortDateFormat = "yy\"年\"mm\"月\"dd\"日\"";
    const FormatSettings yearDayMonth = Settings("yyyy\".\"dd\".\"mm", "-");
    const struct {
        const char* name;
        const FormatSettings& settings;
        const char* text;
        DateFields expected;
    } kCases[] = {
        {"month/day/year", mdy, "3/2/2013 14:05:09", Fields(2013, 3, 2, 14, 5, 9)},
        {"units", units, "2013年5月20日 9時1分2秒", Fields(2013, 5, 20, 9, 1, 2)},
        {"units with blanks around them", units, " 2013 年 05 月 20 日  09 時 01 分 02 秒 ",
         Fields(2013, 5, 20, 9, 1, 2)},
        {"units, hours and minutes", units, "2013年5月20日 9時1分", Fields(2013, 5, 20, 9, 1)},
        {"units, hours alone", units, "2013年5月20日 9時", Fields(2013, 5, 20, 9)},
        {"units, the date alone", units, "2013年5月20日", Fields(2013, 5, 20)},
        {"units, the last unit left out", units, "2013年5月20 9時1分2",
         Fields(2013, 5, 20, 9, 1, 2)},
        {"units, afternoon marker", units, "2013年5月20日 PM 9時1分2秒",
         Fields(2013, 5, 20, 21, 1, 2)},
        {"units, two-digit year", units2, "60年03月02日 10時00分00秒", Fields(2060, 3, 2, 10)},
        {"units, time alone", units, "14時05分09秒", Fields(1899, 12, 30, 14, 5, 9)},
        {"the pattern's own order", yearDayMonth, "2013.20.05 09:01:02",
         Fields(2013, 5, 20, 9, 1, 2)},
        {"day/month/year", Settings("d/m/yyyy", "/"), "3/2/2013 14:05:09",
         Fields(2013, 2, 3, 14, 5, 9)},
        {"year-month-day", ymd, "2013-03-02 14:05:09", Fields(2013, 3, 2, 14, 5, 9)},
        {"two-digit year 60", dmy2, "02.03.60 10:00:00", Fields(2060, 3, 2, 10)},
        {"two-digit year 63", dmy2, "02.03.63 10:00:00", Fields(1963, 3, 2, 10)},
        {"one-digit year", dmy2, "02.03.5 10:00:00", Fields(2005, 3, 2, 10)},
        {"three-digit year as written", dmy, "02.03.013 10:00:00", Fields(13, 3, 2, 10)},
        {"two numbers take the current year", dmy, "2.3 10:00", Fields(kYear, 3, 2, 10)},
        {"two numbers month first", ymd, "3-2 10:00", Fields(kYear, 3, 2, 10)},
        {"blanks around separators", mdy, "  3 / 2 /2013   14 : 05 : 09",
         Fields(2013, 3, 2, 14, 5, 9)},
        {"leading text skipped", mdy, "date: 3/2/2013 14:05:09", Fields(2013, 3, 2, 14, 5, 9)},
        {"text before the time skipped", mdy, "3/2/2013 at 14:05", Fields(2013, 3, 2, 14, 5)},
        {"milliseconds", mdy, "3/2/2013 14:05:09.250", Fields(2013, 3, 2, 14, 5, 9, 250)},
        {"hours alone", mdy, "3/2/2013 14", Fields(2013, 3, 2, 14)},
        {"date alone", mdy, "3/2/2013", Fields(2013, 3, 2)},
        {"a last single digit is no time", mdy, "3/2/2013 5", Fields(2013, 3, 2)},
        {"PM after the time", mdy, "3/2/2013 2:05 PM", Fields(2013, 3, 2, 14, 5)},
        {"12 am is midnight", mdy, "3/2/2013 12:30 am", Fields(2013, 3, 2, 0, 30)},
        {"12 pm is noon", mdy, "3/2/2013 12:30pm", Fields(2013, 3, 2, 12, 30)},
        {"PM before the time", mdy, "3/2/2013 PM 2:05", Fields(2013, 3, 2, 14, 5)},
        {"time alone", mdy, "14:05:09", Fields(1899, 12, 30, 14, 5, 9)},
        {"time alone with a marker", mdy, "  2:30 pm  ", Fields(1899, 12, 30, 14, 30)},
        {"before 1899", dmy, "15.06.1850 06:30:00", Fields(1850, 6, 15, 6, 30)},
        {"UTF-8 separators and markers", utf8,
         "2013\xE5\xB9\xB4"
         "3\xE5\xB9\xB4"
         "2 \xE5\x8D\x88\xE5\xBE\x8C"
         "2\xE6\x99\x82"
         "5",
         Fields(2013, 3, 2, 14, 5)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeDateTime(ParsePreviewDate(c.text, c.settings, kYear)), c.expected);
    }
    EXPECT_EQ(ParsePreviewDate("15.06.1850 06:30:00", dmy, kYear),
              EncodeDate(1850, 6, 15) - EncodeTime(6, 30, 0, 0));
}

TEST(FormatSettingsTest, ParsePreviewDateFailures)
{
    const FormatSettings mdy = Settings("m/d/yyyy", "/");
    const FormatSettings dmy = Settings("dd/mm/yyyy", ".");
    const FormatSettings names = Settings("dd mmm yyyy", "/");
    FormatSettings units = Settings("yyyy\"年\"mm\"月\"dd\"日\"", "/");
    units.longTimeFormat = "hh\"時\"mm\"分\"ss\"秒\"";
    const std::string namesText =
        FormatPreviewDate(EncodeDateTime(Fields(2013, 3, 2, 14, 5, 9)), names);
    const struct {
        const char* name;
        const FormatSettings& settings;
        std::string text;
    } kCases[] = {
        {"garbage", mdy, "garbage"},
        {"empty", mdy, ""},
        {"a month-name pattern", names, namesText},
        {"31 April", dmy, "31.04.2013 10:00:00"},
        {"29 February of a common year", dmy, "29.02.2013"},
        {"year 0", dmy, "01.01.0000"},
        {"hour 24", mdy, "3/2/2013 24:00"},
        {"minute 60", mdy, "3/2/2013 14:60"},
        {"millisecond 1000", mdy, "3/2/2013 14:05:09.1000"},
        {"hour 13 PM", mdy, "3/2/2013 13:00 PM"},
        {"hour 0 AM", mdy, "3/2/2013 0:30 AM"},
        {"a separator without its number", mdy, "3/2/2013 14:"},
        {"a date separator without its number", mdy, "3/2/"},
        {"time alone with trailing text", mdy, "14:05 x"},
        {"another unit between the fields", units, "2013年05年20日 09時01分02秒"},
        {"no unit between the fields", units, "2013 05 20 09:01:02"},
        {"units, two numbers", units, "05月20日 09時01分02秒"},
        {"units, 31 April", units, "2013年04月31日 09時01分02秒"},
        {"units, minute 60", units, "2013年04月30日 09時60分02秒"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        try {
            ParsePreviewDate(c.text, c.settings, kYear);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "''" + c.text + "'' is not a valid date and time");
        }
    }
    EXPECT_EQ(namesText, "02 Mar 2013 14:05:09");
}

TEST(FormatSettingsTest, ProgramFormatSettings)
{
    const struct {
        const char* regional;
        const char* expected;
    } kCases[] = {
        {"M/d/yyyy", "M/d/yyyy"},       {"dd/MM/yy", "dd/MM/yyyy"},
        {"d/MMM/yyyy", "d/mm/yyyy"},    {"dd/MMMM/y", "dd/mm/yyyy"},
        {"yy/mm/dd", "yyyy/mm/dd"},     {"'Day' d/m/yy", "'Day' d/m/yyyy"},
        {"dddd, d/M/yyyy", "d/M/yyyy"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.regional);
        FormatSettings regional = Settings(c.regional, ".", "\xE2\x88\xB6");
        regional.longTimeFormat = "h:mm:ss tt";
        const FormatSettings program = ProgramFormatSettings(regional);
        EXPECT_EQ(program.shortDateFormat, c.expected);
        EXPECT_EQ(program.longTimeFormat, "hh:mm:ss");
        EXPECT_EQ(program.dateSeparator, ".");
        EXPECT_EQ(program.timeSeparator, "\xE2\x88\xB6");
    }
}

TEST(FormatSettingsTest, ApplyStrftimeDateFormat)
{
    const struct {
        const char* strftime;
        const char* shortDate;
        const char* separator;
    } kCases[] = {
        {"%d.%m.%Y", "dd/mm/yyyy", "."},
        {"%m/%d/%y", "mm/dd/yy", "/"},
        {"%Y-%m-%d", "yyyy/mm/dd", "-"},
        {"%D", "mm/dd/yy", "/"},
        {"%F", "yyyy/mm/dd", "-"},
        {"%e %b %Y", "d/mmm/yyyy", " "},
        {"%d %B %Y", "dd/mmmm/yyyy", " "},
        {"%-d.%-m.%Y", "d/m/yyyy", "."},
        {"%Y. %m. %d.", "yyyy/mm/dd\".\"", "."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.strftime);
        FormatSettings settings;
        ApplyStrftimeDateFormat(c.strftime, settings);
        EXPECT_EQ(settings.shortDateFormat, c.shortDate);
        EXPECT_EQ(settings.dateSeparator, c.separator);
    }
    // A pattern made from the region's D_FMT reads back what it writes.
    FormatSettings hungarian;
    ApplyStrftimeDateFormat("%Y. %m. %d.", hungarian);
    const DateTimeValue v = EncodeDateTime(Fields(2013, 3, 2, 14, 5, 9));
    EXPECT_EQ(FormatPreviewDate(v, hungarian), "2013.03.02. 14:05:09");
    EXPECT_EQ(ParsePreviewDate(FormatPreviewDate(v, hungarian), hungarian, kYear), v);
}

} // namespace
} // namespace kairon
