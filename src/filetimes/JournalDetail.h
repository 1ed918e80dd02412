#pragma once

#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "filetimes/Journal.h"

// What the journal's text format and its files on disk share, and the calls only tests make.
namespace kairon::filetimes {

// The companion's text read into the journal, and the journal marked complete; false (the
// journal left as it was) when the text is damaged or cut off.
bool ParseStoredTimes(std::string_view text, Journal& journal);

// Writes the companion of the journal at path (FormatStoredTimes's text of it).
bool WriteStoredTimes(const std::string& path, const Journal& journal, std::string* error,
                      SystemCalls& system = PlatformCalls());

// The whole journal at path (JournalFileReader's entries in memory); nullopt with the
// reason in *error when it cannot be read or is damaged.
std::optional<Journal> ReadJournal(const std::string& path, std::string* error,
                                   SystemCalls& system = PlatformCalls());

// True when the journal at path is marked as taken back wholly.
bool IsTakenBack(const std::string& path, SystemCalls& system = PlatformCalls());

namespace journal {

inline constexpr std::string_view kMagic = "kairon-journal 1";
inline constexpr std::string_view kStoredMagic = "kairon-stored 1";
// The longest header: the first lines up to "files", with a folder of any length.
inline constexpr size_t kHeaderLines = 5;

// A time "SECONDS.NANOSECONDS" as a journal writes it; nullopt for another word.
std::optional<ExactTime> ParseTime(std::string_view word);
// The words of a line between its blanks (empty ones too).
std::vector<std::string_view> Words(std::string_view line);
// The kinds of a header's "kinds" line; nullopt for a word that names none.
std::optional<TimeKinds> ParseKinds(std::string_view text);
// One file's line of a journal; nullopt when it is damaged.
std::optional<JournalEntry> ParseEntry(std::string_view line);
// The value of a header line "KEY VALUE" in *value; false for another line.
bool TakeField(std::string_view line, std::string_view key, std::string_view* value);
// True for a text of one or more decimal digits.
bool Digits(std::string_view text);
// The number a text of digits stands for (0 for none).
int Number(std::string_view text);
// Every kind that some entry writes.
TimeKinds KindsOf(const std::vector<JournalEntry>& entries);

// The longest line a journal may hold: a time and three earlier times, and a name of the
// longest a platform allows (32,767 UTF-16 units on Windows), every byte of it escaped.
inline constexpr size_t kMaxLine = 128 * 1024;

inline constexpr std::string_view kNoLineBreak =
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

} // namespace journal
} // namespace kairon::filetimes
