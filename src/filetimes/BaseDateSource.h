#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "core/DateTime.h"
#include "filetimes/FileTimes.h"

// Where a row's base date comes from: the date a recoding pass's checked components replace
// and its sequence moves. Every pass reads all its rows from one source, which it is handed.
namespace kairon::filetimes {

// The sources of base dates, in the order of the table.
enum class BaseDateFrom { LastWrite };

// One source: how it reads a file's base date, and what a file without one stops the pass
// with.
struct BaseDateSource {
    BaseDateFrom from;
    // The file's base date as local calendar fields; nullopt when the file has none. Reads
    // only, and is called for many files at once on the file pool's threads.
    std::optional<DateFields> (*read)(const FileName& name);
    // The message of the EConvertError a file without a base date raises.
    const char* noDate;
};

inline constexpr std::array<BaseDateSource, 1> kBaseDateSources = {{
    // The last-write time as ReadBaseDate gives it: the base date the window opens with.
    {BaseDateFrom::LastWrite, &ReadBaseDate, kInvalidDateEncode},
}};

constexpr const BaseDateSource& SourceOf(BaseDateFrom from)
{
    return kBaseDateSources[static_cast<size_t>(from)];
}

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
