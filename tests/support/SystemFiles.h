#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "core/DateTime.h"
#include "filetimes/FileTimes.h"

// Files and their times made and read by the system's own calls, not by the file layer under
// test, the same on both platforms (SystemFilesPosix.cpp, SystemFilesWin32.cpp). Names are
// UTF-8. Times keep 100 ns on Windows and 1 ns on POSIX.
namespace kairon::support {

using filetimes::ExactTime;

// The UTC time of a whole second since 1970, with its nanoseconds.
inline ExactTime At(int64_t seconds, uint32_t nanoseconds = 0)
{
    return {seconds, nanoseconds};
}

// A file's last access and last write.
struct Held {
    ExactTime access, write;
    friend bool operator==(const Held&, const Held&) = default;
};

inline void PrintTo(const Held& held, std::ostream* out)
{
    *out << "{access " << held.access.seconds << "." << held.access.nanoseconds << ", write "
         << held.write.seconds << "." << held.write.nanoseconds << "}";
}

// The times of what path names (a link's target); a failure fails the test.
Held HeldBy(const std::string& path);

// Sets the times of what path names; a failure fails the test.
void SetHeld(const std::string& path, ExactTime access, ExactTime write);

// Makes (or replaces) a file with the content.
void MakeFile(const std::string& path, const std::string& content);

// Gives the file the read-only attribute (POSIX: no write bit at all).
void MakeReadOnly(const std::string& path);

// Deletes the file; a failure fails the test.
void RemoveFile(const std::string& path);

// The UTC second at which the local clock (the zone the test runs in) shows the time.
int64_t LocalSecondOf(int year, int month, int day, int hour, int minute, int second);

// The local calendar fields (the zone the test runs in) of a UTC second.
DateFields LocalFieldsOf(int64_t utcSecond);

// The time as the file system keeps it: Windows cuts it to 100 ns.
ExactTime Kept(ExactTime time);

// True when a creation time written into the file (with the same last write, when asked)
// is kept (POSIX: only where the file system shows it as an attribute; wine on a Linux
// folder shows an earlier last write as the creation time, and keeps none of its own);
// elsewhere Start reports the write as failed.
bool CreationTimeWritable(const std::string& path, bool withLastWrite = false);

// The separator of a folder and a name in a full path.
char PathSeparator();

} // namespace kairon::support
