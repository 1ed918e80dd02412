#include <string>

#include "core/MediaParts.h"

namespace kairon {
namespace {

// The tags of the date taken: Exif's IFD pointer, DateTimeOriginal and CreateDate (the
// standard's DateTimeDigitized), and their offsets from UTC.
constexpr uint16_t kExifIfdTag = 0x8769;
constexpr uint16_t kDateTimeOriginalTag = 0x9003;
constexpr uint16_t kCreateDateTag = 0x9004;
constexpr uint16_t kOffsetTimeOriginalTag = 0x9011;
constexpr uint16_t kOffsetTimeDigitizedTag = 0x9012;
// More entries than any camera writes into one directory; a larger count is cut to it.
constexpr uint32_t kMaxEntries = 512;
// A date text is 20 bytes; an offset 7.
constexpr uint32_t kMaxTextBytes = 32;

// One directory entry: its type, count and the 4 bytes of its value or value offset.
struct Entry {
    bool present = false;
    uint16_t type = 0;
    uint32_t count = 0;
    uint8_t value[4] = {};
};

struct DateEntries {
    Entry exifIfd, original, created, originalOffset, createdOffset;
};

// The TIFF structure in the source: where it starts, how far it reaches, its byte order.
struct Tiff {
    MediaSource& source;
    uint64_t base;
    uint64_t length;
    bool bigEndian;

    uint32_t Number(const uint8_t* p, int bytes) const
    {
        return bigEndian ? BigEndian(p, bytes) : LittleEndian(p, bytes);
    }
    // Reads size bytes at an offset from the structure's start, within its length.
    bool Read(uint64_t offset, void* buffer, size_t size) const
    {
        return size <= length && offset <= length - size &&
               source.Read(base + offset, buffer, size);
    }
};

Entry* EntryFor(DateEntries& entries, uint16_t tag)
{
    switch (tag) {
    case kExifIfdTag:
        return &entries.exifIfd;
    case kDateTimeOriginalTag:
        return &entries.original;
    case kCreateDateTag:
        return &entries.created;
    case kOffsetTimeOriginalTag:
        return &entries.originalOffset;
    case kOffsetTimeDigitizedTag:
        return &entries.createdOffset;
    default:
        return nullptr;
    }
}

// Notes the date entries of the directory at offset; a later directory's entries replace
// the earlier ones'.
bool ReadDirectory(const Tiff& tiff, uint64_t offset, DateEntries& entries)
{
    uint8_t countBytes[2];
    if (!tiff.source.Step() || !tiff.Read(offset, countBytes, 2))
        return false;
    uint32_t count = std::min(tiff.Number(countBytes, 2), kMaxEntries);
    count = static_cast<uint32_t>(std::min<uint64_t>(
        count, (tiff.length - std::min<uint64_t>(tiff.length, offset + 2)) / 12));
    std::vector<uint8_t> table(size_t{count} * 12);
    if (count == 0 || !tiff.Read(offset + 2, table.data(), table.size()))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* raw = table.data() + size_t{i} * 12;
        if (Entry* entry = EntryFor(entries, static_cast<uint16_t>(tiff.Number(raw, 2)))) {
            entry->present = true;
            entry->type = static_cast<uint16_t>(tiff.Number(raw + 2, 2));
            entry->count = tiff.Number(raw + 4, 4);
            std::copy(raw + 8, raw + 12, entry->value);
        }
    }
    return true;
}

// The text of an ASCII (or undefined-bytes) entry, up to its first NUL, at most
// kMaxTextBytes.
std::string EntryText(const Tiff& tiff, const Entry& entry)
{
    if (!entry.present || (entry.type != 2 && entry.type != 7) || entry.count == 0)
        return {};
    std::string text(std::min(entry.count, kMaxTextBytes), '\0');
    if (entry.count <= 4) {
        std::copy(entry.value, entry.value + text.size(), text.begin());
    } else {
        // A count larger than the structure is read up to the structure's end.
        const uint32_t offset = tiff.Number(entry.value, 4);
        if (offset >= tiff.length)
            return {};
        text.resize(static_cast<size_t>(std::min<uint64_t>(text.size(), tiff.length - offset)));
        if (!tiff.Read(offset, text.data(), text.size()))
            return {};
    }
    return text.substr(0, text.find('\0'));
}

} // namespace

std::optional<FoundDate> ReadTiffDate(MediaSource& source, uint64_t base, uint64_t length)
{
    uint8_t head[8];
    Tiff tiff{source, base, length, false};
    if (!tiff.Read(0, head, sizeof head) || head[0] != head[1] ||
        (head[0] != 'I' && head[0] != 'M'))
        return std::nullopt;
    tiff.bigEndian = head[0] == 'M';
    const uint32_t firstIfd = tiff.Number(head + 4, 4);
    DateEntries entries;
    if (!ReadDirectory(tiff, firstIfd, entries))
        return std::nullopt;
    const Entry& exifIfd = entries.exifIfd;
    // Only IFD0 and the Exif IFD are read, so a pointer back to IFD0 cannot loop.
    if (exifIfd.present && exifIfd.count == 1 && (exifIfd.type == 4 || exifIfd.type == 13))
        ReadDirectory(tiff, tiff.Number(exifIfd.value, 4), entries);
    if (auto found = ExifDateText(EntryText(tiff, entries.original),
                                  EntryText(tiff, entries.originalOffset)))
        return found;
    return ExifDateText(EntryText(tiff, entries.created), EntryText(tiff, entries.createdOffset));
}

} // namespace kairon
