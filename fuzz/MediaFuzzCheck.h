#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "FuzzCheck.h"
#include "core/MediaDates.h"
#include "core/MediaParts.h"

namespace kairon::fuzz {

// The input as a file: its bytes, then (when claimedSize is larger) a tail that reads
// nothing, as a file cut while it was read; counts the bytes asked for.
struct InputFile {
    const uint8_t* data;
    size_t size;
    uint64_t claimedSize;
    uint64_t bytesAsked = 0;

    ReadBytesAt Reader()
    {
        return [this](uint64_t offset, void* buffer, size_t count) -> size_t {
            bytesAsked += count;
            if (offset >= size)
                return 0;
            const size_t n = static_cast<size_t>(std::min<uint64_t>(count, size - offset));
            std::memcpy(buffer, data + offset, n);
            return n;
        };
    }
};

// A date found in a file is a date of years 1601 to 9999 to the second, its offset within
// a day.
inline void RequireFoundDate(const std::optional<FoundDate>& found)
{
    if (!found)
        return;
    const DateFields& f = found->fields;
    Require(f.year >= 1601 && f.year <= 9999 && IsValidDate(f.year, f.month, f.day) &&
                f.hour < 24 && f.minute < 60 && f.second < 60 && f.millisecond == 0,
            "a found date is a valid date of 1601 to 9999, to the second",
            std::to_string(f.year) + "-" + std::to_string(f.month) + "-" + std::to_string(f.day));
    Require(!found->utcOffsetMinutes || std::abs(*found->utcOffsetMinutes) < 24 * 60,
            "an offset lies within a day");
}

inline void RequireBoundedCost(const InputFile& file)
{
    Require(file.bytesAsked <= kMediaByteBudget, "a file costs at most the budget",
            std::to_string(file.bytesAsked) + " bytes");
}

} // namespace kairon::fuzz
