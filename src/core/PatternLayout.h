#pragma once

// The walk over the program's date and time patterns, shared by the writer, the reader and
// the making of the program's settings from a region's. Internal to the core.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kairon::pattern {

inline char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Which letters a pattern is made of: a date's (d, m, y; "/" stands for DateSeparator) or a
// time's (h, m or n, s, t for the morning or afternoon marker; ":" stands for TimeSeparator).
enum class Kind { Date, Time };

// One piece of a pattern: quoted text (quotes included, an unclosed quote running to the
// end), a run of one field letter, or one other character.
struct Piece {
    char letter; // the lower-case letter of a run, n read as m; 0 for text
    bool quoted;
    std::string_view text;
};

inline bool IsPatternLetter(Kind kind, char c)
{
    const std::string_view letters = kind == Kind::Date ? "dmy" : "hmnst";
    return letters.find(c) != std::string_view::npos;
}

// Calls piece(Piece) for each piece of the pattern, in order.
template <class PieceFunction>
void ForEachPiece(std::string_view pattern, Kind kind, PieceFunction piece)
{
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const char c = LowerAscii(pattern[pos]);
        if (c == '\'' || c == '"') {
            const std::size_t close = std::min(pattern.find(pattern[pos], pos + 1), pattern.size());
            const std::size_t end = std::min(close + 1, pattern.size());
            piece(Piece{0, true, pattern.substr(pos, end - pos)});
            pos = end;
            continue;
        }
        std::size_t end = pos + 1;
        if (IsPatternLetter(kind, c))
            while (end < pattern.size() && LowerAscii(pattern[end]) == c)
                ++end;
        piece(Piece{IsPatternLetter(kind, c) ? (c == 'n' ? 'm' : c) : '\0', false,
                    pattern.substr(pos, end - pos)});
        pos = end;
    }
}

// The text between a quoted piece's quotes.
inline std::string_view Unquoted(std::string_view quoted)
{
    const bool closed = quoted.size() >= 2 && quoted.back() == quoted.front();
    return quoted.substr(1, quoted.size() - (closed ? 2 : 1));
}

// What a text piece writes: quoted text without its quotes, the placeholder ("/" or ":") as
// the separator, any other character as it stands.
inline std::string_view WrittenText(const Piece& p, Kind kind, std::string_view separator)
{
    if (p.quoted)
        return Unquoted(p.text);
    if (p.text == (kind == Kind::Date ? "/" : ":"))
        return separator;
    return p.text;
}

// Calls text(std::string_view) with what each piece of a span of text pieces writes.
template <class TextFunction>
void ForEachWrittenText(std::string_view span, Kind kind, std::string_view separator,
                        TextFunction text)
{
    ForEachPiece(span, kind, [&](const Piece& p) { text(WrittenText(p, kind, separator)); });
}

inline std::string WrittenSpan(std::string_view span, Kind kind, std::string_view separator)
{
    std::string out;
    ForEachWrittenText(span, kind, separator, [&](std::string_view t) { out += t; });
    return out;
}

// A field of a date is a day (d, dd), a month (any run of m) or a year; a longer run of d
// is a weekday name. A field of a time is an hour, a minute or a second; t is a marker.
inline bool IsField(const Piece& p, Kind kind)
{
    if (p.letter == 0 || p.letter == 't')
        return false;
    return kind == Kind::Time || p.letter != 'd' || p.text.size() <= 2;
}

// A pattern taken apart around its fields, as spans of the pattern: the text before the
// first field (after the last name before it), the text between the fields, and the text
// after the last field (up to the next name).
struct Layout {
    int fieldCount = 0;
    std::array<char, 3> order{};              // the fields' letters, in pattern order
    std::array<std::string_view, 3> fields{}; // the fields' runs as written
    std::array<std::string_view, 2> gaps{};
    std::string_view prefix, suffix;
    bool nameBefore = false; // a name stands before the first field
    bool broken = false;     // a name between the fields, or more than three fields
    bool quotedGap = false;  // quoted text between the fields

    // Three fields of different letters, with only text between them.
    bool complete() const
    {
        return fieldCount == 3 && !broken && order[0] != order[1] && order[1] != order[2] &&
               order[0] != order[2];
    }
    // A complete pattern whose gaps hold quoted text is read by its own gaps and order.
    bool literal() const { return complete() && quotedGap; }
};

inline Layout LayoutOf(std::string_view pattern, Kind kind)
{
    Layout l;
    std::size_t textStart = 0;
    bool suffixClosed = false, quotedSinceField = false;
    ForEachPiece(pattern, kind, [&](const Piece& p) {
        const auto at = static_cast<std::size_t>(p.text.data() - pattern.data());
        if (p.letter == 0) {
            quotedSinceField = quotedSinceField || p.quoted;
            return;
        }
        if (!IsField(p, kind)) {
            if (l.fieldCount == 0) {
                l.nameBefore = true;
                textStart = at + p.text.size();
            } else if (!suffixClosed) {
                l.suffix = pattern.substr(textStart, at - textStart);
                suffixClosed = true;
            }
            return;
        }
        if (suffixClosed || l.fieldCount == 3) {
            l.broken = true;
            return;
        }
        const std::string_view before = pattern.substr(textStart, at - textStart);
        if (l.fieldCount == 0) {
            l.prefix = before;
        } else {
            l.gaps[static_cast<std::size_t>(l.fieldCount - 1)] = before;
            l.quotedGap = l.quotedGap || quotedSinceField;
        }
        l.order[static_cast<std::size_t>(l.fieldCount)] = p.letter;
        l.fields[static_cast<std::size_t>(l.fieldCount)] = p.text;
        ++l.fieldCount;
        textStart = at + p.text.size();
        quotedSinceField = false;
    });
    if (!suffixClosed)
        l.suffix = pattern.substr(std::min(textStart, pattern.size()));
    return l;
}

inline std::string TrimBlanks(const std::string& s)
{
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return s;
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Literal text in quotes, the kind of quote it does not hold.
inline std::string Quoted(const std::string& literal)
{
    const char quote = literal.find('"') == std::string::npos ? '"' : '\'';
    return quote + literal + quote;
}

} // namespace kairon::pattern
