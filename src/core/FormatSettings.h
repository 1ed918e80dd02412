#pragma once

#include <array>
#include <string>

#include "core/DateTime.h"

namespace kairon {

// The regional format record that every date text of the preview is written and read with.
// Separators and markers are UTF-8 texts (one character each in practice).
struct FormatSettings {
    // Pattern letters, case ignored: d/dd day, m/mm month, mmm/mmmm month name, yy/yyyy year;
    // "/" stands for DateSeparator; text in quotes is literal.
    std::string shortDateFormat = "m/d/yyyy";
    std::string dateSeparator = "/";
    std::string longTimeFormat = "hh:mm:ss";
    std::string timeSeparator = ":";
    std::string timeAMString = "AM";
    std::string timePMString = "PM";
    std::string decimalSeparator = ".";
    int twoDigitYearCenturyWindow = 50;
    std::array<std::string, 12> shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> longMonthNames{
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
};

// The region's settings made safe to read back: same order and separators, but always a
// numeric month and a four-digit year, and the long time format "hh:mm:ss".
FormatSettings ProgramFormatSettings(const FormatSettings& regional);

// Turns a strftime date pattern ("%d.%m.%Y") into a short date pattern and separator.
void ApplyStrftimeDateFormat(const std::string& strftimePattern, FormatSettings& settings);

// "ddddd tt": the short date, a blank, the time as hh:mm:ss (milliseconds dropped).
std::string FormatPreviewDate(DateTimeValue value, const FormatSettings& settings);

// Reads a date text back; currentYear drives the two-digit-year window and a missing year.
// Throws EConvertError("''<text>'' is not a valid date and time"): two apostrophes each side.
DateTimeValue ParsePreviewDate(const std::string& text, const FormatSettings& settings,
                               int currentYear);

} // namespace kairon
