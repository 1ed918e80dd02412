#include "filetimes/Journal.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>

namespace kairon::filetimes {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMagic = "kairon-journal 1";
constexpr std::string_view kExtension = ".journal";
constexpr std::string_view kStoredMagic = "kairon-stored 1";
constexpr std::string_view kTakenBackSuffix = ".taken-back";
constexpr std::string_view kPartlyTakenBackSuffix = ".partly-taken-back";
// The companion: what the file system stored for each written file.
constexpr std::string_view kStoredSuffix = ".stored";
// The longest header: the first lines up to "files", with a folder of any length.
constexpr size_t kHeaderLines = 5;

// Paths of the state folder are UTF-8 on every platform.
fs::path PathOf(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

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
    if (!std::all_of(fraction.begin(), fraction.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::from_chars(fraction.data(), fraction.data() + 9, time.nanoseconds);
    return time;
}

std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    for (size_t at = 0; at <= line.size();) {
        const size_t space = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, space - at));
        at = space + 1;
    }
    return words;
}

std::string KindsText(TimeKinds kinds)
{
    std::string text;
    for (const auto& row : kTimeKinds)
        if (kinds[row.kind])
            text += std::string(text.empty() ? "" : " ") + row.journalWord;
    return text.empty() ? "none" : text;
}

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

// Appends the name as EscapeName gives it.
void AppendEscapedName(std::string& text, std::string_view name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte == 0x7F || byte == '%') {
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 0xF];
        } else {
            text += c;
        }
    }
}

// One file: "WRITTEN CREATION LAST-ACCESS LAST-WRITE NAME", each earlier time being "-" for
// a kind this Start does not write and "?" for one written with no earlier value.
void AppendEntryLine(std::string& text, const JournalEntry& entry)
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
        const std::string_view word = words[static_cast<size_t>(row.kind) + 1];
        if (word == "-")
            continue;
        entry.kinds[row.kind] = true;
        if (word == "?")
            continue;
        const auto before = ParseTime(word);
        if (!before)
            return std::nullopt;
        entry.before[row.kind] = *before;
    }
    return entry;
}

bool TakeField(std::string_view line, std::string_view key, std::string_view* value)
{
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ' ')
        return false;
    *value = line.substr(key.size() + 1);
    return true;
}

// The journal's file name: its UTC start, "20240105T103012.123456789Z", and a counter
// when that name is taken.
std::string StampOf(ExactTime time)
{
    return UtcText(time, "%04d%02u%02uT%02d%02d%02d") + '.' +
           std::string(9 - std::to_string(time.nanoseconds).size(), '0') +
           std::to_string(time.nanoseconds) + 'Z';
}

bool Digits(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Number(std::string_view text)
{
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The start of a journal from its file name; nullopt for a file that is no journal.
std::optional<ExactTime> StartOfName(std::string_view name)
{
    using namespace std::chrono;
    if (name.size() < 26 + kExtension.size() || !name.ends_with(kExtension))
        return std::nullopt;
    const std::string_view stamp = name.substr(0, 26), rest = name.substr(26);
    if (stamp[8] != 'T' || stamp[15] != '.' || stamp[25] != 'Z' || !Digits(stamp.substr(0, 8)) ||
        !Digits(stamp.substr(9, 6)) || !Digits(stamp.substr(16, 9)))
        return std::nullopt;
    const std::string_view counter = rest.substr(0, rest.size() - kExtension.size());
    if (!counter.empty() && (counter[0] != '-' || !Digits(counter.substr(1))))
        return std::nullopt;
    const year_month_day date{year{Number(stamp.substr(0, 4))},
                              month{unsigned(Number(stamp.substr(4, 2)))},
                              day{unsigned(Number(stamp.substr(6, 2)))}};
    if (!date.ok())
        return std::nullopt;
    const auto second = sys_days{date} + hours{Number(stamp.substr(9, 2))} +
                        minutes{Number(stamp.substr(11, 2))} + seconds{Number(stamp.substr(13, 2))};
    return ExactTime{second.time_since_epoch().count(),
                     static_cast<uint32_t>(Number(stamp.substr(16, 9)))};
}

bool IsAbsoluteName(const std::string& name)
{
    if (kPathStyle == PathStyle::Posix)
        return !name.empty() && name[0] == '/';
    const auto slash = [](char c) { return c == '\\' || c == '/'; };
    return (name.size() >= 3 && name[1] == ':' && slash(name[2])) ||
           (name.size() >= 2 && slash(name[0]) && slash(name[1]));
}

// The longest line a journal may hold: a time and three earlier times, and a name of the
// longest a platform allows (32,767 UTF-16 units on Windows), every byte of it escaped.
constexpr size_t kMaxLine = 128 * 1024;

constexpr std::string_view kNoLineBreak =
    "The last line of the journal has no line break; it was not written to its end.";

// Hands each line of the text (without its line break) to take while it returns true;
// false with the reason in *error when a line has no line break or is too long.
template <class Take> bool ForEachLine(std::string_view text, Take&& take, std::string* error)
{
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            *error = kNoLineBreak;
            return false;
        }
        if (!take(text.substr(0, end)))
            return false;
        text.remove_prefix(end + 1);
    }
    return true;
}

// A file read a line at a time, holding one piece of it and no more than one line.
class LineFile {
  public:
    enum class Next { Line, End, Damaged };

    explicit LineFile(const std::string& path)
    {
        // Only a plain file: a FIFO named as a journal would block the open.
        std::error_code failed;
        if (fs::is_regular_file(PathOf(path), failed))
            m_in.open(PathOf(path), std::ios::binary);
    }

    bool isOpen() const { return m_in.is_open(); }

    // The next line, without its line break, in *line (valid until the next call).
    Next next(std::string_view* line, std::string* error)
    {
        for (;;) {
            const size_t end = m_buffer.find('\n', m_start);
            if (end != std::string::npos) {
                *line = std::string_view(m_buffer).substr(m_start, end - m_start);
                m_start = end + 1;
                return Next::Line;
            }
            m_buffer.erase(0, m_start);
            m_start = 0;
            if (m_buffer.size() > kMaxLine) {
                *error = "A line of the journal is longer than any journal writes.";
                return Next::Damaged;
            }
            char piece[64 * 1024];
            m_in.read(piece, sizeof piece);
            const auto count = static_cast<size_t>(m_in.gcount());
            if (count == 0 && m_buffer.empty())
                return Next::End;
            if (count == 0) {
                *error = kNoLineBreak;
                return Next::Damaged;
            }
            m_buffer.append(piece, count);
        }
    }

  private:
    std::ifstream m_in;
    std::string m_buffer;
    size_t m_start = 0;
};

// ForEachLine over a file.
template <class Take> bool ForEachFileLine(const std::string& path, Take&& take, std::string* error)
{
    LineFile file(path);
    if (!file.isOpen()) {
        *error = "Cannot open file \"" + path + "\".";
        return false;
    }
    std::string_view line;
    for (;;) {
        switch (file.next(&line, error)) {
        case LineFile::Next::Line:
            if (!take(line))
                return false;
            continue;
        case LineFile::Next::End:
            return true;
        case LineFile::Next::Damaged:
            return false;
        }
    }
}

// Reads a journal line by line: its header, then one line per file, each handed to the
// sink when there is one, else kept in the journal.
class JournalParser {
  public:
    using Sink = std::function<void(size_t index, JournalEntry&& entry)>;

    explicit JournalParser(std::string* error, Sink sink = nullptr)
        : m_error(error), m_sink(std::move(sink))
    {
    }

    bool take(std::string_view line)
    {
        ++m_line;
        if (m_line <= kHeaderLines)
            return takeHeader(line);
        auto entry = ParseEntry(line);
        if (!entry || m_entries == m_files) {
            *m_error = "Line " + std::to_string(m_line) + " of the journal is damaged.";
            return false;
        }
        if (m_sink)
            m_sink(m_entries, std::move(*entry));
        else
            m_journal.entries.push_back(std::move(*entry));
        ++m_entries;
        return true;
    }

    // The journal (its header alone with a sink), or nullopt when it was not whole.
    std::optional<Journal> finish()
    {
        if (m_line < kHeaderLines) {
            *m_error = kNoJournal;
            return std::nullopt;
        }
        if (m_entries != m_files) {
            *m_error = "The journal names " + std::to_string(m_entries) + " of its " +
                       std::to_string(m_files) + " files; it was not written to its end.";
            return std::nullopt;
        }
        return std::move(m_journal);
    }

    size_t files() const { return m_files; }

  private:
    static constexpr const char* kNoJournal =
        "This is no journal of Kairon, or its header is damaged.";

    bool takeHeader(std::string_view line)
    {
        std::string_view value;
        bool good = false;
        switch (m_line) {
        case 1:
            good = line == kMagic;
            break;
        case 2:
            if (TakeField(line, "started", &value))
                if (const auto start = ParseTime(value))
                    m_journal.started = *start, good = true;
            break;
        case 3:
            if (TakeField(line, "folder", &value))
                if (auto folder = UnescapeName(value))
                    m_journal.folder = std::move(*folder), good = true;
            break;
        case 4:
            good = TakeField(line, "kinds", &value) && ParseKinds(value);
            break;
        default:
            good = TakeField(line, "files", &value) && Digits(value) && value.size() <= 12;
            if (good)
                std::from_chars(value.data(), value.data() + value.size(), m_files);
        }
        if (!good)
            *m_error = kNoJournal;
        return good;
    }

    std::string* m_error;
    Sink m_sink;
    Journal m_journal;
    size_t m_line = 0;
    size_t m_files = 0;
    size_t m_entries = 0;
};

// Reads a companion line by line: "kairon-stored 1", "files K", then K lines "ENTRY
// CREATION LAST-ACCESS LAST-WRITE" in entry order, each time "-" where none was written,
// each naming an entry of a journal of `entries` files.
class StoredParser {
  public:
    explicit StoredParser(size_t entries) : m_entries(entries) {}

    // False when the line is damaged; else *entry and *times hold a file line's values
    // (and *entry is nullopt for a header line).
    bool take(std::string_view line, std::optional<size_t>* entry, ExactTimes* times)
    {
        ++m_line;
        entry->reset();
        std::string_view value;
        if (m_line == 1)
            return line == kStoredMagic;
        if (m_line == 2)
            return TakeField(line, "files", &value) && Digits(value) && value.size() <= 12 &&
                   std::from_chars(value.data(), value.data() + value.size(), m_files).ec ==
                       std::errc{};
        const auto words = Words(line);
        size_t index = 0;
        if (m_line - 2 > m_files || words.size() != kTimeKinds.size() + 1 || !Digits(words[0]) ||
            words[0].size() > 12 ||
            std::from_chars(words[0].data(), words[0].data() + words[0].size(), index).ec !=
                std::errc{} ||
            index >= m_entries || (m_last && index <= *m_last))
            return false;
        *times = {};
        for (const auto& row : kTimeKinds) {
            const std::string_view word = words[static_cast<size_t>(row.kind) + 1];
            if (word == "-")
                continue;
            const auto time = ParseTime(word);
            if (!time)
                return false;
            (*times)[row.kind] = *time;
        }
        m_last = index;
        *entry = index;
        return true;
    }

    // True when the companion was whole.
    bool whole() const { return m_line >= 2 && m_line - 2 == m_files; }
    size_t files() const { return m_files; }

  private:
    size_t m_entries;
    std::optional<size_t> m_last;
    size_t m_line = 0;
    size_t m_files = 0;
};

// The companion of a journal read alongside its entries: the stored times of entry after
// entry, in order.
class StoredCursor {
  public:
    StoredCursor(const std::string& path, size_t entries) : m_file(path), m_parser(entries)
    {
        advance();
        advance(); // past the header
        advance();
    }

    // The stored times of the entry, when the companion names it.
    std::optional<ExactTimes> timesOf(size_t entry)
    {
        if (!m_entry || *m_entry != entry)
            return std::nullopt;
        std::optional<ExactTimes> times = m_times;
        advance();
        return times;
    }

  private:
    void advance()
    {
        std::string_view line;
        std::string ignored;
        m_entry.reset();
        if (m_file.isOpen() && m_file.next(&line, &ignored) == LineFile::Next::Line)
            m_parser.take(line, &m_entry, &m_times);
    }

    LineFile m_file;
    StoredParser m_parser;
    std::optional<size_t> m_entry;
    ExactTimes m_times;
};

} // namespace

TimeKinds KindsOf(const std::vector<JournalEntry>& entries)
{
    TimeKinds kinds = TimeKinds::None();
    for (const auto& entry : entries)
        for (const auto& row : kTimeKinds)
            kinds[row.kind] = kinds[row.kind] || entry.kinds[row.kind];
    return kinds;
}

void MergeEntryOfOneFile(JournalEntry& first, const JournalEntry& later)
{
    for (const auto& row : kTimeKinds) {
        const TimeKind k = row.kind;
        if (!later.kinds[k])
            continue;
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
    const auto day = floor<days>(second);
    const year_month_day date{day};
    const hh_mm_ss clock{second - day};
    char text[64];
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
        if (i + 2 >= word.size() || !IsHex(word[i + 1]) || !IsHex(word[i + 2]))
            return std::nullopt;
        name += static_cast<char>(HexValue(word[i + 1]) * 16 + HexValue(word[i + 2]));
        i += 2;
    }
    return name;
}

std::string FormatJournal(const Journal& journal)
{
    std::string text;
    text.reserve(128 + journal.entries.size() * 96);
    text += kMagic;
    text += "\nstarted " + TimeText(journal.started);
    text += "\nfolder " + EscapeName(journal.folder);
    text += "\nkinds " + KindsText(KindsOf(journal.entries));
    text += "\nfiles " + std::to_string(journal.entries.size()) + "\n";
    for (const auto& entry : journal.entries)
        AppendEntryLine(text, entry);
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
    std::vector<std::pair<size_t, ExactTimes>> stored;
    std::string ignored;
    const auto take = [&](std::string_view line) {
        std::optional<size_t> entry;
        ExactTimes times;
        if (!parser.take(line, &entry, &times))
            return false;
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
    if (journal.folder.back() == separator)
        return journal.folder + entry.name;
    return journal.folder + separator + entry.name;
}

std::vector<JournalFile> ListJournals(const std::string& folder)
{
    std::vector<JournalFile> journals;
    std::error_code error;
    for (fs::directory_iterator it(PathOf(folder), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = Utf8Of(it->path().filename());
        const auto started = StartOfName(name);
        if (!started || !it->is_regular_file(error))
            continue;
        const std::string path = Utf8Of(it->path());
        journals.push_back({path, *started, TakenBackState(path)});
    }
    std::sort(journals.begin(), journals.end(), [](const JournalFile& a, const JournalFile& b) {
        if (a.started.seconds != b.started.seconds)
            return a.started.seconds < b.started.seconds;
        if (a.started.nanoseconds != b.started.nanoseconds)
            return a.started.nanoseconds < b.started.nanoseconds;
        return std::make_pair(a.path.size(), a.path) < std::make_pair(b.path.size(), b.path);
    });
    return journals;
}

std::optional<JournalSummary> ReadJournalSummary(const std::string& path)
{
    JournalSummary summary;
    size_t line = 0;
    bool whole = false;
    std::string ignored;
    ForEachFileLine(
        path,
        [&](std::string_view text) {
            std::string_view value;
            ++line;
            if (line == 4 && TakeField(text, "kinds", &value))
                if (const auto kinds = ParseKinds(value))
                    summary.kinds = *kinds;
            if (line == kHeaderLines && TakeField(text, "files", &value) && Digits(value))
                summary.files = Number(value), whole = true;
            return line < kHeaderLines;
        },
        &ignored);
    if (!whole)
        return std::nullopt;
    return summary;
}

std::optional<std::string> WriteJournal(const std::string& folder, const Journal& journal,
                                        std::string* error)
{
    return WriteJournalText(folder, journal.started, FormatJournal(journal), error);
}

std::optional<std::string> WriteJournalText(const std::string& folder, ExactTime started,
                                            const std::string& text, std::string* error)
{
    if (folder.empty()) {
        *error = "There is no folder for the program's state (no home folder).";
        return std::nullopt;
    }
    std::error_code made;
    if (fs::create_directories(PathOf(folder), made) && !made)
        fs::permissions(PathOf(folder), fs::perms::owner_all, made);
    if (made) {
        *error = "Cannot make the folder \"" + folder + "\". " + made.message();
        return std::nullopt;
    }
    const std::string stamp = StampOf(started);
    // Two Starts in the same instant get a counter.
    for (int counter = 0; counter < 100; ++counter) {
        const std::string name =
            stamp + (counter == 0 ? "" : "-" + std::to_string(counter)) + std::string(kExtension);
        const std::string path = Utf8Of(PathOf(folder) / PathOf(name));
        std::error_code ignored;
        if (fs::exists(PathOf(path), ignored))
            continue;
        if (!WriteNewFileDurably(path, text, error))
            return std::nullopt;
        return path;
    }
    *error = "Too many journals started at " + stamp + ".";
    return std::nullopt;
}

bool WriteStoredTimes(const std::string& path, const Journal& journal, std::string* error)
{
    return WriteStoredTimesText(path, FormatStoredTimes(journal), error);
}

bool WriteStoredTimesText(const std::string& path, const std::string& text, std::string* error)
{
    return WriteNewFileDurably(path + std::string(kStoredSuffix), text, error);
}

std::optional<JournalFileReader> JournalFileReader::Open(const std::string& path,
                                                         std::string* error)
{
    JournalParser parser(error, [](size_t, JournalEntry&&) {});
    if (!ForEachFileLine(
            path, [&](std::string_view line) { return parser.take(line); }, error))
        return std::nullopt;
    auto header = parser.finish();
    if (!header)
        return std::nullopt;
    JournalFileReader reader;
    reader.m_path = path;
    reader.m_files = parser.files();
    // A companion cut off by a crash is no record: the journal stands alone then.
    StoredParser stored(reader.m_files);
    std::string ignored;
    const auto take = [&](std::string_view line) {
        std::optional<size_t> entry;
        ExactTimes times;
        return stored.take(line, &entry, &times);
    };
    header->complete =
        ForEachFileLine(path + std::string(kStoredSuffix), take, &ignored) && stored.whole();
    reader.m_stored = header->complete ? stored.files() : 0;
    reader.m_header = std::move(*header);
    return reader;
}

bool JournalFileReader::forEach(const EntryVisitor& visit, std::string* error) const
{
    std::optional<StoredCursor> stored;
    if (m_header.complete)
        stored.emplace(m_path + std::string(kStoredSuffix), m_files);
    JournalParser parser(error, [&](size_t index, JournalEntry&& entry) {
        if (stored)
            entry.stored = stored->timesOf(index);
        visit(index, entry);
    });
    return ForEachFileLine(
               m_path, [&](std::string_view line) { return parser.take(line); }, error) &&
           parser.finish().has_value();
}

std::optional<Journal> ReadJournal(const std::string& path, std::string* error)
{
    const auto reader = JournalFileReader::Open(path, error);
    if (!reader)
        return std::nullopt;
    Journal journal = reader->header();
    const bool read = reader->forEach(
        [&](size_t, const JournalEntry& entry) { journal.entries.push_back(entry); }, error);
    if (!read)
        return std::nullopt;
    return journal;
}

bool MarkTakenBack(const std::string& path, TakenBack how, std::string* error)
{
    std::error_code ignored;
    const TakenBack now = TakenBackState(path);
    if (now == how || now == TakenBack::Wholly || how == TakenBack::No)
        return true;
    const std::string_view suffix =
        how == TakenBack::Wholly ? kTakenBackSuffix : kPartlyTakenBackSuffix;
    if (!WriteNewFileDurably(path + std::string(suffix), "", error))
        return false;
    if (how == TakenBack::Wholly)
        fs::remove(PathOf(path + std::string(kPartlyTakenBackSuffix)), ignored);
    return true;
}

TakenBack TakenBackState(const std::string& path)
{
    std::error_code ignored;
    if (fs::exists(PathOf(path + std::string(kTakenBackSuffix)), ignored))
        return TakenBack::Wholly;
    if (fs::exists(PathOf(path + std::string(kPartlyTakenBackSuffix)), ignored))
        return TakenBack::Partly;
    return TakenBack::No;
}

bool IsTakenBack(const std::string& path)
{
    return TakenBackState(path) == TakenBack::Wholly;
}

namespace {

// Removes a journal with everything beside it that belongs to it.
void RemoveJournal(const std::string& path)
{
    std::error_code ignored;
    for (const auto suffix : {kTakenBackSuffix, kPartlyTakenBackSuffix, kStoredSuffix})
        fs::remove(PathOf(path + std::string(suffix)), ignored);
    fs::remove(PathOf(path), ignored);
}

// Removes the markers and companions whose journal is gone (removed by hand, say).
void PruneOrphans(const std::string& folder)
{
    std::error_code error;
    std::vector<fs::path> orphans;
    for (fs::directory_iterator it(PathOf(folder), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = Utf8Of(it->path().filename());
        for (const auto suffix : {kTakenBackSuffix, kPartlyTakenBackSuffix, kStoredSuffix}) {
            const std::string journal = name.substr(0, name.size() - suffix.size());
            std::error_code ignored;
            if (name.ends_with(suffix) && StartOfName(journal) &&
                !fs::exists(it->path().parent_path() / PathOf(journal), ignored))
                orphans.push_back(it->path());
        }
    }
    for (const auto& orphan : orphans)
        fs::remove(orphan, error);
}

} // namespace

void PruneJournals(const std::string& folder, ExactTime now)
{
    constexpr size_t kKeptNewest = 100;
    constexpr int64_t kKeptSeconds = 30 * 24 * 60 * 60;
    const auto journals = ListJournals(folder);
    for (size_t i = 0; i + kKeptNewest < journals.size(); ++i)
        if (now.seconds - journals[i].started.seconds >= kKeptSeconds)
            RemoveJournal(journals[i].path);
    PruneOrphans(folder);
}

} // namespace kairon::filetimes
