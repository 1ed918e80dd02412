#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/DateTime.h"
#include "filetimes/FileTimes.h"

// The rules of file times that need no system: the 1601 epoch of Windows file times, which
// occurrence of a local clock time Start writes, the calendar's range and the chosen kinds.
// posix.cpp and win32.cpp hand them what only the system knows (a zone's offset, a time).
namespace kairon::filetimes {

// Seconds from 1601-01-01 to 1970-01-01, both UTC: the start of Windows file times, and so
// the earliest time Start writes on any platform.
inline constexpr int64_t kFileTimeEpochOffset = 11644473600;
inline constexpr uint64_t kFileTimeTicksPerSecond = 10000000; // 100 ns units

// A UTC time (not before 1601) as a Windows file time: 100 ns units since 1601-01-01 UTC.
uint64_t FileTimeTicks(ExactTime time);

// The UTC time of a Windows file time.
ExactTime ExactOfFileTimeTicks(uint64_t ticks);

// The offset from UTC in seconds (east positive) that the local zone's rules put in force at
// a UTC second; nullopt when the system cannot tell.
using ZoneOffsets = std::function<std::optional<int64_t>(int64_t utcSecond)>;

// The UTC second at which the local clock shows `local` (its millisecond ignored), by the zone
// rules in force at that date and the same every time, whatever was converted before. A time
// the clocks show twice is the occurrence the file's own last-write second (ownSecond) lies in
// when that second shows it, else the first; a time the clocks skip counts by the offset
// before the change, so it reads back as the clock shows it that much later (02:30 in the
// gap as 03:30). nullopt when the system cannot tell an offset or the time lies before 1601.
std::optional<int64_t> UtcSecondOf(const DateFields& local, int64_t ownSecond,
                                   const ZoneOffsets& offsetAt);

// True for a year that the preview's dates can show: 1 to 9999.
bool InCalendarRange(int year);

// The times of `all` that kinds chooses; the others are absent.
ExactTimes ChosenTimes(const ExactTimes& all, TimeKinds kinds);

// True for a UTC second that every file system keeps as it is: from 1980 (FAT's first year)
// to January 2038 (a 32-bit count of seconds). Outside, some move a time they cannot hold to
// the nearer end of their range without an error.
bool SurelyHeld(int64_t utcSecond);

// True when a file system holds the written second as written; FAT keeps even seconds only
// (the one below, or above), which counts as held. Two seconds off is a time not kept.
bool HeldAsWritten(int64_t heldSecond, int64_t writtenSecond);

// How a write judges the times it reads back against the ones it asked for.
enum class ReadBackRule {
    Exact,        // each as asked (times the file held before, given back)
    StartsSecond, // a whole second as a file system keeps it: FAT's even second (within 2 s),
                  // and the day alone of a last access
};

// True when every time present in asked is held as the rule allows; a time asked for that
// held lacks is not held.
bool HoldsAsked(const ExactTimes& asked, const ExactTimes& held, ReadBackRule rule);

// True when a time the file holds now is the one it stored for Start (stored), as the file
// system keeps it on its disk: exFAT shows the odd second of a last access until it is
// unmounted and then keeps the even one below, exFAT keeps 10 ms, FAT the day of a last
// access.
bool KeptAsStored(const ExactTime& held, const ExactTime& stored, bool lastAccess);

} // namespace kairon::filetimes
