#include <cstring>
#include <string>

#include "core/DateTime.h"
#include "core/MediaParts.h"

namespace kairon {
namespace {

// The boxes read whole into memory (item lists, locations, Apple's keys) are small; a larger
// one is not read.
constexpr uint64_t kMaxTableBox = 64 * 1024;
constexpr char kAppleCreationKey[] = "com.apple.quicktime.creationdate";
// Days from 1899-12-30 (day 0 of a date value) to 1904-01-01, where a movie's clock starts.
constexpr int64_t kMovieEpochDay = 1462;
constexpr int64_t kDaysTo9999 = 2958465 - kMovieEpochDay; // to 9999-12-31

struct Box {
    char type[4];
    uint64_t payload; // where the box's contents start
    uint64_t end;
    bool Is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
};

// The box at pos, within limit: its size of 32 or 64 bits, 0 meaning "to the limit".
bool ReadBox(MediaSource& source, uint64_t pos, uint64_t limit, Box& box)
{
    uint8_t head[16];
    if (!source.Step() || limit < 8 || pos > limit - 8 || !source.Read(pos, head, 8))
        return false;
    std::memcpy(box.type, head + 4, 4);
    uint64_t size = BigEndian(head, 4);
    box.payload = pos + 8;
    if (size == 1) {
        if (pos > limit - 16 || !source.Read(pos + 8, head + 8, 8))
            return false;
        size = uint64_t{BigEndian(head + 8, 4)} << 32 | BigEndian(head + 12, 4);
        box.payload = pos + 16;
    } else if (size == 0) {
        size = limit - pos;
    }
    if (size < box.payload - pos || size > limit - pos)
        return false;
    box.end = pos + size;
    return true;
}

// Calls visit(box) for each box from begin to end until it returns true.
template <typename Visit>
void ForEachBox(MediaSource& source, uint64_t begin, uint64_t end, Visit visit)
{
    Box box;
    for (uint64_t pos = begin; ReadBox(source, pos, end, box); pos = box.end)
        if (visit(box))
            return;
}

// Reads a small box's contents whole.
bool ReadContents(MediaSource& source, const Box& box, std::vector<uint8_t>& bytes)
{
    if (box.end - box.payload > kMaxTableBox)
        return false;
    bytes.resize(static_cast<size_t>(box.end - box.payload));
    return source.Read(box.payload, bytes.data(), bytes.size());
}

// Big-endian numbers of 0, 2, 4 or 8 bytes read in turn from a box's contents.
class Cursor {
  public:
    explicit Cursor(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    bool Take(size_t bytes, uint64_t& value)
    {
        if (bytes > 8 || bytes > m_bytes.size() - m_pos)
            return false;
        value = 0;
        for (size_t i = 0; i < bytes; ++i)
            value = value << 8 | m_bytes[m_pos++];
        return true;
    }
    bool Skip(uint64_t bytes)
    {
        if (bytes > m_bytes.size() - m_pos)
            return false;
        m_pos += static_cast<size_t>(bytes);
        return true;
    }
    size_t Pos() const { return m_pos; }

  private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_pos = 0;
};

// The ID of the first item of type "Exif" in an item information box.
std::optional<uint32_t> ExifItemId(MediaSource& source, const Box& iinf)
{
    uint8_t version;
    if (!source.Read(iinf.payload, &version, 1))
        return std::nullopt;
    std::optional<uint32_t> id;
    ForEachBox(source, iinf.payload + (version == 0 ? 6 : 8), iinf.end, [&](const Box& infe) {
        // Version 2 has a 16-bit item ID, version 3 a 32-bit one; earlier ones no type.
        uint8_t head[14];
        if (!infe.Is("infe") || infe.end - infe.payload < 12 ||
            !source.Read(infe.payload, head, 12) || head[0] < 2)
            return false;
        const bool wideId = head[0] >= 3;
        if (wideId && (infe.end - infe.payload < 14 || !source.Read(infe.payload, head, 14)))
            return false;
        if (std::memcmp(head + (wideId ? 10 : 8), "Exif", 4) == 0)
            id = wideId ? BigEndian(head + 4, 4) : BigEndian(head + 4, 2);
        return id.has_value();
    });
    return id;
}

struct Extent {
    uint64_t offset = 0, length = 0;
    bool inIdat = false;
};

bool TakeItemLocation(Cursor& c, int version, const uint8_t sizes[4], uint32_t wantedId,
                      std::optional<Extent>& found)
{
    uint64_t id, method = 0, reference, base, extents, ignored, offset, length;
    if (!c.Take(version < 2 ? 2 : 4, id) || (version >= 1 && !c.Take(2, method)) ||
        !c.Take(2, reference) || !c.Take(sizes[2], base) || !c.Take(2, extents))
        return false;
    for (uint64_t e = 0; e < extents; ++e) {
        if ((version >= 1 && !c.Take(sizes[3], ignored)) || !c.Take(sizes[0], offset) ||
            !c.Take(sizes[1], length))
            return false;
        // Only the first extent: an Exif item comes in one piece.
        if (id == wantedId && e == 0 && (method & 15) <= 1)
            found = Extent{base + offset, length, (method & 15) == 1};
    }
    return true;
}

// Where the item with this ID lies, from an item location box.
std::optional<Extent> ItemExtent(MediaSource& source, const Box& iloc, uint32_t itemId)
{
    std::vector<uint8_t> bytes;
    if (!ReadContents(source, iloc, bytes) || bytes.size() < 8)
        return std::nullopt;
    const int version = bytes[0];
    const uint8_t sizes[4] = {static_cast<uint8_t>(bytes[4] >> 4),
                              static_cast<uint8_t>(bytes[4] & 15),
                              static_cast<uint8_t>(bytes[5] >> 4),
                              static_cast<uint8_t>(version >= 1 ? bytes[5] & 15 : 0)};
    Cursor c(bytes);
    uint64_t skipped, count;
    if (!c.Take(6, skipped) || !c.Take(version < 2 ? 2 : 4, count))
        return std::nullopt;
    std::optional<Extent> found;
    for (uint64_t i = 0; i < count && !found && source.Step(); ++i)
        if (!TakeItemLocation(c, version, sizes, itemId, found))
            return std::nullopt;
    return found;
}

// The Exif item of a HEIF/AVIF file's meta box: a 4-byte offset to the TIFF structure, then
// the structure.
std::optional<FoundDate> ReadHeifExif(MediaSource& source, const Box& meta)
{
    Box iinf{}, iloc{}, idat{};
    ForEachBox(source, meta.payload + 4, meta.end, [&](const Box& box) {
        for (Box* wanted : {&iinf, &iloc, &idat})
            if (box.Is(wanted == &iinf ? "iinf" : wanted == &iloc ? "iloc" : "idat"))
                *wanted = box;
        return false;
    });
    const auto id = iinf.end ? ExifItemId(source, iinf) : std::nullopt;
    const auto extent = id && iloc.end ? ItemExtent(source, iloc, *id) : std::nullopt;
    if (!extent || (extent->inIdat && !idat.end))
        return std::nullopt;
    const uint64_t start = extent->offset + (extent->inIdat ? idat.payload : 0);
    uint8_t head[4];
    if (extent->length < 4 || start > source.Size() || !source.Read(start, head, 4))
        return std::nullopt;
    const uint64_t skip = 4 + uint64_t{BigEndian(head, 4)};
    if (skip >= extent->length)
        return std::nullopt;
    return ReadTiffDate(source, start + skip, extent->length - skip);
}

// The movie header's creation time: seconds since 1904-01-01 UTC, 0 for none.
std::optional<FoundDate> ReadMovieHeader(MediaSource& source, const Box& mvhd)
{
    uint8_t head[12];
    if (mvhd.end - mvhd.payload < 12 || !source.Read(mvhd.payload, head, sizeof head))
        return std::nullopt;
    const uint64_t seconds = head[0] == 1
                                 ? uint64_t{BigEndian(head + 4, 4)} << 32 | BigEndian(head + 8, 4)
                                 : BigEndian(head + 4, 4);
    if (seconds == 0 || seconds / 86400 > uint64_t{kDaysTo9999})
        return std::nullopt;
    const DateFields day =
        DecodeDateTime(static_cast<double>(kMovieEpochDay + static_cast<int64_t>(seconds / 86400)));
    const int inDay = static_cast<int>(seconds % 86400);
    return CheckedDate(day.year, day.month, day.day, inDay / 3600, inDay / 60 % 60, inDay % 60, 0);
}

// The index (from 1) of Apple's creation date among a keys box's keys; 0 when absent.
uint32_t CreationKeyIndex(MediaSource& source, const Box& keys)
{
    std::vector<uint8_t> bytes;
    if (!ReadContents(source, keys, bytes))
        return 0;
    Cursor c(bytes);
    uint64_t skipped, count, size;
    if (!c.Take(4, skipped) || !c.Take(4, count))
        return 0;
    for (uint32_t index = 1; index <= count && source.Step(); ++index) {
        const size_t start = c.Pos();
        if (!c.Take(4, size) || size < 8 || size > bytes.size() - start)
            return 0;
        const std::string_view name(reinterpret_cast<const char*>(bytes.data()) + start + 8,
                                    static_cast<size_t>(size - 8));
        if (name == kAppleCreationKey)
            return index;
        c.Skip(size - 4);
    }
    return 0;
}

// An ISO 8601 text "YYYY-MM-DDTHH:MM:SS", fractions of a second left out, then "Z", "+HH:MM"
// or "+HHMM" (or none: local time).
std::optional<FoundDate> IsoDateText(std::string_view text)
{
    if (text.size() < 19)
        return std::nullopt;
    size_t pos = 19;
    while (pos < text.size() && (text[pos] == '.' || (text[pos] >= '0' && text[pos] <= '9')))
        ++pos;
    std::string zone(text.substr(pos));
    if (zone == "Z")
        zone = "+00:00";
    else if (zone.size() == 5)
        zone = zone.substr(0, 3) + ":" + zone.substr(3);
    auto found = ExifDateText(text.substr(0, 19), zone);
    if (found && !zone.empty() && !found->utcOffsetMinutes)
        return std::nullopt; // an offset that cannot be read is not the local time
    return found;
}

// The value of an ilst item's data box: a 4-byte type, a 4-byte locale, then the text.
std::optional<FoundDate> ReadDataText(MediaSource& source, const Box& data)
{
    char text[48];
    const uint64_t length = data.end - data.payload;
    if (length < 8 + 19)
        return std::nullopt;
    const size_t size = static_cast<size_t>(std::min<uint64_t>(length - 8, sizeof text));
    if (!source.Read(data.payload + 8, text, size))
        return std::nullopt;
    return IsoDateText(std::string_view(text, size));
}

// Apple's creation date in a movie's meta box (keys, then the item list by key index); the
// box is a full box in some writers and a plain one in QuickTime's own.
std::optional<FoundDate> ReadAppleCreationDate(MediaSource& source, const Box& meta)
{
    uint8_t head[8];
    if (meta.end - meta.payload < 8 || !source.Read(meta.payload, head, 8))
        return std::nullopt;
    const uint64_t first = meta.payload + (std::memcmp(head + 4, "hdlr", 4) == 0 ? 0 : 4);
    uint32_t keyIndex = 0;
    Box ilst{};
    ForEachBox(source, first, meta.end, [&](const Box& box) {
        if (box.Is("keys"))
            keyIndex = CreationKeyIndex(source, box);
        if (box.Is("ilst"))
            ilst = box;
        return false;
    });
    std::optional<FoundDate> found;
    if (keyIndex == 0 || ilst.end == 0)
        return found;
    ForEachBox(source, ilst.payload, ilst.end, [&](const Box& item) {
        if (BigEndian(reinterpret_cast<const uint8_t*>(item.type), 4) != keyIndex)
            return false;
        ForEachBox(source, item.payload, item.end, [&](const Box& data) {
            if (data.Is("data"))
                found = ReadDataText(source, data);
            return data.Is("data");
        });
        return true;
    });
    return found;
}

} // namespace

std::optional<FoundDate> ReadIsoMediaDate(MediaSource& source)
{
    std::optional<FoundDate> exif, apple, header;
    ForEachBox(source, 0, source.Size(), [&](const Box& box) {
        if (box.Is("meta"))
            exif = ReadHeifExif(source, box);
        if (box.Is("moov"))
            ForEachBox(source, box.payload, box.end, [&](const Box& child) {
                if (child.Is("mvhd"))
                    header = ReadMovieHeader(source, child);
                if (child.Is("meta"))
                    apple = ReadAppleCreationDate(source, child);
                return false;
            });
        return exif || box.Is("moov");
    });
    return exif ? exif : apple ? apple : header;
}

} // namespace kairon
