#pragma once

#include <array>
#include <string>

#include "core/DateTime.h"

namespace kairon {

// The regional format record that every date text of the preview is written and read with.
// Separators and markers are UTF-8 texts (one character each in practice).
struct FormatSettings {
    // Pattern letters, case ignored: d/dd day, ddd/dddd weekday name, m/mm month, mmm/mmmm
    // month name, yy/yyyy year; "/" stands for DateSeparator; text in quotes is literal.
    // Quoted text between the three fields (年, 月) is read back as written, the fields in
    // the pattern's order.
    std::string shortDateFormat = "m/d/yyyy";
    std::string dateSeparator = "/";
    // Pattern letters, case ignored: h/hh hour (on the 12-hour clock with tt), m/mm (or
    // n/nn) minute, s/ss second, tt the morning or afternoon marker; ":" stands for
    // TimeSeparator; text in quotes is literal. A date text's time has hours, minutes and
    // seconds of two digits on the 24-hour clock with TimeSeparator between them or, when
    // quoted text stands between the fields (時, 分), with the pattern's text between and
    // around them, which is read back as written.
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

// The program's settings made from the region's: its order of fields and its separators or
// units around them, always a numeric month, a four-digit year and hours, minutes and
// seconds of two digits on the 24-hour clock, so that every date of years 1 to 9999 reads
// back to the second; the plain numeric form of the region's order where that cannot be.
FormatSettings ProgramFormatSettings(const FormatSettings& regional);

// Turns a strftime date pattern ("%d.%m.%Y") into a short date pattern and separator.
void ApplyStrftimeDateFormat(const std::string& strftimePattern, FormatSettings& settings);

// Turns a strftime time pattern ("%H:%M:%S", "%H時%M分%S秒") into a long time format and
// time separator.
void ApplyStrftimeTimeFormat(const std::string& strftimePattern, FormatSettings& settings);

// Turns a Windows short date picture ("dd.MM.yyyy", "yyyy'年'M'月'd'日'") into a short
// date pattern and separator.
void ApplyWindowsDateFormat(const std::string& picture, FormatSettings& settings);

// Turns a Windows time picture ("HH:mm:ss", "tt h:mm:ss") into a long time format and time
// separator.
void ApplyWindowsTimeFormat(const std::string& picture, FormatSettings& settings);

// "ddddd tt": the short date, a blank, the time as hh:mm:ss or with the units of the long
// time format (milliseconds dropped).
std::string FormatPreviewDate(DateTimeValue value, const FormatSettings& settings);

// Reads a date text back; currentYear drives the two-digit-year window and a missing year.
// Throws EConvertError("''<text>'' is not a valid date and time"): two apostrophes each side.
DateTimeValue ParsePreviewDate(const std::string& text, const FormatSettings& settings,
                               int currentYear);

} // namespace kairon
