#include "core/FormatSettings.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace kairon {
namespace {

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The length of the run of letter (case ignored) that starts at pos.
std::size_t RunLength(const std::string& s, std::size_t pos)
{
    const char letter = LowerAscii(s[pos]);
    std::size_t end = pos;
    while (end < s.size() && LowerAscii(s[end]) == letter)
        ++end;
    return end - pos;
}

// The position of the quote that closes the one at pos (an unclosed quote runs to the end).
std::size_t QuoteClose(const std::string& s, std::size_t pos)
{
    return std::min(s.find(s[pos], pos + 1), s.size());
}

// Appends the value in decimal with leading zeros up to width digits.
void AppendPadded(std::string& out, unsigned value, int width)
{
    char digits[16];
    char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    for (auto length = end - digits; length < width; ++length)
        out += '0';
    out.append(digits, static_cast<std::size_t>(end - digits));
}

void AppendMonth(std::string& out, const DateFields& f, std::size_t count,
                 const FormatSettings& settings)
{
    if (count <= 2 || f.month < 1 || f.month > 12)
        AppendPadded(out, f.month, count <= 2 ? static_cast<int>(count) : 1);
    else
        out += count == 3 ? settings.shortMonthNames[f.month - 1u]
                          : settings.longMonthNames[f.month - 1u];
}

// One piece of a short date pattern: quoted text (quotes included, an unclosed quote
// running to the end), a run of one field letter d, m or y, or one other character.
struct PatternPiece {
    char field; // 'd', 'm' or 'y'; 0 for anything else
    bool quoted;
    std::string_view text;
};

// Calls piece(PatternPiece) for each piece of the pattern, in order.
template <class Piece> void ForEachPiece(const std::string& pattern, Piece piece)
{
    const std::string_view view(pattern);
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const char c = LowerAscii(pattern[pos]);
        if (c == '\'' || c == '"') {
            const std::size_t end = std::min(QuoteClose(pattern, pos) + 1, pattern.size());
            piece(PatternPiece{0, true, view.substr(pos, end - pos)});
            pos = end;
            continue;
        }
        const bool field = c == 'd' || c == 'm' || c == 'y';
        const std::size_t count = field ? RunLength(pattern, pos) : 1;
        piece(PatternPiece{field ? c : '\0', false, view.substr(pos, count)});
        pos += count;
    }
}

// The text between a quoted piece's quotes.
std::string_view Unquoted(std::string_view quoted)
{
    const bool closed = quoted.size() >= 2 && quoted.back() == quoted.front();
    return quoted.substr(1, quoted.size() - (closed ? 2 : 1));
}

// Writes the date of f by ShortDateFormat ("ddddd").
void AppendShortDate(std::string& out, const DateFields& f, const FormatSettings& settings)
{
    ForEachPiece(settings.shortDateFormat, [&](const PatternPiece& p) {
        const std::size_t count = p.text.size();
        if (p.quoted)
            out += Unquoted(p.text);
        else if (p.field == 'd')
            AppendPadded(out, f.day, count == 1 ? 1 : 2);
        else if (p.field == 'm')
            AppendMonth(out, f, count, settings);
        else if (p.field == 'y')
            AppendPadded(out, count <= 2 ? f.year % 100u : f.year, count <= 2 ? 2 : 4);
        else if (p.text == "/")
            out += settings.dateSeparator;
        else
            out += p.text;
    });
}

// The reading position in a text, with the platform's scanning primitives. Every scan
// skips blanks first and leaves the position past the blanks even when it fails.
class Scanner {
  public:
    explicit Scanner(const std::string& text, std::size_t pos = 0) : m_text(text), m_pos(pos) {}

    std::size_t pos() const { return m_pos; }
    bool atEnd() const { return m_pos >= m_text.size(); }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos] == ' ')
            ++m_pos;
    }

    // A run of digits read while its value is below 1000 (so at most four digits).
    bool number(int& value, int& digits)
    {
        skipBlanks();
        value = 0;
        digits = 0;
        while (m_pos < m_text.size() && IsDigit(m_text[m_pos]) && value < 1000) {
            value = value * 10 + (m_text[m_pos] - '0');
            ++digits;
            ++m_pos;
        }
        return digits > 0;
    }

    // The separator exactly as written (it can be several bytes of UTF-8).
    bool separator(const std::string& sep)
    {
        skipBlanks();
        if (sep.empty() || m_text.compare(m_pos, sep.size(), sep) != 0)
            return false;
        m_pos += sep.size();
        return true;
    }

    // A marker text, ASCII letters compared without case.
    bool marker(const std::string& symbol)
    {
        skipBlanks();
        if (symbol.empty() || m_text.size() - m_pos < symbol.size())
            return false;
        for (std::size_t i = 0; i < symbol.size(); ++i)
            if (LowerAscii(m_text[m_pos + i]) != LowerAscii(symbol[i]))
                return false;
        m_pos += symbol.size();
        return true;
    }

  private:
    const std::string& m_text;
    std::size_t m_pos;
};

enum class DateOrder { MDY, DMY, YMD };

// Set by the first of d, m, y, e (case ignored) in the pattern; month first when none.
DateOrder DateOrderOf(const std::string& pattern)
{
    for (const char raw : pattern) {
        const char c = LowerAscii(raw);
        if (c == 'd')
            return DateOrder::DMY;
        if (c == 'm')
            return DateOrder::MDY;
        if (c == 'y' || c == 'e')
            return DateOrder::YMD;
    }
    return DateOrder::MDY;
}

int WindowedYear(int year, int currentYear, int window)
{
    const int centuryBase = currentYear - window;
    year += centuryBase / 100 * 100;
    if (window > 0 && year < centuryBase)
        year += 100;
    return year;
}

// Steps 2 to 7 of ParsePreviewDate: the date's DateTimeValue, or nothing.
std::optional<DateTimeValue> ScanDate(Scanner& in, const FormatSettings& settings, int currentYear)
{
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    if (!(in.number(n1, l1) && in.separator(settings.dateSeparator) && in.number(n2, l2)))
        return std::nullopt;
    const DateOrder order = DateOrderOf(settings.shortDateFormat);
    int year = currentYear, month = 0, day = 0;
    if (in.separator(settings.dateSeparator)) {
        if (!in.number(n3, l3))
            return std::nullopt;
        int yearDigits = l3;
        switch (order) {
        case DateOrder::MDY:
            year = n3, month = n1, day = n2;
            break;
        case DateOrder::DMY:
            year = n3, month = n2, day = n1;
            break;
        case DateOrder::YMD:
            year = n1, month = n2, day = n3, yearDigits = l1;
            break;
        }
        if (yearDigits <= 2)
            year = WindowedYear(year, currentYear, settings.twoDigitYearCenturyWindow);
    } else if (order == DateOrder::DMY) {
        day = n1, month = n2;
    } else {
        month = n1, day = n2;
    }
    in.separator(settings.dateSeparator);
    in.skipBlanks();
    if (!IsValidDate(year, month, day))
        return std::nullopt;
    return EncodeDate(year, month, day);
}

// -1 when no marker stands here, else 0 (morning) or 12 (afternoon).
int ScanMarker(Scanner& in, const FormatSettings& settings)
{
    if (in.marker(settings.timeAMString) || in.marker("AM"))
        return 0;
    if (in.marker(settings.timePMString) || in.marker("PM"))
        return 12;
    return -1;
}

// Step 9: a time of day with optional minutes, seconds, milliseconds and marker.
std::optional<DateTimeValue> ScanTime(Scanner& in, const FormatSettings& settings)
{
    int baseHour = ScanMarker(in, settings);
    int hour = 0, minute = 0, second = 0, millisecond = 0, digits = 0;
    if (!in.number(hour, digits))
        return std::nullopt;
    if (in.separator(settings.timeSeparator)) {
        if (!in.number(minute, digits))
            return std::nullopt;
        if (in.separator(settings.timeSeparator)) {
            if (!in.number(second, digits))
                return std::nullopt;
            if (in.separator(settings.decimalSeparator) && !in.number(millisecond, digits))
                return std::nullopt;
        }
    }
    if (baseHour < 0)
        baseHour = ScanMarker(in, settings);
    if (baseHour >= 0) {
        if (hour == 0 || hour > 12)
            return std::nullopt;
        hour = (hour == 12 ? 0 : hour) + baseHour;
    }
    in.skipBlanks();
    if (hour > 23 || minute > 59 || second > 59 || millisecond > 999)
        return std::nullopt;
    return EncodeTime(hour, minute, second, millisecond);
}

// Steps 1 to 10: a date, then a time unless no digit or only a last digit follows.
std::optional<DateTimeValue> ScanDateTime(const std::string& text, const FormatSettings& settings,
                                          int currentYear, bool& dateRead)
{
    const std::size_t first = text.find_first_of("0123456789");
    Scanner in(text, first == std::string::npos ? text.size() : first);
    const std::optional<DateTimeValue> date = ScanDate(in, settings, currentYear);
    dateRead = date.has_value();
    if (!date)
        return std::nullopt;
    const std::size_t next = text.find_first_of("0123456789", in.pos());
    if (next == std::string::npos || next + 1 == text.size())
        return date;
    // A marker right after the date belongs to the time; anything else before it is skipped.
    Scanner probe(text, in.pos());
    Scanner timeIn(text, ScanMarker(probe, settings) >= 0 ? in.pos() : next);
    const std::optional<DateTimeValue> time = ScanTime(timeIn, settings);
    if (!time)
        return std::nullopt;
    return *date >= 0 ? *date + *time : *date - *time;
}

} // namespace

std::string FormatPreviewDate(DateTimeValue value, const FormatSettings& settings)
{
    const DateFields f = DecodeDateTime(value);
    std::string out;
    out.reserve(32);
    AppendShortDate(out, f, settings);
    out += ' ';
    AppendPadded(out, f.hour, 2);
    out += settings.timeSeparator;
    AppendPadded(out, f.minute, 2);
    out += settings.timeSeparator;
    AppendPadded(out, f.second, 2);
    return out;
}

DateTimeValue ParsePreviewDate(const std::string& text, const FormatSettings& settings,
                               int currentYear)
{
    bool dateRead = false;
    if (const auto value = ScanDateTime(text, settings, currentYear, dateRead))
        return *value;
    if (!dateRead) {
        Scanner in(text);
        const std::optional<DateTimeValue> time = ScanTime(in, settings);
        if (time && in.atEnd())
            return *time;
    }
    throw EConvertError("''" + text + "'' is not a valid date and time");
}

FormatSettings ProgramFormatSettings(const FormatSettings& regional)
{
    FormatSettings settings = regional;
    std::string out;
    ForEachPiece(regional.shortDateFormat, [&](const PatternPiece& p) {
        // A day name cannot be read back and is left out; a month name becomes its number.
        if (p.field == 'm' && p.text.size() >= 3)
            out += "mm";
        else if (p.field == 'y')
            out += "yyyy";
        else if (p.field != 'd' || p.text.size() < 3)
            out += p.text;
    });
    settings.shortDateFormat = out;
    settings.longTimeFormat = "hh:mm:ss";
    return settings;
}

namespace {

// One piece of a strftime pattern: a date field in our pattern letters, or literal text.
struct StrftimePiece {
    bool isField;
    std::string text;
};

// The pattern letters of one conversion; empty for conversions that show no date field.
std::string FieldLetters(char conversion, bool unpadded)
{
    switch (conversion) {
    case 'd':
        return unpadded ? "d" : "dd";
    case 'e':
        return "d";
    case 'm':
        return unpadded ? "m" : "mm";
    case 'y':
        return "yy";
    case 'Y':
        return "yyyy";
    case 'b':
    case 'h':
        return "mmm";
    case 'B':
        return "mmmm";
    default:
        return {};
    }
}

void AppendLiteral(std::vector<StrftimePiece>& pieces, char c)
{
    if (pieces.empty() || pieces.back().isField)
        pieces.push_back({false, {}});
    pieces.back().text += c;
}

// Conversions that show no date field (weekday names, …) are dropped.
void SplitStrftime(const std::string& pattern, std::vector<StrftimePiece>& pieces)
{
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        if (pattern[pos] != '%' || pos + 1 == pattern.size()) {
            AppendLiteral(pieces, pattern[pos++]);
            continue;
        }
        ++pos;
        bool unpadded = false;
        // glibc's flags and the E/O modifiers; "-" asks for no padding.
        while (pos < pattern.size() &&
               std::string_view("-_0^#EO").find(pattern[pos]) != std::string_view::npos)
            unpadded = unpadded || pattern[pos++] == '-';
        if (pos == pattern.size())
            break;
        const char conversion = pattern[pos++];
        if (conversion == 'D')
            SplitStrftime("%m/%d/%y", pieces);
        else if (conversion == 'F')
            SplitStrftime("%Y-%m-%d", pieces);
        else if (conversion == '%')
            AppendLiteral(pieces, '%');
        else if (const std::string letters = FieldLetters(conversion, unpadded); !letters.empty())
            pieces.push_back({true, letters});
    }
}

std::string Quoted(const std::string& literal)
{
    const char quote = literal.find('"') == std::string::npos ? '"' : '\'';
    return quote + literal + quote;
}

std::string TrimBlanks(const std::string& s)
{
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return s;
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

} // namespace

void ApplyStrftimeDateFormat(const std::string& strftimePattern, FormatSettings& settings)
{
    std::vector<StrftimePiece> pieces;
    SplitStrftime(strftimePattern, pieces);
    std::string pattern, separator;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const StrftimePiece& p = pieces[i];
        const bool betweenFields =
            i > 0 && i + 1 < pieces.size() && pieces[i - 1].isField && pieces[i + 1].isField;
        if (p.isField) {
            pattern += p.text;
        } else if (betweenFields) {
            // Every gap between fields is written as the separator, so the text reads back.
            if (separator.empty())
                separator = TrimBlanks(p.text);
            pattern += '/';
        } else {
            pattern += Quoted(p.text);
        }
    }
    settings.shortDateFormat = pattern;
    if (!separator.empty())
        settings.dateSeparator = separator;
}

} // namespace kairon
