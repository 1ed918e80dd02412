/*
 * Finds the date a photo or video was taken by recognising the container from its first twelve
 * bytes and walking its segments or chunks to the Exif data. The JPEG, PNG and WebP walkers only
 * locate the TIFF structure and hand its range to ReadTiffDate; what no test recognises goes to
 * ReadIsoMediaDate. One MediaSource per file carries the read window and the byte and step counts
 * through the whole search, so the walks share one budget. Exif texts pass through CheckedDate,
 * which refuses fields out of range.
 */
#include "core/MediaDates.h"

#include <algorithm>
#include <cstring>

#include "core/DateTime.h"
#include "core/MediaParts.h"

namespace kairon {
namespace {

// Small reads are served from a window this large, read ahead in one call.
constexpr size_t kWindowSize = 16 * 1024;
constexpr int32_t kMinutesPerDay = 24 * 60;

bool Starts(const uint8_t* bytes, const char* magic, size_t size)
{
    return std::memcmp(bytes, magic, size) == 0;
}

int Digits(std::string_view text, size_t pos, size_t count)
{
    int value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// "+HH:MM" or "-HH:MM"; nullopt for anything else (Exif's blank "   :  " included).
std::optional<int32_t> ExifOffsetText(std::string_view text)
{
    if (text.size() < 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':')
        return std::nullopt;
    const int hours = Digits(text, 1, 2), minutes = Digits(text, 4, 2);
    if (hours < 0 || minutes < 0 || minutes > 59)
        return std::nullopt;
    // "-05:30" gives 5 * 60 + 30 = 330, returned as -330. The hours are not bounded here: "+99:00"
    // passes as 5940, and CheckedDate then refuses the whole date.
    const int32_t total = hours * 60 + minutes;
    return text[0] == '-' ? -total : total;
}

// Exif's own segment in a JPEG: an APP1 segment that starts "Exif\0\0", before the scan.
std::optional<FoundDate> ReadJpegDate(MediaSource& source)
{
    uint64_t pos = 2;
    uint8_t head[10];
    while (source.Step() && source.Read(pos, head, 4) && head[0] == 0xFF) {
        const uint8_t marker = head[1];
        if (marker == 0xFF) { // a fill byte
            // Only one byte is skipped, as the second 0xFF may itself start the marker.
            ++pos;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        const uint32_t length = BigEndian(head + 2, 2);
        if (marker == 0xDA || marker == 0xD9 || length < 2)
            break;
        // The length counts its own 2 bytes; with 6 for the signature and 8 for a TIFF header, the
        // least useful value is 16. For a length of 100 the TIFF structure starts at pos + 10 and
        // spans 92 bytes. A segment without a date does not end the walk.
        if (marker == 0xE1 && length >= 16 && source.Read(pos + 4, head, 6) &&
            Starts(head, "Exif\0\0", 6))
            if (auto found = ReadTiffDate(source, pos + 10, length - 8))
                return found;
        pos += 2 + length;
    }
    return std::nullopt;
}

// Exif in a chunk of a PNG or WebP file: the TIFF structure, after "Exif\0\0" from some
// writers.
std::optional<FoundDate> ReadExifChunk(MediaSource& source, uint64_t start, uint64_t length)
{
    uint8_t head[6];
    if (length >= 6 && source.Read(start, head, 6) && Starts(head, "Exif\0\0", 6))
        return ReadTiffDate(source, start + 6, length - 6);
    return ReadTiffDate(source, start, length);
}

std::optional<FoundDate> ReadPngDate(MediaSource& source)
{
    uint64_t pos = 8;
    uint8_t head[8];
    while (source.Step() && source.Read(pos, head, 8)) {
        const uint32_t length = BigEndian(head, 4);
        if (Starts(head + 4, "eXIf", 4))
            return ReadExifChunk(source, pos + 8, length);
        if (Starts(head + 4, "IEND", 4))
            break;
        // Length, type and checksum take 12 bytes besides the data. The sum is made in 64 bits,
        // since a length near 4 GiB would wrap in 32 and the walk would not move past the chunk.
        pos += 12 + uint64_t{length};
    }
    return std::nullopt;
}

std::optional<FoundDate> ReadWebpDate(MediaSource& source)
{
    uint64_t pos = 12;
    uint8_t head[8];
    while (source.Step() && source.Read(pos, head, 8)) {
        const uint32_t length = LittleEndian(head + 4, 4);
        if (Starts(head, "EXIF", 4))
            return ReadExifChunk(source, pos + 8, length);
        // Chunks are padded to an even size, which the stated length leaves out: 5 bytes of data
        // advance pos by 8 + 5 + 1 = 14.
        pos += 8 + uint64_t{length} + (length & 1);
    }
    return std::nullopt;
}

bool IsTiff(const uint8_t* head)
{
    for (const char* magic : {"II*\0", "MM\0*", "IIRO", "MMOR", "IIU\0"})
        if (Starts(head, magic, 4))
            return true;
    return false;
}

} // namespace

std::optional<FoundDate> CheckedDate(int year, int month, int day, int hour, int minute, int second,
                                     std::optional<int32_t> utcOffsetMinutes)
{
    if (year < 1601 || year > 9999 || !IsValidDate(year, month, day) || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    if (utcOffsetMinutes && std::abs(*utcOffsetMinutes) >= kMinutesPerDay)
        return std::nullopt;
    DateFields fields;
    fields.year = static_cast<uint16_t>(year);
    fields.month = static_cast<uint16_t>(month);
    fields.day = static_cast<uint16_t>(day);
    fields.hour = static_cast<uint16_t>(hour);
    fields.minute = static_cast<uint16_t>(minute);
    fields.second = static_cast<uint16_t>(second);
    return FoundDate{fields, utcOffsetMinutes};
}

std::optional<FoundDate> ExifDateText(std::string_view date, std::string_view offset)
{
    // The size test comes first, so the fixed indexes after it exist. Text after the 19th
    // character is ignored, and an offset that is not in the expected form leaves the date without
    // one instead of refusing it.
    if (date.size() < 19 || date[4] != date[7] || (date[4] != ':' && date[4] != '-') ||
        (date[10] != ' ' && date[10] != 'T') || date[13] != ':' || date[16] != ':')
        return std::nullopt;
    return CheckedDate(Digits(date, 0, 4), Digits(date, 5, 2), Digits(date, 8, 2),
                       Digits(date, 11, 2), Digits(date, 14, 2), Digits(date, 17, 2),
                       ExifOffsetText(offset));
}

// Keeps a reference to read, so that function must outlive the source.
MediaSource::MediaSource(const ReadBytesAt& read, uint64_t fileSize)
    : m_read(read), m_size(fileSize)
{
}

bool MediaSource::Step()
{
    return ++m_steps <= kMediaStepBudget;
}

bool MediaSource::Fill(uint64_t offset, size_t size)
{
    // The budget is charged with the size asked for, not the size received, so short reads cost as
    // much as full ones.
    if (m_bytesRead + size > kMediaByteBudget)
        return false;
    m_window.resize(size);
    m_windowOffset = offset;
    const size_t got = m_read(offset, m_window.data(), size);
    m_bytesRead += size;
    // Trimmed to what really arrived, so Read cannot serve bytes the file never gave.
    m_window.resize(std::min(got, size));
    return true;
}

bool MediaSource::Read(uint64_t offset, void* buffer, size_t size)
{
    // Written as a subtraction because offset + size could wrap for a huge offset taken from the
    // file.
    if (size > m_size || offset > m_size - size)
        return false;
    // Nothing to copy (a box of no contents): the buffer may be an empty vector's, no memory.
    if (size == 0)
        return true;
    // With a window of 16384 bytes from offset 0, 4 bytes at 16380 are served from it, but 4 bytes
    // at 16381 refill it from 16381.
    const bool inWindow = offset >= m_windowOffset && offset - m_windowOffset <= m_window.size() &&
                          size <= m_window.size() - (offset - m_windowOffset);
    if (!inWindow) {
        const size_t ahead = static_cast<size_t>(std::min<uint64_t>(kWindowSize, m_size - offset));
        if (!Fill(offset, std::max(size, ahead)) || m_window.size() < size)
            return false;
    }
    std::memcpy(buffer, m_window.data() + (offset - m_windowOffset), size);
    return true;
}

std::optional<FoundDate> ReadDateTaken(const ReadBytesAt& read, uint64_t fileSize)
{
    MediaSource source(read, fileSize);
    uint8_t head[12];
    // A file under 12 bytes ends here. The read also fills the window, so later reads near the
    // start cost no further bytes.
    if (!source.Read(0, head, sizeof head))
        return std::nullopt;
    if (head[0] == 0xFF && head[1] == 0xD8)
        return ReadJpegDate(source);
    if (Starts(head, "\x89PNG\r\n\x1A\n", 8))
        return ReadPngDate(source);
    if (Starts(head, "RIFF", 4) && Starts(head + 8, "WEBP", 4))
        return ReadWebpDate(source);
    if (IsTiff(head))
        return ReadTiffDate(source, 0, fileSize);
    return ReadIsoMediaDate(source);
}

} // namespace kairon
