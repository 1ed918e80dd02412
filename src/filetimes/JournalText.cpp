/*
 * Turns a journal into text and back, and does the same for the companion text that holds the
 * stored times. FormatJournal writes a header and then one line per entry; ParseEntry undoes such
 * a line, splitting it at its blanks, which works because names are escaped and so hold none. The
 * companion names an entry by its index alone, so ParseStoredTimes needs the journal's entries in
 * the order they had when FormatStoredTimes ran. The small word, digit and field helpers refuse
 * odd input by their result, not by throwing.
 */
#include "filetimes/Journal.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

#include "filetimes/JournalDetail.h"

// The journal's text: its header and file lines, and its companion's.
namespace kairon::filetimes {
namespace journal {
namespace {

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Needs a character that IsHex accepts. Digits come before letters in ASCII, so one comparison
// tells them apart; the 0x20 bit makes a capital small, so 'A' and 'a' both give 10.
int HexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Appends "SECONDS.NANOSECONDS", the time being SECONDS (negative before 1970) plus the
// fraction, written with nine digits at least.
void AppendTime(std::string& text, ExactTime time)
{
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, time.seconds).ptr;
    text.append(digits, end);
    text += '.';
    end = std::to_chars(digits, digits + sizeof digits, time.nanoseconds).ptr;
    const auto length = static_cast<size_t>(end - digits);
    // The zeros go in front of the digits: 5000 nanoseconds become "000005000". Without them the
    // fraction would mean another time, and ParseTime, which wants exactly nine digits, would
    // refuse it.
    if (length < 9)
        text.append(9 - length, '0');
    text.append(digits, length);
}

std::string TimeText(ExactTime time)
{
    std::string text;
    AppendTime(text, time);
    return text;
}

std::string KindsText(TimeKinds kinds)
{
    std::string text;
    for (const auto& row : kTimeKinds)
        if (kinds[row.kind])
            text += std::string(text.empty() ? "" : " ") + row.journalWord;
    return text.empty() ? "none" : text;
}

// Appends the name as EscapeName gives it: each run of bytes that stand as they are in one
// append.
void AppendEscapedName(std::string& text, std::string_view name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Blanks and line breaks would split a line of the journal, and a bare '%' would read as an
    // escape. Bytes from 0x80 up stay, so UTF-8 names remain readable.
    const auto escaped = [](unsigned char byte) { return byte < 0x21 || byte == 0x7F || byte == '%'; };
    size_t plain = 0;
    for (size_t at = 0; at < name.size(); ++at) {
        // Unsigned, as a signed char from 0x80 up would be negative and pass for a control byte.
        const auto byte = static_cast<unsigned char>(name[at]);
        if (!escaped(byte))
            continue;
        // For "a b" this appends "a" when the blank is met, then comes "%20", and plain moves to
        // 2; the append after the loop brings the "b".
        text.append(name.data() + plain, at - plain);
        const char escape[3] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
        text.append(escape, sizeof escape);
        plain = at + 1;
    }
    text.append(name.data() + plain, name.size() - plain);
}

// On Windows a name needs a drive with a slash ("C:\x") or two leading slashes. "C:x" and "\x" do
// not count as absolute, so FullName puts the journal's folder before them.
bool IsAbsoluteName(const std::string& name)
{
    if (kPathStyle == PathStyle::Posix)
        return !name.empty() && name[0] == '/';
    const auto slash = [](char c) { return c == '\\' || c == '/'; };
    return (name.size() >= 3 && name[1] == ':' && slash(name[2])) ||
           (name.size() >= 2 && slash(name[0]) && slash(name[1]));
}

} // namespace

std::optional<ExactTime> ParseTime(std::string_view word)
{
    const auto dot = word.find('.');
    if (dot == std::string_view::npos || word.size() - dot - 1 != 9)
        return std::nullopt;
    ExactTime time;
    const char* end = word.data() + dot;
    if (std::from_chars(word.data(), end, time.seconds).ptr != end)
        return std::nullopt;
    const std::string_view fraction = word.substr(dot + 1);
    // Checked digit by digit, since the number parser alone would stop quietly at a stray
    // character. Nine digits give at most 999999999.
    if (!std::all_of(fraction.begin(), fraction.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::from_chars(fraction.data(), fraction.data() + 9, time.nanoseconds);
    return time;
}

// Splits at every single blank, so two blanks in a row or one at the end give an empty word, and
// an empty line gives one empty word. Callers that count words thus notice stray blanks. The words
// are views into the line and must not outlive its text.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    // The bound includes line.size(): for "a " the second round starts at 2, the end, and yields
    // the empty last word.
    for (size_t at = 0; at <= line.size();) {
        const size_t space = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, space - at));
        at = space + 1;
    }
    return words;
}

// Reads what KindsText writes. The words may come in another order or twice, but one unknown word
// fails the whole text; "none" counts only when it stands alone.
std::optional<TimeKinds> ParseKinds(std::string_view text)
{
    TimeKinds kinds = TimeKinds::None();
    if (text == "none")
        return kinds;
    for (std::string_view word : Words(text)) {
        const auto row =
            std::find_if(kTimeKinds.begin(), kTimeKinds.end(),
                         [word](const TimeKindRow& r) { return r.journalWord == word; });
        if (row == kTimeKinds.end())
            return std::nullopt;
        kinds[row->kind] = true;
    }
    return kinds;
}

// For "100.000000000 - ? 90.000000000 a%20b" the creation time was not written, the last access
// was written with no earlier value, the last write was 90 seconds before, and the name is "a b".
std::optional<JournalEntry> ParseEntry(std::string_view line)
{
    const auto words = Words(line);
    // The written time, one column per kind, the name.
    constexpr size_t kWords = kTimeKinds.size() + 2;
    if (words.size() != kWords || words[kWords - 1].empty())
        return std::nullopt;
    JournalEntry entry;
    entry.kinds = TimeKinds::None();
    const auto written = ParseTime(words[0]);
    auto name = UnescapeName(words[kWords - 1]);
    if (!written || !name)
        return std::nullopt;
    entry.written = *written;
    entry.name = std::move(*name);
    for (const auto& row : kTimeKinds) {
        // The column comes from the kind's number, after the written time in column 0, whereas
        // AppendJournalLine writes the columns in the order of kTimeKinds. The table must
        // therefore list the kinds in the order of their numbers.
        const std::string_view word = words[static_cast<size_t>(row.kind) + 1];
        if (word == "-")
            continue;
        entry.kinds[row.kind] = true;
        // The kind stays marked as written while its earlier time stays empty, which is how
        // AppendJournalLine comes to write "?" again.
        if (word == "?")
            continue;
        const auto before = ParseTime(word);
        if (!before)
            return std::nullopt;
        entry.before[row.kind] = *before;
    }
    return entry;
}

// The key must be followed by a blank, so "files" does not match "filesx 3". A line of the key and
// a blank gives an empty value and still succeeds; on failure *value is left alone. The length is
// tested first, as line[key.size()] must exist.
bool TakeField(std::string_view line, std::string_view key, std::string_view* value)
{
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ' ')
        return false;
    *value = line.substr(key.size() + 1);
    return true;
}

bool Digits(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads leading digits only, so Digits should have accepted the text before. When nothing can be
// read or the number does not fit an int, the result is 0.
int Number(std::string_view text)
{
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace journal

using namespace journal;

TimeKinds journal::KindsOf(const std::vector<JournalEntry>& entries)
{
    TimeKinds kinds = TimeKinds::None();
    for (const auto& entry : entries)
        for (const auto& row : kTimeKinds)
            kinds[row.kind] = kinds[row.kind] || entry.kinds[row.kind];
    return kinds;
}

// Folds a later write of the same file into the first. If the last-write time went from 10 to 20
// and then from 20 to 30, the result keeps 10 as the earlier time and takes the later entry's
// stored time.
void MergeEntryOfOneFile(JournalEntry& first, const JournalEntry& later)
{
    for (const auto& row : kTimeKinds) {
        const TimeKind k = row.kind;
        if (!later.kinds[k])
            continue;
        // Must come before the kind is marked below. A kind the first entry already wrote keeps
        // its earlier time even if that is empty, because the later entry's value is only what the
        // first write left.
        if (!first.kinds[k])
            first.before[k] = later.before[k];
        first.kinds[k] = true;
        if (later.stored) {
            if (!first.stored)
                first.stored = ExactTimes{};
            (*first.stored)[k] = (*later.stored)[k];
        }
    }
    first.written = later.written;
}

std::string UtcText(ExactTime time, const char* format)
{
    using namespace std::chrono;
    const sys_seconds second{seconds{time.seconds}};
    // floor rounds toward the past, so one second before 1970 falls on 1969-12-31 with the clock
    // at 23:59:59. Plain truncation would give 1970-01-01 and a negative clock.
    const auto day = floor<days>(second);
    const year_month_day date{day};
    const hh_mm_ss clock{second - day};
    char text[64];
    // The format must take six numbers in this order: an int year, unsigned month and day, then
    // int hours, minutes and seconds. Text beyond 63 characters is cut off.
    std::snprintf(text, sizeof text, format, int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), int(clock.hours().count()), int(clock.minutes().count()),
                  int(clock.seconds().count()));
    return text;
}

std::string EscapeName(std::string_view name)
{
    std::string word;
    word.reserve(name.size());
    AppendEscapedName(word, name);
    return word;
}

// Undoes EscapeName, and refuses raw bytes that it would have escaped. Hex digits of either case
// are taken, as are escapes of bytes that needed none.
std::optional<std::string> UnescapeName(std::string_view word)
{
    std::string name;
    name.reserve(word.size());
    for (size_t i = 0; i < word.size(); ++i) {
        const auto byte = static_cast<unsigned char>(word[i]);
        if (byte < 0x21 || byte == 0x7F)
            return std::nullopt;
        if (word[i] != '%') {
            name += word[i];
            continue;
        }
        // Both hex digits must lie inside the word: "%4" is refused, while "%20" gives 2 * 16 + 0,
        // a blank.
        if (i + 2 >= word.size() || !IsHex(word[i + 1]) || !IsHex(word[i + 2]))
            return std::nullopt;
        name += static_cast<char>(HexValue(word[i + 1]) * 16 + HexValue(word[i + 2]));
        i += 2;
    }
    return name;
}

std::string FormatJournalHeader(const Journal& journal, TimeKinds kinds, size_t files,
                                size_t countWidth)
{
    std::string count = std::to_string(files);
    // A count of 7 with a width of 5 becomes "00007", so the line's length stays the same for
    // every count that fits the width.
    if (count.size() < countWidth)
        count.insert(0, countWidth - count.size(), '0');
    std::string text(kMagic);
    text += "\nstarted " + TimeText(journal.started);
    text += "\nfolder " + EscapeName(journal.folder);
    text += "\nkinds " + KindsText(kinds);
    text += "\nfiles " + count + "\n";
    return text;
}

// One file: "WRITTEN CREATION LAST-ACCESS LAST-WRITE NAME", each earlier time being "-" for
// a kind this Start does not write and "?" for one written with no earlier value.
void AppendJournalLine(std::string& text, const JournalEntry& entry)
{
    AppendTime(text, entry.written);
    for (const auto& row : kTimeKinds) {
        const auto& before = entry.before[row.kind];
        text += ' ';
        if (!entry.kinds[row.kind])
            text += '-';
        else if (before)
            AppendTime(text, *before);
        else
            text += '?';
    }
    text += ' ';
    AppendEscapedName(text, entry.name);
    text += '\n';
}

std::string FormatJournal(const Journal& journal)
{
    std::string text =
        FormatJournalHeader(journal, KindsOf(journal.entries), journal.entries.size());
    // Counts the names unescaped, while each escaped byte takes two more; the reservation is an
    // estimate, and the text grows past it if need be.
    size_t names = 0;
    for (const auto& entry : journal.entries)
        names += entry.name.size();
    // Each line: four times of about twenty bytes, their blanks and the name.
    text.reserve(text.size() + journal.entries.size() * 96 + names);
    for (const auto& entry : journal.entries)
        AppendJournalLine(text, entry);
    return text;
}

std::optional<Journal> ParseJournal(std::string_view text, std::string* error)
{
    JournalParser parser(error);
    if (!ForEachLine(
            text, [&](std::string_view line) { return parser.take(line); }, error))
        return std::nullopt;
    return parser.finish();
}

std::string FormatStoredTimes(const Journal& journal)
{
    const auto files = static_cast<size_t>(
        std::count_if(journal.entries.begin(), journal.entries.end(),
                      [](const JournalEntry& entry) { return entry.stored.has_value(); }));
    std::string text = std::string(kStoredMagic) + "\nfiles " + std::to_string(files) + '\n';
    text.reserve(text.size() + files * 48);
    char digits[24];
    for (size_t i = 0; i < journal.entries.size(); ++i) {
        const auto& stored = journal.entries[i].stored;
        if (!stored)
            continue;
        // The entry's index from 0, not its place among the lines: with times stored for entries 0
        // and 2 only, the lines begin with 0 and 2 under "files 2".
        text.append(digits, std::to_chars(digits, digits + sizeof digits, i).ptr);
        for (const auto& row : kTimeKinds) {
            text += ' ';
            if ((*stored)[row.kind])
                AppendTime(text, *(*stored)[row.kind]);
            else
                text += '-';
        }
        text += '\n';
    }
    return text;
}

bool ParseStoredTimes(std::string_view text, Journal& journal)
{
    StoredParser parser(journal.entries.size());
    // Gathered here first and put into the journal only after the whole text has passed, so a
    // failure leaves the journal as it was.
    std::vector<std::pair<size_t, ExactTimes>> stored;
    std::string ignored;
    const auto take = [&](std::string_view line) {
        std::optional<size_t> entry;
        ExactTimes times;
        if (!parser.take(line, &entry, &times))
            return false;
        // A line that names no entry is accepted but adds nothing.
        if (entry)
            stored.emplace_back(*entry, times);
        return true;
    };
    if (!ForEachLine(text, take, &ignored) || !parser.whole())
        return false;
    for (auto& [entry, times] : stored)
        journal.entries[entry].stored = times;
    journal.complete = true;
    return true;
}

std::string FullName(const Journal& journal, const JournalEntry& entry)
{
    if (IsAbsoluteName(entry.name) || journal.folder.empty())
        return entry.name;
    const char separator = kPathStyle == PathStyle::Windows ? '\\' : '/';
    // A root such as "/" already ends in the separator, so "a" in it becomes "/a" and not "//a".
    if (journal.folder.back() == separator)
        return journal.folder + entry.name;
    return journal.folder + separator + entry.name;
}

} // namespace kairon::filetimes
