#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "filetimes/FileTimes.h"
#include "filetimes/SystemCalls.h"

// The journal of a Start: before the write pass changes a file, what that file's written
// times held and what Start writes into them, kept in the user's state folder so that the
// Start can be taken back, in the window or after it closed.
namespace kairon::filetimes {

// One file of a journal.
struct JournalEntry {
    std::string name;  // as the FileList had it (relative to the journal's folder, or full)
    TimeKinds kinds;   // the times Start writes into this file
    ExactTime written; // what Start writes into each of them
    ExactTimes before; // what each held before; absent where the file system keeps none
    // What the file system stored when Start had written the file, read back from it (a FAT
    // volume keeps even seconds and the day of the last access only); nullopt when that is
    // not known: the file was not written, or the Start never got that far.
    std::optional<ExactTimes> stored;
    friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

struct Journal {
    ExactTime started;
    std::string folder; // the current directory of that Start
    std::vector<JournalEntry> entries;
    // True when the Start finished its write pass and recorded what each file stored (the
    // companion file of the journal): an entry with no stored times was then not changed.
    bool complete = false;
    friend bool operator==(const Journal&, const Journal&) = default;
};

// Where a Start keeps its journal and when it began.
struct JournalPlace {
    std::string folder;
    ExactTime now;
    std::string currentFolder; // the folder the rows' names are relative to
};

// Folds a later entry for the same file into the first: every kind either writes, each
// kind's earlier time from the first entry that writes it, what Start wrote and stored from
// the later one (rows of one file are written in order: the last one's time stays).
void MergeEntryOfOneFile(JournalEntry& first, const JournalEntry& later);

// A file name as one word of the journal: each byte below 0x21, 0x7F and '%' becomes %XX,
// every other byte (also one that is no UTF-8) stands as it is.
std::string EscapeName(std::string_view name);

// A UTC time's calendar fields written by a printf format that takes, in this order, the
// year (%d), month and day (%u) and hour, minute and second (%d).
std::string UtcText(ExactTime time, const char* format);
// The name an escaped word stands for; nullopt for a malformed escape.
std::optional<std::string> UnescapeName(std::string_view word);

// The journal's text: a header, then one line per file.
std::string FormatJournal(const Journal& journal);
// The header of the journal's text for `files` files writing the given kinds (the entries
// are not read), the count written with countWidth digits at least (as "files 0042", which
// reads back as 42).
std::string FormatJournalHeader(const Journal& journal, TimeKinds kinds, size_t files,
                                size_t countWidth = 0);
// Appends one file's line of the journal's text.
void AppendJournalLine(std::string& text, const JournalEntry& entry);
// The journal a text holds; nullopt with the reason in *error when it is damaged (also when
// a line, the last one too, has no line break).
std::optional<Journal> ParseJournal(std::string_view text, std::string* error);

// The text of a journal's companion: the times each written file stored, by entry.
std::string FormatStoredTimes(const Journal& journal);

// The path of an entry's file: its name when that is a full path, else the name in the
// journal's folder.
std::string FullName(const Journal& journal, const JournalEntry& entry);

// How far a journal's Start has been taken back.
enum class TakenBack { No, Partly, Wholly };

// A journal in the state folder.
struct JournalFile {
    std::string path;
    ExactTime started;
    TakenBack takenBack = TakenBack::No;
};

// The journals of the folder, oldest first.
std::vector<JournalFile> ListJournals(const std::string& folder,
                                      SystemCalls& system = PlatformCalls());

// How many files a journal names and which kinds it writes, read from its header alone.
struct JournalSummary {
    int files = 0;
    TimeKinds kinds;
};
std::optional<JournalSummary> ReadJournalSummary(const std::string& path,
                                                 SystemCalls& system = PlatformCalls());

// Writes the journal as a new file of the folder (made when missing) and flushes it to the
// disk; its path, or nullopt with the reason in *error.
std::optional<std::string> WriteJournal(const std::string& folder, const Journal& journal,
                                        std::string* error, SystemCalls& system = PlatformCalls());

// The same for a journal's text made already (FormatJournal's), of a Start begun at started.
std::optional<std::string> WriteJournalText(const std::string& folder, ExactTime started,
                                            const std::string& text, std::string* error,
                                            SystemCalls& system = PlatformCalls());

// A Start's journal written while its plan looks at the files: on a thread of its own, the
// lines of the entries planned so far go to a new file of the state folder and on their way
// to the disk, so that once the last file is looked at, the count of files and the flush are
// what is left. The header counts mostFiles until finish() writes the true count (in as many
// digits). Nothing of it changes a file of the Start.
class JournalStream {
  public:
    // Begins the journal, in folder, of a Start begun at journal.started in journal.folder
    // (its entries are not read) of up to mostFiles files writing kinds. A journal that
    // cannot be made says why at finish().
    JournalStream(const std::string& folder, const Journal& journal, TimeKinds kinds,
                  size_t mostFiles, SystemCalls& system = PlatformCalls());
    // Removes the journal's file unless finish() made it whole.
    ~JournalStream();
    JournalStream(const JournalStream&) = delete;
    JournalStream& operator=(const JournalStream&) = delete;

    // The first count of entries are planned; they do not change or move until taken().
    void planned(const JournalEntry* entries, size_t count);
    // Waits until the line of every entry planned is made: the entries may change then.
    void taken();
    // Makes the file hold journal's text, FormatJournal's, and flushes it and its folder to
    // the disk: its path, or nullopt with the reason in *error (and no file is left). Where
    // journal's entries are not the ones planned (asPlanned false: some were merged), or its
    // header would be longer, the text is written anew.
    std::optional<std::string> finish(const Journal& journal, bool asPlanned, std::string* error);

  private:
    void write();

    const std::string m_folder;
    SystemCalls& m_system;
    const ExactTime m_started;
    const size_t m_countWidth; // the digits of the header's count
    const std::string m_header; // as written at the file's start
    std::mutex m_mutex;
    std::condition_variable m_wake;
    const JournalEntry* m_entries = nullptr; // under m_mutex
    size_t m_planned = 0;                    // under m_mutex
    bool m_ending = false;                   // under m_mutex
    // Of the writing thread until it is joined:
    std::string m_path;
    std::unique_ptr<NewFileWriter> m_file;
    std::string m_error; // why the file could not be made or written
    size_t m_lines = 0;  // the entries whose lines were written
    bool m_finished = false;
    std::thread m_writing;
};

// Writes the companion of the journal at path from its text (FormatStoredTimes's): the times
// the file system stored for each file that Start wrote. False with the reason in *error
// when it cannot be written; the journal then holds what Start asked for alone.
bool WriteStoredTimesText(const std::string& path, const std::string& text, std::string* error,
                          SystemCalls& system = PlatformCalls());

using EntryVisitor = std::function<void(size_t index, const JournalEntry& entry)>;

// A journal read from its file a line at a time, with its companion (when there is a whole
// one): no more of either is held than one line and the entry at hand, however long they
// are.
class JournalFileReader {
  public:
    // Reads the journal and its companion through once, keeping no entry; nullopt with the
    // reason in *error when the journal cannot be read or is damaged.
    static std::optional<JournalFileReader> Open(const std::string& path, std::string* error,
                                                 SystemCalls& system = PlatformCalls());

    // When and where the Start ran, and whether it recorded its end; no entries.
    const Journal& header() const { return m_header; }
    // The number of files the journal names, and of those it records as written.
    size_t files() const { return m_files; }
    size_t storedFiles() const { return m_stored; }

    // Hands each entry, with its stored times, to visit in order; false with the reason in
    // *error when the file has been damaged since it was opened.
    bool forEach(const EntryVisitor& visit, std::string* error) const;

  private:
    SystemCalls* m_system = nullptr;
    std::string m_path;
    Journal m_header;
    size_t m_files = 0, m_stored = 0;
};

// Marks a journal as taken back wholly or in part (a marker file beside it).
bool MarkTakenBack(const std::string& path, TakenBack how, std::string* error,
                   SystemCalls& system = PlatformCalls());
TakenBack TakenBackState(const std::string& path, SystemCalls& system = PlatformCalls());

// Removes the journals (with their markers and companions) that are neither among the
// newest 100 nor younger than 30 days, and every marker or companion whose journal is gone.
void PruneJournals(const std::string& folder, ExactTime now, SystemCalls& system = PlatformCalls());

} // namespace kairon::filetimes
