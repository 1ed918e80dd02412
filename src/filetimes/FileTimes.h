#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/DateTime.h"
#include "core/FileList.h"
#include "core/FormatSettings.h"
#include "filetimes/TimeKinds.h"

// The file system and the clock, as the program needs them. One implementation per
// platform (posix.cpp, win32.cpp) with the same functions in the same order.
namespace kairon::filetimes {

class SystemCalls;
// The system the program runs on (SystemCalls.h).
SystemCalls& PlatformCalls();

// How this platform writes and compares paths.
extern const PathStyle kPathStyle;

// Which step of reading a file's last-write time failed.
enum class ReadFailure { None, Open, GetTime, ToLocal, ToCalendar };

// How a file is opened to read its date: for reading (start-up), for writing (the refresh
// after Start, which fails for a file the user may not write), or not at all (the refresh
// after a take-back: the times as they stand, of a file another program holds open too; on
// Windows from the folder's listing where a batch reads one, as Explorer shows them).
enum class OpenFor { Read, Write, TimesOnly };

// A folder held open (a file descriptor on POSIX); kNoFolder for none.
using FolderHandle = intptr_t;
inline constexpr FolderHandle kNoFolder = -1;

// A file as its folder's listing shows it (Windows): its attributes, its three times and its
// index on the volume, read in a few calls for the whole folder.
struct ListedFile {
    uint32_t attributes = 0;
    ExactTime creation, lastAccess, lastWrite;
    uint64_t index = 0;
};

// What a batch learns of a folder's volume the first time a file in it needs it, for every
// file in it that is not a link (Windows: the volume's serial number, part of a file's
// identity, which wine answers slowly).
struct FolderVolume {
    std::string folder;
    std::once_flag asked;
    bool known = false;
    uint64_t serial = 0;
    // How many files of the batch (or its pass) lie in the folder, and (Windows) its listing
    // by each entry's own name, read once the first time a look that asks for identity
    // (Start's plan, the take-back's) or the refresh after a take-back reads one of them;
    // empty when it was not read.
    size_t batchFiles = 0;
    std::once_flag listed;
    std::unordered_map<std::wstring, ListedFile> listing;
    // The listing's entries in the order of their names without case (Windows names ignore
    // it), made the first time a name is not found in it as spelled.
    std::once_flag sortedWithoutCase;
    std::vector<const std::pair<const std::wstring, ListedFile>*> withoutCase;
};

// A folder held open for a batch of files, with what its file system says once for all.
struct OpenFolder {
    FolderHandle handle = kNoFolder;
    // Its file system keeps a written second from 1980 to 2038 exactly as written, and only
    // a file's owner, mode and flags (which one look at the file gives) decide whether this
    // user may open it: a local disk, mounted for writing.
    bool plainLocal = false;
    // Its files keep their times in one attribute of all times (ntfs-3g), as the folder
    // answered once for all of them (POSIX); nullopt when it did not tell, and then each
    // file is asked.
    std::optional<bool> timesAttribute;
    uint32_t user = 0; // this process's user when the folder was opened (POSIX)
    FolderVolume* volume = nullptr; // kept by the batch or its pass ("": the current directory)
};

// Opens a folder for the *at calls of a batch ({} when it cannot be, or the platform has no
// use for it); "" is the current directory.
OpenFolder OpenFolderOf(const std::string& folder);
void CloseFolder(FolderHandle handle);

// Lets go of a file that PlanFileWrite held open.
void ReleaseHeldFile(intptr_t handle);

// A file PlanFileWrite holds open for its write, so that the write need not open it again
// (Windows, for a bounded number of files: each open and close is a round trip to wine's
// server). On POSIX the look holds none (its calls name the file in its open folder); on a
// file system that is no plain local disk the write's first call holds the file by its path
// for the calls after it, until the write lets it go.
class HeldFile {
  public:
    static constexpr intptr_t kNone = -1;
    HeldFile() = default;
    explicit HeldFile(intptr_t handle) : m_handle(handle) {}
    HeldFile(HeldFile&& other) noexcept : m_handle(other.m_handle) { other.m_handle = kNone; }
    HeldFile& operator=(HeldFile&& other) noexcept
    {
        std::swap(m_handle, other.m_handle);
        return *this;
    }
    ~HeldFile()
    {
        if (m_handle != kNone)
            ReleaseHeldFile(m_handle);
    }
    intptr_t get() const { return m_handle; }

  private:
    intptr_t m_handle = kNone;
};

// A file as a call of the file layer takes it: its whole name (relative to the current
// directory, or full) and, where OpenFolders holds its folder open, that folder and the
// file's own name in it, so that the call need not walk the path again.
class FileName {
  public:
    FileName(const std::string& whole) : m_whole(whole), m_own(whole.c_str()) {}
    FileName(const char* whole) : m_kept(whole), m_whole(m_kept), m_own(m_kept.c_str()) {}
    FileName(const std::string& whole, const OpenFolder& folder, size_t ownAt)
        : m_whole(whole), m_own(whole.c_str() + ownAt), m_folder(folder)
    {
    }
    FileName(const FileName&) = delete;
    FileName& operator=(const FileName&) = delete;

    const std::string& whole() const { return m_whole; }
    // The name within folder(): the own name when the folder is held open, else the whole.
    const char* own() const { return m_own; }
    const OpenFolder& folder() const { return m_folder; }

  private:
    std::string m_kept; // a name given as a C string
    const std::string& m_whole;
    const char* m_own;
    OpenFolder m_folder;
};

// A file's last-write time as local calendar time, or the step that failed.
struct FileDate {
    ReadFailure failure = ReadFailure::None;
    DateFields local;
};

// The last-write time of the named file in local time (by the zone rules in force at
// that date), with its millisecond. Never blocks and has no side effects.
FileDate ReadFileDate(const FileName& name, OpenFor openFor = OpenFor::Read);

// The last-write time of the named file (a link's target) in local time, cut to the
// whole second; nullopt for a missing file, a folder or one that cannot be queried.
std::optional<DateFields> ReadBaseDate(const FileName& name);

// The named file's creation or last-access time (a link's target) in local time, cut to the
// whole second (no other rounding); nullopt for a missing file, a folder, a file system that
// keeps no such time, or a local time outside the years 1601 to 9999.
std::optional<DateFields> ReadOtherTime(const FileName& name, TimeKind kind);

// A file opened to read its content; kNoContent when there is none.
using ContentHandle = intptr_t;
inline constexpr ContentHandle kNoContent = -1;

// Opens the named file (a link's target) to read its content, sharing it with every other
// program and never waiting for one; kNoContent for what cannot be opened or is no plain
// file. *size gets its size in bytes.
ContentHandle OpenContent(const FileName& name, uint64_t* size);

// Reads up to size bytes of the file at offset into buffer; how many it read (fewer at the
// end, 0 past it or on an error).
size_t ReadContentAt(ContentHandle file, uint64_t offset, void* buffer, size_t size);

// Closes a file that OpenContent opened.
void CloseContent(ContentHandle file);

// Which step of writing a file's times failed.
enum class WriteFailure { None, Open, SetTime };

// Writes the local calendar time (converted to UTC by the zone rules at that date) into
// the chosen times of the named file; a time the clocks show twice is the occurrence the
// file's own last-write time lies in when that time shows it, else the first, and a time
// the clocks skip counts by the offset before the change. Unchosen times stay exactly as
// they were. Never opens the file for writing and never changes its content. On SetTime
// failure none of the file's times has changed.
WriteFailure WriteFileTimes(const FileName& name, const DateFields& local, TimeKinds kinds,
                            SystemCalls& system = PlatformCalls());

// Which file a name stands for: two names with the same identity are one file (a link, a
// second spelling of the same path).
struct FileIdentity {
    uint64_t device = 0, number = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The chosen times of the named file (a link's target) at full precision, and its identity
// in *identity when asked; nullopt when the file fails the open test of WriteFileTimes. A
// creation time the file system does not keep is absent. Never changes the file.
std::optional<ExactTimes> ReadExactTimes(const FileName& name, TimeKinds kinds,
                                         FileIdentity* identity = nullptr,
                                         SystemCalls& system = PlatformCalls());

// What Start learns of a file before anything changes, in one look at it: which file it is,
// its chosen times as ReadExactTimes gives them, the UTC time WriteFileTimes writes for the
// local date, and its last-access and last-write times as they stand, which a failed write
// puts back.
struct PlannedWrite {
    FileIdentity identity;
    ExactTimes before;
    std::optional<ExactTime> written;
    ExactTime lastAccess, lastWrite;
    // Held for the write's calls, opened by the first of them when the look did not hold it.
    mutable HeldFile held;
};

// The plan of writing into the chosen times of the named file, all but its written time
// (WrittenTimeOf gives it); nullopt when the file fails the open test of WriteFileTimes.
// Never changes the file.
std::optional<PlannedWrite> PlanFileWrite(const FileName& name, TimeKinds kinds,
                                          SystemCalls& system = PlatformCalls());

// The UTC time that WriteFileTimes writes for a local calendar time into a file whose
// last-write time is lastWrite (which picks the hour a clock shows twice); nullopt when the
// local time has none. No file is asked: a pass of many files makes these calls on one
// thread, as the zone's conversion takes a lock that threads would contend for.
std::optional<ExactTime> WrittenTimeOf(const DateFields& local, ExactTime lastWrite);

// The plan of writing a local calendar time into the chosen times of the named file.
inline std::optional<PlannedWrite> PlanFileWrite(const FileName& name, const DateFields& local,
                                                 TimeKinds kinds)
{
    std::optional<PlannedWrite> plan = PlanFileWrite(name, kinds);
    if (plan)
        plan->written = WrittenTimeOf(local, plan->lastWrite);
    return plan;
}

// What a file holds once WritePlannedTimes has written it: its chosen times as the file
// system stored them, and its last-write time (written or not). They are read back from the
// file where its file system may round a time or move it (FAT keeps even seconds); else
// they are the times written and the plan's, which the file then holds.
struct StoredTimes {
    ExactTimes chosen;
    ExactTime lastWrite;
};

// WriteFileTimes for a file planned by PlanFileWrite in this same Start, when no other row
// of it names the same file: the plan's open test and times stand, so the write asks for
// neither again, and it writes exactly the time the plan (and the journal) holds. On
// success *stored gets what the file holds now.
WriteFailure WritePlannedTimes(const FileName& name, const PlannedWrite& plan, TimeKinds kinds,
                               StoredTimes* stored, SystemCalls& system = PlatformCalls());

// A UTC time in local time as ReadFileDate gives a last-write time (with its millisecond, by
// the zone rules in force at that date), without any file.
FileDate LocalFileDate(ExactTime utc);

// The refresh's read of a file that WritePlannedTimes has just written: the write's open
// test stands for the refresh's, and the stored last-write time is what the file holds, so
// no call is made.
FileDate RefreshedFileDate(const FileName& name, const StoredTimes& stored);

// Writes each time that is present into the named file exactly, the others stay; Open when
// the file fails the open test of WriteFileTimes, SetTime when a time could not be written
// (also a creation time the file system does not keep) or does not read back exactly, and
// then the file keeps the times it had.
WriteFailure WriteExactTimes(const std::string& name, const ExactTimes& times,
                             SystemCalls& system = PlatformCalls());

// WriteExactTimes for a file looked at already (the look of ReadExactTimes that told its
// identity and times, all three kinds): the look's open test stands, so the write asks for
// nothing again, a failure puts back what the look found, and the file is let go once
// written. Where the write opens the file (Windows), one that another has replaced since the
// look (another index) is not written: Open.
WriteFailure WriteExactTimes(const FileName& name, const PlannedWrite& look,
                             const ExactTimes& times, SystemCalls& system = PlatformCalls());

// True when the platform can set a file's creation time only on some file systems.
bool CreationTimeLimited();

// True when the named file (or, when it cannot be found, its folder) lies on a network
// file system, where every metadata call is a round trip.
bool OnNetworkFileSystem(const std::string& name);

// The file-exists test of the command line: an existing path that is not a folder
// (links followed).
bool FileExists(const std::string& path);

// Text in the system's code page (a list file without a byte-order mark) as UTF-8.
std::string SystemCodePageText(std::string_view bytes);

// The folder of the user's program state for Kairon: $XDG_STATE_HOME/kairon, else
// ~/.local/state/kairon, HOME being the password database's home folder when it is not
// set (%LOCALAPPDATA%\Kairon on Windows); empty when there is none.
std::string StateFolder();

// The current directory as an absolute path.
std::string CurrentDirectory();

// The full path of the running program.
std::string ProgramPath();

// The program's arguments, argument 1 first (on Windows split from the command line by
// SplitCommandLine); an empty argument (such as an empty quoted one) is no argument.
std::vector<std::string> ProgramArguments(int argc, char* argv[]);

// The regional date and time settings of the named locale ("ja-JP" on Windows, "ja_JP.UTF-8"
// on POSIX), the user's when the name is empty; a locale the system does not know gives the
// defaults (POSIX: the C locale's).
FormatSettings RegionalFormatSettings(const std::string& locale = {});

// The local calendar year now.
int CurrentYear();

// The UTC time now.
ExactTime CurrentTime();

// A UTC time as the local clock showed it (by the zone rules in force at that date) and
// the clock's offset from UTC then, in minutes.
struct LocalClock {
    DateFields fields;
    int offsetMinutes = 0;
};
// nullopt when the time lies outside what the local calendar can show.
std::optional<LocalClock> LocalClockAt(ExactTime utc);

// The processor time the process has used so far, on all its threads, in milliseconds.
double ProcessorMilliseconds();

// A seed that differs on every run (high-resolution counter, else the tick count).
uint32_t ClockSeed();

// Lets the process keep the memory a pass over many files frees, for the next pass: taking
// pages back from the system costs a fault each, a large share of a pass at 100,000 files.
// The process's peak memory is unchanged. Called once, as the program starts.
void KeepFreedMemory();

} // namespace kairon::filetimes
