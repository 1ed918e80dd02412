#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/MediaDates.h"

// The parts the date readers share: one checked date, and the file read through a budget.
namespace kairon {

// Unsigned numbers stored in either byte order.
inline uint32_t BigEndian(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | p[i];
    return value;
}
inline uint32_t LittleEndian(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes; i-- > 0;)
        value = value << 8 | p[i];
    return value;
}

// The most bytes and steps (boxes, segments, chunks, entries) one file may cost: enough for
// the metadata of any camera's file, and the same whatever size the file claims.
inline constexpr uint64_t kMediaByteBudget = 512 * 1024;
inline constexpr uint32_t kMediaStepBudget = 4096;

// The date of these fields when they make one, years 1601 to 9999, offset within a day;
// nullopt otherwise.
std::optional<FoundDate> CheckedDate(int year, int month, int day, int hour, int minute, int second,
                                     std::optional<int32_t> utcOffsetMinutes);

// The date of an Exif text "YYYY:MM:DD HH:MM:SS", with the offset of an Exif text "+HH:MM"
// when that is one; nullopt for a blank, zero or invalid date.
std::optional<FoundDate> ExifDateText(std::string_view date, std::string_view offset);

// A file read through the budget: small reads are served from a window of the file read
// ahead, and every read or step past the budget fails, as does one past the file's end.
class MediaSource {
  public:
    MediaSource(const ReadBytesAt& read, uint64_t fileSize);

    // Reads exactly size bytes at offset; false past the end, on a short read or past the
    // budget.
    bool Read(uint64_t offset, void* buffer, size_t size);
    // Counts one step; false once the steps are spent.
    bool Step();
    uint64_t Size() const { return m_size; }
    // The bytes read from the file so far.
    uint64_t BytesRead() const { return m_bytesRead; }

  private:
    bool Fill(uint64_t offset, size_t size);

    const ReadBytesAt& m_read;
    uint64_t m_size;
    uint64_t m_bytesRead = 0;
    uint32_t m_steps = 0;
    std::vector<uint8_t> m_window;
    uint64_t m_windowOffset = 0;
};

// The date taken in the TIFF structure (Exif's, or a raw file's) that starts at base and
// spans at most length bytes of the source.
std::optional<FoundDate> ReadTiffDate(MediaSource& source, uint64_t base, uint64_t length);

// The date taken in an ISO base media file (HEIF/AVIF's Exif item, a movie's header or
// Apple's creation date); nullopt when the file is not one or has none.
std::optional<FoundDate> ReadIsoMediaDate(MediaSource& source);

} // namespace kairon
