#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "core/DateTime.h"

// The dates a file carries besides its times: the date its photo or video was taken, from
// its own metadata, and the date its name gives. Both are outside input: every read is
// bounded, every size and offset checked, and the work per file is bounded whatever the file
// says.
namespace kairon {

// A date found in a file: its calendar fields to the second (millisecond 0), and its offset
// from UTC when the file states one (a date without one is the machine's local time).
struct FoundDate {
    DateFields fields;
    std::optional<int32_t> utcOffsetMinutes;
    friend bool operator==(const FoundDate&, const FoundDate&) = default;
};

// Reads up to size bytes of the file at offset into buffer and returns how many it read
// (fewer at the file's end, 0 past it or on an error).
using ReadBytesAt = std::function<size_t(uint64_t offset, void* buffer, size_t size)>;

// The date the photo or video in a file of fileSize bytes was taken: Exif's DateTimeOriginal
// (else CreateDate, else DateTimeDigitized) with its OffsetTime… in JPEG, TIFF-based raw
// files, HEIC/HEIF/AVIF, PNG and WebP; the movie header's creation time (UTC) or Apple's
// com.apple.quicktime.creationdate in MP4/MOV/3GP. nullopt when the file has none that can
// be read; never throws for what the file holds.
std::optional<FoundDate> ReadDateTaken(const ReadBytesAt& read, uint64_t fileSize);

// The date in a file's own name (no folder), in one of the patterns that cameras, phones,
// messengers and screenshot tools give; nullopt when no pattern fits.
std::optional<FoundDate> DateInName(std::string_view name);

} // namespace kairon
