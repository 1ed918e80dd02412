#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "core/FileList.h"
#include "core/FormatSettings.h"

// The file system and the clock, as the program needs them. One implementation per
// platform (posix.cpp, win32.cpp) with the same functions in the same order.
namespace kairon::filetimes {

// How this platform writes and compares paths.
extern const PathStyle kPathStyle;

// Which step of reading a file's last-write time failed.
enum class ReadFailure { None, Open, GetTime, ToLocal, ToCalendar };

// How a file is opened to read its date: for reading (start-up) or for writing (the
// refresh after Start, which fails for a file the user may not write).
enum class OpenFor { Read, Write };

// A file's last-write time as local calendar time, or the step that failed.
struct FileDate {
    ReadFailure failure = ReadFailure::None;
    DateFields local;
};

// The last-write time of the named file in local time (by the zone rules in force at
// that date), with its millisecond. Never blocks and has no side effects.
FileDate ReadFileDate(const std::string& name, OpenFor openFor = OpenFor::Read);

// The last-write time of the named file (a link's target) in local time, cut to the
// whole second; nullopt for a missing file, a folder or one that cannot be queried.
std::optional<DateFields> ReadBaseDate(const std::string& name);

// The file times that Start writes.
struct TimeKinds {
    bool creation = false;
    bool lastAccess = false;
    bool lastWrite = true;
};

// Which step of writing a file's times failed.
enum class WriteFailure { None, Open, SetTime };

// Writes the local calendar time (converted to UTC by the zone rules at that date) into
// the chosen times of the named file; a time the clocks show twice is the occurrence the
// file's own last-write time lies in when that time shows it, else the first, and a time
// the clocks skip counts by the offset before the change. Unchosen times stay exactly as
// they were. Never opens the file for writing and never changes its content. On SetTime
// failure none of the file's times has changed.
WriteFailure WriteFileTimes(const std::string& name, const DateFields& local, TimeKinds kinds);

// True when the platform can set a file's creation time only on some file systems.
bool CreationTimeLimited();

// The file-exists test of the command line: an existing path that is not a folder
// (links followed).
bool FileExists(const std::string& path);

// Reads a whole file; nullopt with the platform's file-open message in *error on failure.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error);

// The current directory as an absolute path.
std::string CurrentDirectory();

// The full path of the running program.
std::string ProgramPath();

// The program's arguments, argument 1 first, split by the platform's rule; an empty
// argument (such as an empty quoted one) is no argument.
std::vector<std::string> ProgramArguments(int argc, char* argv[]);

// The user's regional date and time settings.
FormatSettings RegionalFormatSettings();

// The local calendar year now.
int CurrentYear();

// A seed that differs on every run (high-resolution counter, else the tick count).
uint32_t ClockSeed();

} // namespace kairon::filetimes
