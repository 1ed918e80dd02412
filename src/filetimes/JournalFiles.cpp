/*
 * Keeps journals as files in one folder, where the name carries the start time and suffixes added
 * to that name hold the take-back markers and the companion. Writing goes either in one go from a
 * finished text, or through a stream whose thread writes lines while the plan is still growing and
 * whose finish() must come after the last planned entry. Reading pulls lines through a bounded
 * buffer into the parsers: opening a reader checks the journal and its companion once, and
 * visiting the entries reads both again side by side. Listing and pruning work from file names
 * alone, so a file whose name does not parse as a stamp is left out of both.
 */
#include "filetimes/Journal.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>

#include "filetimes/JournalDetail.h"
#include "filetimes/SystemTexts.h"

// Journals on disk: written, read, listed, marked as taken back and pruned.
namespace kairon::filetimes {
namespace {

using namespace journal;

constexpr std::string_view kExtension = ".journal";
// No suffix here is the ending of another: ".partly-taken-back" has '-' before "taken-back", where
// this one has '.'. The ends_with tests in PruneOrphans rely on that.
constexpr std::string_view kTakenBackSuffix = ".taken-back";
constexpr std::string_view kPartlyTakenBackSuffix = ".partly-taken-back";
// The companion: what the file system stored for each written file.
constexpr std::string_view kStoredSuffix = ".stored";

// The journal's file name: its UTC start, "20240105T103012.123456789Z", and a counter
// when that name is taken.
std::string StampOf(ExactTime time)
{
    // The nanoseconds are padded to nine digits, so 5000 becomes "000005000" and the stamp keeps
    // the fixed width StartOfName expects. They must be below 1,000,000,000: a tenth digit would
    // make the unsigned 9 - size wrap.
    return UtcText(time, "%04d%02u%02uT%02d%02d%02d") + '.' +
           std::string(9 - std::to_string(time.nanoseconds).size(), '0') +
           std::to_string(time.nanoseconds) + 'Z';
}

// The start of a journal from its file name; nullopt for a file that is no journal.
std::optional<ExactTime> StartOfName(std::string_view name)
{
    using namespace std::chrono;
    // The stamp takes 26 characters: 8 for the date, 'T', 6 for the time, '.', 9 for the
    // nanoseconds and 'Z'. This length test must come first, since the fixed positions below are
    // read without another check.
    if (name.size() < 26 + kExtension.size() || !name.ends_with(kExtension))
        return std::nullopt;
    const std::string_view stamp = name.substr(0, 26), rest = name.substr(26);
    if (stamp[8] != 'T' || stamp[15] != '.' || stamp[25] != 'Z' || !Digits(stamp.substr(0, 8)) ||
        !Digits(stamp.substr(9, 6)) || !Digits(stamp.substr(16, 9)))
        return std::nullopt;
    // What lies between the stamp and the extension is empty or a counter such as "-1". A marker
    // like "….journal.taken-back" has already failed the extension test, so it is not listed as a
    // journal.
    const std::string_view counter = rest.substr(0, rest.size() - kExtension.size());
    if (!counter.empty() && (counter[0] != '-' || !Digits(counter.substr(1))))
        return std::nullopt;
    const year_month_day date{year{Number(stamp.substr(0, 4))},
                              month{unsigned(Number(stamp.substr(4, 2)))},
                              day{unsigned(Number(stamp.substr(6, 2)))}};
    if (!date.ok())
        return std::nullopt;
    // "20240105T103012.123456789Z" gives the day 2024-01-05 plus 10 h, 30 min and 12 s, that is
    // 1704450612 seconds since 1970 and 123456789 nanoseconds.
    const auto second = sys_days{date} + hours{Number(stamp.substr(9, 2))} +
                        minutes{Number(stamp.substr(11, 2))} + seconds{Number(stamp.substr(13, 2))};
    return ExactTime{second.time_since_epoch().count(),
                     static_cast<uint32_t>(Number(stamp.substr(16, 9)))};
}

// A file read a line at a time, holding one piece of it and no more than one line.
class LineFile {
  public:
    // Only Damaged sets the error text. It stands for an overlong line as well as for text left
    // over without a line break.
    enum class Next { Line, End, Damaged };

    // Only a plain file: a FIFO named as a journal would block the open.
    LineFile(const std::string& path, SystemCalls& system)
    {
        std::string ignored;
        m_in = system.openForReading(path, &ignored);
    }

    bool isOpen() const { return m_in != nullptr; }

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
            // The lines already handed out are dropped and the unfinished one moves to the front:
            // with "ab\ncd" in the buffer, "ab" is returned first, then "cd" stays and the next
            // piece is appended to it. This erase is what ends the life of an earlier *line.
            m_buffer.erase(0, m_start);
            m_start = 0;
            // Tested only before another read, so the buffer stays within kMaxLine plus one piece,
            // 192 KiB, even for a file with no line breaks at all.
            if (m_buffer.size() > kMaxLine) {
                *error = "A line of the journal is longer than any journal writes.";
                return Next::Damaged;
            }
            char piece[64 * 1024];
            std::string reason;
            // A read that fails ends the file where it failed, as a cut-off file ends.
            const auto count = std::max<ptrdiff_t>(m_in->read(piece, sizeof piece, &reason), 0);
            // An empty buffer at the end means the file stopped right after a line break, or held
            // nothing. An empty file is thus End, not Damaged, and it is up to the parsers to
            // notice missing lines.
            if (count == 0 && m_buffer.empty())
                return Next::End;
            if (count == 0) {
                *error = kNoLineBreak;
                return Next::Damaged;
            }
            m_buffer.append(piece, static_cast<size_t>(count));
        }
    }

  private:
    std::unique_ptr<ReadableFile> m_in;
    std::string m_buffer;
    size_t m_start = 0;
};

// ForEachLine over a file.
template <class Take>
bool ForEachFileLine(SystemCalls& system, const std::string& path, Take&& take, std::string* error)
{
    LineFile file(path, system);
    if (!file.isOpen()) {
        *error = "Cannot open file \"" + path + "\".";
        return false;
    }
    std::string_view line;
    for (;;) {
        switch (file.next(&line, error)) {
        case LineFile::Next::Line:
            // A false from take ends the reading without touching *error, so take has to set the
            // reason itself when its false means a failure. ReadJournalSummary uses false merely
            // to stop early.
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

// The companion of a journal read alongside its entries: the stored times of entry after
// entry, in order.
class StoredCursor {
  public:
    StoredCursor(const std::string& path, size_t entries, SystemCalls& system)
        : m_file(path, system), m_parser(entries)
    {
        // Two calls consume the two header lines, and the third loads the first file line, so
        // m_entry is ready before timesOf is first asked.
        advance();
        advance(); // past the header
        advance();
    }

    // The stored times of the entry, when the companion names it.
    std::optional<ExactTimes> timesOf(size_t entry)
    {
        // Entries must be asked for in ascending order, because the cursor moves only on a match.
        // If the companion names entries 0 and 2, asking for 1 gives nullopt and leaves 2 waiting
        // for the next call.
        if (!m_entry || *m_entry != entry)
            return std::nullopt;
        // Copied before advance(), which overwrites m_times with the next line's values.
        std::optional<ExactTimes> times = m_times;
        advance();
        return times;
    }

  private:
    void advance()
    {
        std::string_view line;
        std::string ignored;
        // Cleared first, so that the end of the companion or a damaged line leaves no entry. Since
        // timesOf then finds no match, it gives nullopt from there on.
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

std::vector<JournalFile> ListJournals(const std::string& folder, SystemCalls& system)
{
    std::vector<JournalFile> journals;
    for (const FolderEntry& entry : system.listFolder(folder)) {
        const auto started = StartOfName(entry.name);
        if (!started || !entry.plainFile)
            continue;
        const std::string path = InFolder(folder, entry.name);
        journals.push_back({path, *started, TakenBackState(path, system)});
    }
    std::sort(journals.begin(), journals.end(), [](const JournalFile& a, const JournalFile& b) {
        if (a.started.seconds != b.started.seconds)
            return a.started.seconds < b.started.seconds;
        if (a.started.nanoseconds != b.started.nanoseconds)
            return a.started.nanoseconds < b.started.nanoseconds;
        // Equal starts differ only by counter. Comparing the length first puts the name without a
        // counter ahead of "-2", and "-2" ahead of "-10", which plain text order would turn round.
        return std::make_pair(a.path.size(), a.path) < std::make_pair(b.path.size(), b.path);
    });
    return journals;
}

std::optional<JournalSummary> ReadJournalSummary(const std::string& path, SystemCalls& system)
{
    JournalSummary summary;
    size_t line = 0;
    bool whole = false;
    std::string ignored;
    ForEachFileLine(
        system, path,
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
                                        std::string* error, SystemCalls& system)
{
    return WriteJournalText(folder, journal.started, FormatJournal(journal), error, system);
}

namespace {

// The path of a new journal in the folder (made when missing) for a Start begun at started;
// nullopt with the reason in *error.
std::optional<std::string> NewJournalPath(const std::string& folder, ExactTime started,
                                          std::string* error, SystemCalls& system)
{
    if (folder.empty()) {
        *error = "There is no folder for the program's state (no home folder).";
        return std::nullopt;
    }
    std::string reason;
    if (!system.makeFolder(folder, &reason)) {
        *error = "Cannot make the folder \"" + folder + "\". " + reason;
        return std::nullopt;
    }
    const std::string stamp = StampOf(started);
    // Two Starts in the same instant get a counter.
    for (int counter = 0; counter < 100; ++counter) {
        // Counter 0 is the bare stamp, then "-1" to "-99" follow. The path returned is only found
        // to be free; the caller creates the file.
        std::string name = stamp;
        if (counter > 0) {
            name += '-';
            name += std::to_string(counter);
        }
        name += kExtension;
        std::string path = InFolder(folder, name);
        if (!system.exists(path))
            return path;
    }
    *error = "Too many journals started at " + stamp + ".";
    return std::nullopt;
}

} // namespace

std::optional<std::string> WriteJournalText(const std::string& folder, ExactTime started,
                                            const std::string& text, std::string* error,
                                            SystemCalls& system)
{
    const auto path = NewJournalPath(folder, started, error, system);
    if (!path || !WriteNewFileDurably(*path, text, error, system))
        return std::nullopt;
    return path;
}

// The thread starts inside the initializer list and uses the other members at once, so the class
// must declare them ahead of m_writing: members are initialised in the order of declaration.
// m_countWidth is the number of digits of mostFiles, 4 for 1500, and finish() passes the same
// width again so that its header can match the first one in length.
JournalStream::JournalStream(const std::string& folder, const Journal& journal, TimeKinds kinds,
                             size_t mostFiles, SystemCalls& system)
    : m_folder(folder), m_system(system), m_started(journal.started),
      m_countWidth(std::to_string(mostFiles).size()),
      m_header(FormatJournalHeader(journal, kinds, mostFiles, m_countWidth)),
      m_writing([this] { write(); })
{
}

// Unless finish() succeeded in place, the streamed file is removed here. The thread is joined
// first because it uses m_file and m_path, and the file is closed before removal because Windows
// may refuse to delete an open one. A journal written anew by finish() survives, since m_path was
// cleared before it was written.
JournalStream::~JournalStream()
{
    taken();
    m_file.reset();
    if (!m_finished && !m_path.empty())
        m_system.removeFile(m_path);
}

// count is the total planned so far, not an increment. The writer reads the entries after it has
// released the lock, so the array must stay in place, with those entries unchanged, until they are
// written; the return of taken() guarantees that they are.
void JournalStream::planned(const JournalEntry* entries, size_t count)
{
    {
        const std::lock_guard lock(m_mutex);
        m_entries = entries;
        m_planned = count;
    }
    m_wake.notify_one();
}

// Tells the writer that no more entries come and waits until it has formatted the last ones. The
// joinable test makes a second call do nothing, as when the destructor runs after finish().
void JournalStream::taken()
{
    if (!m_writing.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_one();
    m_writing.join();
}

// Runs on the thread m_writing. Only m_entries, m_planned and m_ending are guarded by the mutex;
// m_path, m_file, m_error and m_lines belong to this thread until taken() has joined it, and the
// other methods read them only after that.
void JournalStream::write()
{
    std::string reason;
    if (const auto path = NewJournalPath(m_folder, m_started, &m_error, m_system)) {
        m_path = *path;
        m_file = m_system.createNewFile(m_path, &reason);
        if (!m_file)
            m_error = CannotOpenText(m_system.fullPath(m_path), reason);
        // The header goes to the disk at once, while the plan looks at the files: a disk
        // whose log still owes an earlier Start's many changes writes them out now, not
        // while Start waits for the journal's end.
        else if (!m_file->append(m_header, &reason) || !m_file->flushSoFar(&reason))
            m_error = CannotWriteText(m_system.fullPath(m_path), reason);
    }
    // The lines gather into pieces of about a MiB, each written as it is full, the last one
    // once the plan has ended.
    constexpr size_t kPiece = 1 << 20;
    std::string text;
    const auto writePiece = [&] {
        // An empty m_error also means that m_file is open, so the order of this test matters.
        // After a failure the pieces are formatted and dropped, the loop still runs to its end,
        // and finish() reports the first reason.
        if (m_error.empty() && !m_file->append(text, &reason))
            m_error = CannotWriteText(m_system.fullPath(m_path), reason);
        text.clear();
    };
    for (bool ending = false; !ending;) {
        const JournalEntry* entries = nullptr;
        size_t upTo = 0;
        {
            std::unique_lock lock(m_mutex);
            // m_lines counts the entries already taken over. After planned(3) and planned(10), the
            // first round writes entries 0 to 2 and the next one 3 to 9; if both calls come before
            // the thread wakes, one round writes all ten.
            m_wake.wait(lock, [&] { return m_planned > m_lines || m_ending; });
            entries = m_entries;
            upTo = m_planned;
            // Read under the same lock as m_planned, so the last round still writes entries
            // announced just before the end.
            ending = m_ending;
        }
        for (size_t k = m_lines; k < upTo; ++k) {
            AppendJournalLine(text, entries[k]);
            if (text.size() >= kPiece)
                writePiece();
        }
        m_lines = upTo;
        if (ending && !text.empty())
            writePiece();
    }
}

// Returns the path of a journal that is on disk with its final header. The streamed lines are kept
// only when the caller says that they still hold and their number fits; otherwise the whole text
// is written again.
std::optional<std::string> JournalStream::finish(const Journal& journal, bool asPlanned,
                                                 std::string* error)
{
    taken();
    if (!m_error.empty()) {
        *error = m_error;
        return std::nullopt;
    }
    const size_t files = journal.entries.size();
    const std::string header =
        FormatJournalHeader(journal, KindsOf(journal.entries), files, m_countWidth);
    std::string reason;
    // The header can be overwritten in place only at an equal length: a longer one would run into
    // the first entry, a shorter one would leave old bytes before it.
    if (asPlanned && files == m_lines && header.size() == m_header.size()) {
        // An unchanged header skips the rewrite, but the flush is needed either way, as the lines
        // appended since the first flushSoFar have not been flushed yet.
        if ((header == m_header || m_file->rewriteStart(header, &reason)) &&
            m_file->flush(&reason)) {
            m_finished = true;
            return m_path;
        }
        *error = CannotWriteText(m_system.fullPath(m_path), reason);
        return std::nullopt;
    }
    // Written anew, under the same name once the streamed file is gone.
    m_file.reset();
    m_system.removeFile(m_path);
    m_path.clear();
    return WriteJournalText(m_folder, m_started, FormatJournal(journal), error, m_system);
}

bool WriteStoredTimes(const std::string& path, const Journal& journal, std::string* error,
                      SystemCalls& system)
{
    return WriteStoredTimesText(path, FormatStoredTimes(journal), error, system);
}

bool WriteStoredTimesText(const std::string& path, const std::string& text, std::string* error,
                          SystemCalls& system)
{
    return WriteNewFileDurably(path + std::string(kStoredSuffix), text, error, system);
}

std::optional<JournalFileReader> JournalFileReader::Open(const std::string& path,
                                                         std::string* error, SystemCalls& system)
{
    // A sink that does nothing keeps the parser from collecting entries, so a journal of any size
    // is checked in full without being held in memory.
    JournalParser parser(error, [](size_t, JournalEntry&&) {});
    if (!ForEachFileLine(
            system, path, [&](std::string_view line) { return parser.take(line); }, error))
        return std::nullopt;
    auto header = parser.finish();
    if (!header)
        return std::nullopt;
    JournalFileReader reader;
    // Kept as a pointer for forEach, so the SystemCalls object must outlive the reader.
    reader.m_system = &system;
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
    // A missing companion also ends here as false and is no error: its reason goes to `ignored`,
    // and the journal still opens.
    header->complete =
        ForEachFileLine(system, path + std::string(kStoredSuffix), take, &ignored) &&
        stored.whole();
    reader.m_stored = header->complete ? stored.files() : 0;
    reader.m_header = std::move(*header);
    return reader;
}

// Visits the entries in file order while reading them, so visit may already have run for some when
// a later line proves damaged. A caller must not take the entries as whole until this returns
// true.
bool JournalFileReader::forEach(const EntryVisitor& visit, std::string* error) const
{
    std::optional<StoredCursor> stored;
    if (m_header.complete)
        stored.emplace(m_path + std::string(kStoredSuffix), m_files, *m_system);
    JournalParser parser(error, [&](size_t index, JournalEntry&& entry) {
        if (stored)
            entry.stored = stored->timesOf(index);
        visit(index, entry);
    });
    return ForEachFileLine(
               *m_system, m_path, [&](std::string_view line) { return parser.take(line); },
               error) &&
           parser.finish().has_value();
}

std::optional<Journal> ReadJournal(const std::string& path, std::string* error,
                                   SystemCalls& system)
{
    const auto reader = JournalFileReader::Open(path, error, system);
    if (!reader)
        return std::nullopt;
    // The header's journal has no entries, because Open parsed it with a sink; the loop below
    // fills them in.
    Journal journal = reader->header();
    const bool read = reader->forEach(
        [&](size_t, const JournalEntry& entry) { journal.entries.push_back(entry); }, error);
    if (!read)
        return std::nullopt;
    return journal;
}

bool MarkTakenBack(const std::string& path, TakenBack how, std::string* error,
                   SystemCalls& system)
{
    const TakenBack now = TakenBackState(path, system);
    // The mark only moves forward, from No to Partly to Wholly. Asking for Partly on a journal
    // taken back wholly changes nothing and still counts as success.
    if (now == how || now == TakenBack::Wholly || how == TakenBack::No)
        return true;
    const std::string_view suffix =
        how == TakenBack::Wholly ? kTakenBackSuffix : kPartlyTakenBackSuffix;
    if (!WriteNewFileDurably(path + std::string(suffix), "", error, system))
        return false;
    // The new marker is written before the old one goes. If the removal fails or is cut short,
    // both exist, and TakenBackState still answers Wholly because it looks for that marker first.
    if (how == TakenBack::Wholly)
        system.removeFile(path + std::string(kPartlyTakenBackSuffix));
    return true;
}

TakenBack TakenBackState(const std::string& path, SystemCalls& system)
{
    if (system.exists(path + std::string(kTakenBackSuffix)))
        return TakenBack::Wholly;
    if (system.exists(path + std::string(kPartlyTakenBackSuffix)))
        return TakenBack::Partly;
    return TakenBack::No;
}

bool IsTakenBack(const std::string& path, SystemCalls& system)
{
    return TakenBackState(path, system) == TakenBack::Wholly;
}

namespace {

// Removes a journal with everything beside it that belongs to it.
void RemoveJournal(const std::string& path, SystemCalls& system)
{
    for (const auto suffix : {kTakenBackSuffix, kPartlyTakenBackSuffix, kStoredSuffix})
        system.removeFile(path + std::string(suffix));
    // The journal goes last, so if the removal is cut short ListJournals still finds it and a
    // later prune can finish the work.
    system.removeFile(path);
}

// Removes the markers and companions whose journal is gone (removed by hand, say).
void PruneOrphans(const std::string& folder, SystemCalls& system)
{
    // Gathered first and removed after the loop, so the folder does not change while its entries
    // are gone through.
    std::vector<std::string> orphans;
    for (const FolderEntry& entry : system.listFolder(folder)) {
        const std::string& name = entry.name;
        for (const auto suffix : {kTakenBackSuffix, kPartlyTakenBackSuffix, kStoredSuffix}) {
            // For a name shorter than the suffix the unsigned subtraction wraps and substr returns
            // the whole name; ends_with then turns it down.
            const std::string journal = name.substr(0, name.size() - suffix.size());
            if (name.ends_with(suffix) && StartOfName(journal) &&
                !system.exists(InFolder(folder, journal)))
                orphans.push_back(InFolder(folder, name));
        }
    }
    for (const auto& orphan : orphans)
        system.removeFile(orphan);
}

} // namespace

// A journal is removed only when it is both outside the newest 100 and at least 30 days old, so a
// busy day or a long pause alone costs no journal.
void PruneJournals(const std::string& folder, ExactTime now, SystemCalls& system)
{
    constexpr size_t kKeptNewest = 100;
    constexpr int64_t kKeptSeconds = 30 * 24 * 60 * 60;
    const auto journals = ListJournals(folder, system);
    // The list runs from oldest to newest: of 103 journals, only indexes 0, 1 and 2 are
    // considered. Adding to i, rather than subtracting from size(), keeps the test right for fewer
    // than 100.
    for (size_t i = 0; i + kKeptNewest < journals.size(); ++i)
        if (now.seconds - journals[i].started.seconds >= kKeptSeconds)
            RemoveJournal(journals[i].path, system);
    // Comes after the removals, so a marker or companion that could not be deleted with its
    // journal gets another try.
    PruneOrphans(folder, system);
}

} // namespace kairon::filetimes
