// The program's date and time patterns made from a region's: the region's own patterns
// (strftime's or Windows' pictures) turned into the format record's letters, and the
// program's settings made from those so that every text written reads back.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/FormatSettings.h"
#include "core/PatternLayout.h"

namespace kairon {
namespace {

using pattern::Kind;

// One piece of a region's pattern in the record's letters: a field ("dd", "mmm", "hh"),
// a name that stands beside the fields ("dddd" for a weekday, "tt" for a marker, nothing
// for a zone or an era), or literal text as written.
struct RegionPiece {
    enum Type { Field, Name, Text } type;
    std::string text;
};

void AppendText(std::vector<RegionPiece>& pieces, std::string_view text)
{
    if (pieces.empty() || pieces.back().type != RegionPiece::Text)
        pieces.push_back({RegionPiece::Text, {}});
    pieces.back().text += text;
}

std::string TrimBlanks(const std::string& s)
{
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return s;
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string Quoted(const std::string& literal)
{
    const char quote = literal.find('"') == std::string::npos ? '"' : '\'';
    return quote + literal + quote;
}

// The record's pattern: when every gap between two fields holds the same separator
// (blanks aside), each gap becomes the placeholder and separator that separator; else the
// gaps stay as written, quoted, and separator becomes the first gap's text.
std::string JoinPieces(const std::vector<RegionPiece>& pieces, char placeholder,
                       std::string& separator)
{
    const auto between = [&](std::size_t i) {
        return i > 0 && i + 1 < pieces.size() && pieces[i - 1].type == RegionPiece::Field &&
               pieces[i + 1].type == RegionPiece::Field;
    };
    std::vector<std::string> gaps;
    std::size_t fields = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        fields += pieces[i].type == RegionPiece::Field;
        if (between(i))
            gaps.push_back(TrimBlanks(pieces[i].text));
    }
    bool uniform = !gaps.empty() && gaps.size() + 1 == fields;
    for (const std::string& gap : gaps)
        uniform = uniform && gap == gaps.front();
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const RegionPiece& p = pieces[i];
        if (p.type != RegionPiece::Text)
            out += p.text;
        else if (uniform && between(i))
            out += placeholder;
        else
            out += Quoted(p.text);
    }
    if (!gaps.empty() && !gaps.front().empty())
        separator = gaps.front();
    return out;
}

// The record's letters for one strftime conversion of a date or a time.
RegionPiece StrftimePiece(char conversion, bool unpadded)
{
    switch (conversion) {
    case 'd':
        return {RegionPiece::Field, unpadded ? "d" : "dd"};
    case 'e':
        return {RegionPiece::Field, "d"};
    case 'm':
        return {RegionPiece::Field, unpadded ? "m" : "mm"};
    case 'y':
        return {RegionPiece::Field, "yy"};
    case 'Y':
        return {RegionPiece::Field, "yyyy"};
    case 'b':
    case 'h':
        return {RegionPiece::Field, "mmm"};
    case 'B':
        return {RegionPiece::Field, "mmmm"};
    case 'a':
        return {RegionPiece::Name, "ddd"};
    case 'A':
        return {RegionPiece::Name, "dddd"};
    case 'H':
    case 'I':
        return {RegionPiece::Field, unpadded ? "h" : "hh"};
    case 'k':
    case 'l':
        return {RegionPiece::Field, "h"};
    case 'M':
        return {RegionPiece::Field, "mm"};
    case 'S':
        return {RegionPiece::Field, "ss"};
    case 'p':
    case 'P':
        return {RegionPiece::Name, "tt"};
    default:
        return {RegionPiece::Name, {}}; // zones, eras and the like: shown by no letter
    }
}

// A strftime pattern in pieces. glibc's flags and the E and O modifiers are read over ("-"
// asks for no padding); %C before a two-digit year makes the year of four digits.
void SplitStrftime(std::string_view pattern, std::vector<RegionPiece>& pieces)
{
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        if (pattern[pos] != '%' || pos + 1 == pattern.size()) {
            AppendText(pieces, pattern.substr(pos++, 1));
            continue;
        }
        bool unpadded = false;
        const auto conversionAt = [&](std::size_t at) {
            while (at < pattern.size() &&
                   std::string_view("-_0^#EO").find(pattern[at]) != std::string_view::npos)
                unpadded = unpadded || pattern[at++] == '-';
            return at;
        };
        pos = conversionAt(pos + 1);
        if (pos == pattern.size())
            break;
        const char conversion = pattern[pos++];
        if (conversion == 'D')
            SplitStrftime("%m/%d/%y", pieces);
        else if (conversion == 'F')
            SplitStrftime("%Y-%m-%d", pieces);
        else if (conversion == 'T')
            SplitStrftime("%H:%M:%S", pieces);
        else if (conversion == 'R')
            SplitStrftime("%H:%M", pieces);
        else if (conversion == 'r')
            SplitStrftime("%I:%M:%S %p", pieces);
        else if (conversion == '%')
            AppendText(pieces, "%");
        else if (const std::size_t year = conversionAt(pos + 1);
                 conversion == 'C' && pos < pattern.size() && pattern[pos] == '%' &&
                 year < pattern.size() && pattern[year] == 'y') {
            pieces.push_back({RegionPiece::Field, "yyyy"});
            pos = year + 1;
        } else
            pieces.push_back(StrftimePiece(conversion, unpadded));
    }
}

std::size_t RunLength(std::string_view s, std::size_t pos)
{
    std::size_t end = pos;
    while (end < s.size() && s[end] == s[pos])
        ++end;
    return end - pos;
}

// The record's letters for a run of one letter of a Windows date or time picture.
RegionPiece WindowsPiece(char letter, std::size_t count, Kind kind)
{
    const auto letters = [](const char* name, std::size_t n) { return std::string(n, name[0]); };
    if (kind == Kind::Date) {
        switch (letter) {
        case 'd':
            return {count <= 2 ? RegionPiece::Field : RegionPiece::Name, letters("d", count)};
        case 'M':
        case 'm':
            return {RegionPiece::Field, letters("m", std::min<std::size_t>(count, 4))};
        case 'y':
            return {RegionPiece::Field, count <= 2 ? "yy" : "yyyy"};
        case 'g':
            return {RegionPiece::Name, {}}; // the era
        default:
            return {RegionPiece::Text, letters(&letter, count)};
        }
    }
    switch (letter) {
    case 'h':
    case 'H':
        return {RegionPiece::Field, count == 1 ? "h" : "hh"};
    case 'm':
        return {RegionPiece::Field, count == 1 ? "m" : "mm"};
    case 's':
        return {RegionPiece::Field, count == 1 ? "s" : "ss"};
    case 't':
        return {RegionPiece::Name, "tt"};
    default:
        return {RegionPiece::Text, letters(&letter, count)};
    }
}

// A Windows picture ("dd.MM.yyyy", "yyyy'年'M'月'd'日'", "tt h:mm:ss") in pieces; text in
// single quotes is literal, and two quotes stand for one.
std::vector<RegionPiece> SplitWindowsPicture(std::string_view picture, Kind kind)
{
    std::vector<RegionPiece> pieces;
    for (std::size_t pos = 0; pos < picture.size();) {
        if (picture[pos] == '\'') {
            const std::size_t close = std::min(picture.find('\'', pos + 1), picture.size());
            AppendText(pieces, close == pos + 1 ? "'" : picture.substr(pos + 1, close - pos - 1));
            pos = close + 1;
            continue;
        }
        const std::size_t count = RunLength(picture, pos);
        const RegionPiece piece = WindowsPiece(picture[pos], count, kind);
        if (piece.type == RegionPiece::Text)
            AppendText(pieces, piece.text);
        else
            pieces.push_back(piece);
        pos += count;
    }
    return pieces;
}

void ApplyDatePieces(const std::vector<RegionPiece>& pieces, FormatSettings& settings)
{
    settings.shortDateFormat = JoinPieces(pieces, '/', settings.dateSeparator);
}

void ApplyTimePieces(const std::vector<RegionPiece>& pieces, FormatSettings& settings)
{
    settings.longTimeFormat = JoinPieces(pieces, ':', settings.timeSeparator);
}

// What a span of the region's pattern writes.
std::string Written(std::string_view span, Kind kind, const FormatSettings& regional)
{
    return pattern::WrittenSpan(
        span, kind, kind == Kind::Date ? regional.dateSeparator : regional.timeSeparator);
}

bool HasDigit(const std::string& text)
{
    return text.find_first_of("0123456789") != std::string::npos;
}

// A separator that the reading of plain numeric dates and times can find.
bool UsableSeparator(const std::string& separator)
{
    return !separator.empty() && !HasDigit(separator) && separator.find(' ') == std::string::npos;
}

// The text before the fields or after them: as written when it has no blank at its outer
// end, else what it writes without those blanks, quoted; nothing after a name before it.
std::string OuterText(const pattern::Layout& l, bool before, Kind kind,
                      const FormatSettings& regional)
{
    if (before && l.nameBefore)
        return {};
    const std::string_view span = before ? l.prefix : l.suffix;
    const std::string written = Written(span, kind, regional);
    const std::size_t end = before ? written.find_first_not_of(' ') : written.find_last_not_of(' ');
    if (end == std::string::npos)
        return {};
    const std::string trimmed = before ? written.substr(end) : written.substr(0, end + 1);
    return trimmed == written ? std::string(span) : Quoted(trimmed);
}

// Whether the text around and between the fields is free of digits, which reading would
// take for the fields' numbers.
bool DigitFree(const pattern::Layout& l, Kind kind, const FormatSettings& regional)
{
    return (l.nameBefore || !HasDigit(Written(l.prefix, kind, regional))) &&
           !HasDigit(Written(l.gaps[0], kind, regional)) &&
           !HasDigit(Written(l.gaps[1], kind, regional)) &&
           !HasDigit(Written(l.suffix, kind, regional));
}

// The date's field as the program writes it: the month always a number, the year of four
// digits, the day as the region writes it.
std::string ProgramDateField(char letter, std::string_view run)
{
    if (letter == 'y')
        return "yyyy";
    if (letter == 'm' && run.size() > 2)
        return "mm";
    return std::string(run);
}

struct DateChoice {
    std::string pattern, separator;
};

// The plain numeric form: the fields in an order that reading knows (the region's when
// it is one, else the order its first field starts), with one separator between them.
DateChoice PlainDate(const pattern::Layout& l, const std::string& separator)
{
    std::string day = "dd", month = "mm";
    for (int i = 0; i < l.fieldCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (l.order[at] == 'd')
            day = std::string(l.fields[at]);
        else if (l.order[at] == 'm')
            month = ProgramDateField('m', l.fields[at]);
    }
    const std::string order(l.order.data(), static_cast<std::size_t>(l.fieldCount));
    const char first = l.fieldCount > 0 ? l.order[0] : 'm';
    std::string fields[3] = {month, day, "yyyy"};
    if (order == "dmy" || (order != "mdy" && order != "ymd" && first == 'd'))
        fields[0] = day, fields[1] = month;
    else if (order == "ymd" || (order != "mdy" && first == 'y'))
        fields[0] = "yyyy", fields[1] = month, fields[2] = day;
    return {fields[0] + "/" + fields[1] + "/" + fields[2], separator};
}

// The program's date patterns to try, best first: the region's own pattern with the
// fields mended; its fields with the region's text between and around them, quoted so
// that reading takes it as written; the plain numeric form with its first separator; the
// plain numeric form with "/".
std::vector<DateChoice> DateChoices(const FormatSettings& regional)
{
    const pattern::Layout l = pattern::LayoutOf(regional.shortDateFormat, Kind::Date);
    std::vector<DateChoice> choices;
    std::string firstSeparator;
    if (l.fieldCount > 1)
        firstSeparator = TrimBlanks(Written(l.gaps[0], Kind::Date, regional));
    if (l.complete() && DigitFree(l, Kind::Date, regional)) {
        std::array<std::string, 3> fields;
        for (std::size_t i = 0; i < 3; ++i)
            fields[i] = ProgramDateField(l.order[i], l.fields[i]);
        const std::string before = OuterText(l, true, Kind::Date, regional);
        const std::string after = OuterText(l, false, Kind::Date, regional);
        choices.push_back({before + fields[0] + std::string(l.gaps[0]) + fields[1] +
                               std::string(l.gaps[1]) + fields[2] + after,
                           regional.dateSeparator});
        const std::string gap0 = Written(l.gaps[0], Kind::Date, regional);
        const std::string gap1 = Written(l.gaps[1], Kind::Date, regional);
        if (!gap0.empty() && !gap1.empty())
            choices.push_back(
                {before + fields[0] + Quoted(gap0) + fields[1] + Quoted(gap1) + fields[2] + after,
                 regional.dateSeparator});
    }
    if (UsableSeparator(firstSeparator))
        choices.push_back(PlainDate(l, firstSeparator));
    else if (UsableSeparator(regional.dateSeparator))
        choices.push_back(PlainDate(l, regional.dateSeparator));
    choices.push_back(PlainDate(l, "/"));
    return choices;
}

struct TimeChoice {
    std::string pattern, separator;
};

// The program's time patterns to try, best first: hh:mm:ss with the region's one time
// separator; the three fields with the region's units between and around them; hh:mm:ss
// with its first separator; hh:mm:ss with ":". The hours are always of two digits, on the
// 24-hour clock.
std::vector<TimeChoice> TimeChoices(const FormatSettings& regional)
{
    const pattern::Layout l = pattern::LayoutOf(regional.longTimeFormat, Kind::Time);
    std::vector<TimeChoice> choices;
    const std::string_view order(l.order.data(), static_cast<std::size_t>(l.fieldCount));
    const bool inOrder = !l.broken && (order == "hm" || order == "hms");
    std::string first, second;
    if (l.fieldCount > 1)
        first = Written(l.gaps[0], Kind::Time, regional);
    if (l.fieldCount > 2)
        second = Written(l.gaps[1], Kind::Time, regional);
    if (inOrder && UsableSeparator(TrimBlanks(first)) &&
        (order == "hm" || TrimBlanks(second) == TrimBlanks(first)))
        choices.push_back({"hh:mm:ss", TrimBlanks(first)});
    if (inOrder && order == "hms" && !first.empty() && !second.empty() &&
        DigitFree(l, Kind::Time, regional))
        choices.push_back({OuterText(l, true, Kind::Time, regional) + "hh" + Quoted(first) + "mm" +
                               Quoted(second) + "ss" + OuterText(l, false, Kind::Time, regional),
                           regional.timeSeparator});
    if (UsableSeparator(TrimBlanks(first)))
        choices.push_back({"hh:mm:ss", TrimBlanks(first)});
    choices.push_back({"hh:mm:ss", ":"});
    return choices;
}

// Whether every date of years 1 to 9999 written with these settings reads back. Reading a
// text depends on the values only through the number of digits of the day and the month
// (the year and the time always have a fixed number): these dates try each combination,
// on both sides of 1899, with days that cannot pass for months.
bool ReadsBack(const FormatSettings& settings)
{
    constexpr DateFields kProbes[] = {
        {1, 1, 1, 0, 0, 0, 0},        {9999, 12, 31, 23, 59, 59, 0}, {2013, 5, 20, 9, 1, 2, 0},
        {1999, 10, 9, 10, 10, 10, 0}, {999, 2, 3, 4, 5, 6, 0},       {1850, 11, 21, 21, 0, 7, 0},
    };
    for (const DateFields& probe : kProbes) {
        const DateTimeValue value = EncodeDateTime(probe);
        try {
            if (ParsePreviewDate(FormatPreviewDate(value, settings), settings, 2000) != value)
                return false;
        } catch (const EConvertError&) {
            return false;
        }
    }
    return true;
}
} // namespace

void ApplyStrftimeDateFormat(const std::string& strftimePattern, FormatSettings& settings)
{
    std::vector<RegionPiece> pieces;
    SplitStrftime(strftimePattern, pieces);
    ApplyDatePieces(pieces, settings);
}

void ApplyStrftimeTimeFormat(const std::string& strftimePattern, FormatSettings& settings)
{
    std::vector<RegionPiece> pieces;
    SplitStrftime(strftimePattern, pieces);
    ApplyTimePieces(pieces, settings);
}

void ApplyWindowsDateFormat(const std::string& picture, FormatSettings& settings)
{
    ApplyDatePieces(SplitWindowsPicture(picture, Kind::Date), settings);
}

void ApplyWindowsTimeFormat(const std::string& picture, FormatSettings& settings)
{
    ApplyTimePieces(SplitWindowsPicture(picture, Kind::Time), settings);
}

FormatSettings ProgramFormatSettings(const FormatSettings& regional)
{
    FormatSettings settings = regional;
    // A marker with a digit could be taken for the hours: the record's own stand for it.
    const FormatSettings plain;
    if (HasDigit(regional.timeAMString))
        settings.timeAMString = plain.timeAMString;
    if (HasDigit(regional.timePMString))
        settings.timePMString = plain.timePMString;
    const std::vector<DateChoice> dates = DateChoices(regional);
    const std::vector<TimeChoice> times = TimeChoices(regional);
    for (const DateChoice& date : dates) {
        for (const TimeChoice& time : times) {
            settings.shortDateFormat = date.pattern;
            settings.dateSeparator = date.separator;
            settings.longTimeFormat = time.pattern;
            settings.timeSeparator = time.separator;
            if (ReadsBack(settings))
                return settings;
        }
    }
    return settings; // the plain forms with "/" and ":"
}

} // namespace kairon
