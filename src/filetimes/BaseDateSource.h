#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "core/DateTime.h"
#include "core/MediaDates.h"
#include "filetimes/FileTimes.h"

// Where a row's base date comes from: the date a recoding pass's checked components replace
// and its sequence moves. Every pass reads all its rows from one source, which it is handed.
namespace kairon::filetimes {

// The sources of base dates, in the order of the table (and of the window's drop-down).
enum class BaseDateFrom { LastWrite, Creation, LastAccess, DateTaken, DateInName };

// What a file without a date from its source does to a pass.
enum class WithoutDate {
    Stops, // the pass ends with EConvertError(noDate)
    Shows, // the row shows noDate as its New date and the pass goes on; Start leaves the file
};

// One source: how it reads a file's base date, and what a file without one does.
struct BaseDateSource {
    BaseDateFrom from;
    const char* item; // its item in the window's drop-down
    // The file's base date as local calendar fields; nullopt when the file has none. Reads
    // only, and is called for many files at once on the file pool's threads.
    std::optional<DateFields> (*read)(const FileName& name);
    const char* noDate;
    WithoutDate without;
    // True for a date the file's content or name holds, which Start does not change: it is
    // read once per file and kept (KeptBaseDates).
    bool readOnce;
};

// The local creation and last-access times (ReadOtherTime).
std::optional<DateFields> ReadCreationDate(const FileName& name);
std::optional<DateFields> ReadLastAccessDate(const FileName& name);

// The date taken that the file's metadata holds (ReadDateTaken, through bounded reads of its
// content) and the date in its own name (DateInName), as local calendar fields: a date with
// an offset from UTC in the machine's local time, one without it as it stands.
std::optional<DateFields> ReadDateTakenDate(const FileName& name);
std::optional<DateFields> ReadDateInNameDate(const FileName& name);

// A found date as local calendar fields (see above); nullopt for fields that are no date of
// the years 1601 to 9999.
std::optional<DateFields> LocalDateOf(const FoundDate& found);

inline constexpr std::array<BaseDateSource, 5> kBaseDateSources = {{
    // The last-write time as ReadBaseDate gives it: the base date the window opens with.
    {BaseDateFrom::LastWrite, "Last write", &ReadBaseDate, kInvalidDateEncode, WithoutDate::Stops,
     false},
    {BaseDateFrom::Creation, "Creation", &ReadCreationDate, "no creation time", WithoutDate::Shows,
     false},
    {BaseDateFrom::LastAccess, "Last access", &ReadLastAccessDate, "no last access time",
     WithoutDate::Shows, false},
    {BaseDateFrom::DateTaken, "Date taken", &ReadDateTakenDate, "no date taken", WithoutDate::Shows,
     true},
    {BaseDateFrom::DateInName, "Date in the name", &ReadDateInNameDate, "no date in the name",
     WithoutDate::Shows, true},
}};

constexpr const BaseDateSource& SourceOf(BaseDateFrom from)
{
    return kBaseDateSources[static_cast<size_t>(from)];
}

// The source whose row text a New date text is, when it is one ("no date taken"); nullptr
// for any other text.
const BaseDateSource* SourceWithoutDate(const std::string& newDate);

namespace detail {
constexpr bool SourcesInOrder()
{
    for (size_t i = 0; i < kBaseDateSources.size(); ++i)
        if (static_cast<size_t>(kBaseDateSources[i].from) != i)
            return false;
    return true;
}
} // namespace detail
static_assert(detail::SourcesInOrder(), "a source's row stands at its place");

} // namespace kairon::filetimes
