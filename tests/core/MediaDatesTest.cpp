/*
 * Checks that ReadDateTaken finds the date in photo and movie files, and that it does so with few
 * reads. MemoryFile stands in for the disk: it serves bytes through a callback and adds up what
 * was asked for, which the cost tests compare with their limits. One test runs over real files and
 * a table of expected dates; the others build small movie and TIFF structures with the byte
 * helpers, many of them with false sizes, counts or offsets. PrintTo makes a failed comparison
 * readable.
 */
#include "core/MediaDates.h"
#include "core/MediaParts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace kairon {

// GoogleTest finds this through argument-dependent lookup, so it has to stand in kairon itself;
// inside the unnamed namespace it would not be found.
void PrintTo(const FoundDate& date, std::ostream* out)
{
    const DateFields& f = date.fields;
    *out << f.year << "-" << f.month << "-" << f.day << " " << f.hour << ":" << f.minute << ":"
         << f.second;
    // The sign is printed apart from the size, so -90 gives "UTC-90 min". An offset of 0 still
    // prints "UTC+0 min", which tells a UTC time from a local one that has no offset.
    if (date.utcOffsetMinutes)
        *out << " UTC" << (*date.utcOffsetMinutes < 0 ? "-" : "+")
             << std::abs(*date.utcOffsetMinutes) << " min";
}

namespace {

// A file held in memory, read through ReadBytesAt as the program reads a real one; it counts
// the calls and the bytes asked for. The file is its pieces at their offsets and zeros
// between them, up to its size, so a file can claim gigabytes it does not hold.
struct MemoryFile {
    std::vector<std::pair<uint64_t, std::string>> pieces;
    uint64_t size = 0;
    // The counters are mutable because Read is const. Nothing resets them, so a test that checks
    // cost needs a fresh MemoryFile.
    mutable uint64_t bytesAsked = 0;
    mutable int calls = 0;

    // The size is taken in the initializer list, before the body moves the bytes away.
    explicit MemoryFile(std::string bytes) : size(bytes.size())
    {
        pieces.emplace_back(0, std::move(bytes));
    }
    MemoryFile(std::vector<std::pair<uint64_t, std::string>> p, uint64_t s)
        : pieces(std::move(p)), size(s)
    {
    }
    size_t Read(uint64_t offset, void* buffer, size_t count) const
    {
        ++calls;
        // Counts the bytes requested, before any clamping, so a huge request past the end is
        // charged in full even though it returns little or nothing.
        bytesAsked += count;
        // Besides ending the read, this keeps size - offset below from wrapping around.
        if (offset >= size)
            return 0;
        // The smaller value is picked in 64 bits and only then narrowed. With size 10, offset 6
        // and count 8, n is 4.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(count, size - offset));
        auto* out = static_cast<char*>(buffer);
        std::memset(out, 0, n);
        // Copies the part of each piece that overlaps the range from offset to offset + n; a piece
        // outside it gives an empty loop. Where pieces overlap, the later one wins.
        for (const auto& [at, bytes] : pieces)
            for (uint64_t i = std::max(at, offset); i < std::min(at + bytes.size(), offset + n);
                 ++i)
                out[i - offset] = bytes[static_cast<size_t>(i - at)];
        return n;
    }
    std::optional<FoundDate> DateTaken() const
    {
        return ReadDateTaken([this](uint64_t o, void* b, size_t c) { return Read(o, b, c); }, size);
    }
};

// A file that cannot be opened gives an empty string, so callers have to check for that
// themselves.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// "YYYY:MM:DD HH:MM:SS" and "+HH:MM" or "local", as the table has them.
FoundDate TableDate(const std::string& date, const std::string& offset)
{
    auto number = [&](size_t pos, size_t n) {
        return static_cast<uint16_t>(std::stoi(date.substr(pos, n)));
    };
    FoundDate found{
        {number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2), number(17, 2), 0},
        std::nullopt};
    if (offset != "local") {
        // The sign is applied to the finished sum, so "-03:30" gives -210. Reading "-03" as a
        // number and adding 30 would give -150, and "-00:30" would lose its sign.
        const int32_t minutes =
            std::stoi(offset.substr(1, 2)) * 60 + std::stoi(offset.substr(4, 2));
        found.utcOffsetMinutes = offset[0] == '-' ? -minutes : minutes;
    }
    return found;
}

// The files in tests/media/files, made by Debian's tools (make-fixtures.sh); dates.tsv is
// exiftool's reading of each, checked against exiftool itself on every native run
// (oracle-check.sh).
TEST(ReadDateTakenTest, GivesExiftoolsDateInFilesMadeByOtherTools)
{
    std::istringstream table(ReadWhole(KAIRON_MEDIA_DIR "/dates.tsv"));
    std::string line;
    int files = 0;
    while (std::getline(table, line)) {
        SCOPED_TRACE(line);
        std::istringstream fields(line);
        std::string name, date, offset;
        std::getline(fields, name, '\t');
        std::getline(fields, date, '\t');
        std::getline(fields, offset, '\t');
        const MemoryFile file(ReadWhole(KAIRON_MEDIA_DIR "/files/" + name));
        // Catches a fixture that is missing or empty, which would otherwise pass as a file without
        // a date wherever the table says "none".
        ASSERT_GT(file.size, 0u);
        // The test for "none" has to come first, since TableDate would make std::stoi throw on
        // that word.
        const std::optional<FoundDate> expected =
            date == "none" ? std::nullopt : std::optional(TableDate(date, offset));
        EXPECT_EQ(file.DateTaken(), expected);
        ++files;
    }
    // Without this floor the test would pass with no files checked if the table could not be read.
    EXPECT_GE(files, 19);
}

// Writes the low 32 bits of value, so a 64-bit number is written as two calls, high half first: 4
// GiB becomes 00 00 00 01 and 00 00 00 00.
std::string BigEndian32(uint64_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (24 - 8 * i) & 0xFF);
    return bytes;
}

// The size field counts its own four bytes and the four of the type as well, so a payload of 8
// bytes makes a box of 16. The type has to be exactly four characters.
std::string BoxBytes(const char* type, const std::string& payload)
{
    return BigEndian32(8 + payload.size()) + type + payload;
}

// A movie header of the given version and creation time (seconds since 1904).
std::string MovieHeader(int version, uint64_t created)
{
    // Version 1 has times of 8 bytes and version 0 has times of 4. The same time is written twice
    // below, for creation and for modification.
    const std::string time =
        version == 1 ? BigEndian32(created >> 32) + BigEndian32(created) : BigEndian32(created);
    return BoxBytes("mvhd", std::string(1, static_cast<char>(version)) + std::string(3, '\0') +
                                time + time + std::string(80, '\0'));
}

TEST(ReadDateTakenTest, MovieHeaderTimes)
{
    const std::string ftyp = BoxBytes("ftyp", "isom" + std::string(4, '\0'));
    // As a 32-bit count ends at 4294967295, this date needs a version 1 header. The case that uses
    // it adds 61 seconds and expects 00:01:01.
    const uint64_t y2050 = 4607452800ull; // 2050-01-01 00:00:00 UTC, past 32 bits
    const struct {
        const char* name;
        std::string header;
        std::optional<FoundDate> date;
    } kCases[] = {
        {"version 0", MovieHeader(0, 3600), FoundDate{{1904, 1, 1, 1, 0, 0, 0}, 0}},
        {"version 1 past 2040", MovieHeader(1, y2050 + 61), FoundDate{{2050, 1, 1, 0, 1, 1, 0}, 0}},
        {"zero is none", MovieHeader(0, 0), std::nullopt},
        {"past 9999 is none", MovieHeader(1, 0xFFFFFFFFFFFFull), std::nullopt},
        {"a header cut short", BoxBytes("mvhd", std::string(8, '\0')), std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MemoryFile(ftyp + BoxBytes("moov", c.header)).DateTaken(), c.date);
    }
}

// A 4 GiB movie data box before the movie header costs what a small photo costs: the reader
// jumps over the box by its size.
TEST(ReadDateTakenTest, AHugeMovieCostsWhatASmallOneCosts)
{
    const uint64_t mdatSize = 4ull << 30;
    std::string head = BoxBytes("ftyp", "isom" + std::string(4, '\0'));
    // A size field of 1 says that the real size follows the type as 64 bits, which makes this
    // header 16 bytes long.
    head += BigEndian32(1) + "mdat" + BigEndian32(mdatSize >> 32) + BigEndian32(mdatSize);
    // The box size includes its header, so the next box starts at the start of mdat plus mdatSize.
    // Here head is 32 bytes, mdat starts at 16, and moov lands at 4 GiB + 16.
    const uint64_t moovAt = head.size() - 16 + mdatSize;
    const std::string moov = BoxBytes("moov", MovieHeader(0, 3600));
    const MemoryFile huge({{0, head}, {moovAt, moov}}, moovAt + moov.size());
    EXPECT_EQ(huge.DateTaken(), (FoundDate{{1904, 1, 1, 1, 0, 0, 0}, 0}));
    EXPECT_LE(huge.calls, 2);
    EXPECT_LE(huge.bytesAsked, 32u * 1024);
}

// Lowest byte first, so 0x8769 in two bytes is 69 87. The count must not exceed 4, because a shift
// by 32 or more is undefined for this type.
std::string Little(uint32_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
}

struct TiffEntry {
    uint16_t tag, type;
    uint32_t count, value;
};

// A little-endian TIFF structure: IFD0 at 8 with these entries (declaring `count` of them),
// then the date text at DateAt(entries).
uint32_t DateAt(size_t entries)
{
    // Header, entry count, 12 bytes per entry and the 4-byte offset of the next IFD: the text is
    // at 26 after one entry and at 38 after two. It depends on the entries written, not on the
    // count declared.
    return static_cast<uint32_t>(8 + 2 + 12 * entries + 4);
}
std::string TiffBytes(const std::vector<TiffEntry>& entries, uint16_t count)
{
    // The explicit length keeps the NUL that is part of the TIFF header.
    std::string out = std::string("II*\0", 4) + Little(8, 4) + Little(count, 2);
    for (const TiffEntry& e : entries)
        out += Little(e.tag, 2) + Little(e.type, 2) + Little(e.count, 4) + Little(e.value, 4);
    // The text is 19 characters and a NUL, which matches the count of 20 in honest entries.
    return out + Little(0, 4) + std::string("2001:02:03 04:05:06\0", 20);
}
std::string TiffBytes(const std::vector<TiffEntry>& entries)
{
    return TiffBytes(entries, static_cast<uint16_t>(entries.size()));
}

// Files that lie about their sizes, counts and offsets, or loop: each gives what it holds or
// no date, and costs no more than the budget, whatever it claims.
TEST(ReadDateTakenTest, LyingAndLoopingFilesCostABoundedAmount)
{
    const auto date = FoundDate{{2001, 2, 3, 4, 5, 6, 0}, std::nullopt};
    const std::string ftyp = BoxBytes("ftyp", "heic" + std::string(4, '\0'));
    // One item with id 1 and type Exif. Lengths are given because the literals contain NULs.
    const std::string iinf =
        BoxBytes("iinf", std::string(4, '\0') + std::string("\0\1", 2) +
                             BoxBytes("infe", std::string("\2\0\0\0\0\1\0\0Exif", 12)));
    std::string emptySegments = "\xFF\xD8";
    // The length 2 covers just the length field itself, so every segment is empty. A reader that
    // made one call per segment would need 250,000 calls.
    for (int i = 0; i < 250000; ++i)
        emptySegments += std::string("\xFF\xE0\x00\x02", 4);
    // A false claim does not always lose the date: a looping IFD pointer and an oversized text
    // count still give it, and a box of size 0 is a valid way to reach the end of the file. A box
    // that claims more than the file holds gives none, although a readable movie header lies
    // inside it.
    const struct {
        const char* name;
        std::string bytes;
        std::optional<FoundDate> date;
    } kCases[] = {
        {"an Exif IFD pointer back to IFD0",
         TiffBytes({{0x8769, 4, 1, 8}, {0x9003, 2, 20, DateAt(2)}}), date},
        {"a date text's count of 2^32 - 1", TiffBytes({{0x9003, 2, 0xFFFFFFFF, DateAt(1)}}), date},
        {"a date text past the end", TiffBytes({{0x9003, 2, 20, 0xFFFFFFF0}}), std::nullopt},
        {"an IFD claiming 65535 entries", TiffBytes({{0x0100, 3, 1, 8}}, 65535), std::nullopt},
        {"an IFD0 offset past the end", std::string("II*\0", 4) + Little(0xFFFFFFF0, 4),
         std::nullopt},
        {"a box of size 0 runs to the file's end",
         ftyp + BigEndian32(0) + "moov" + MovieHeader(0, 3600),
         FoundDate{{1904, 1, 1, 1, 0, 0, 0}, 0}},
        {"a 64-bit box size smaller than its header",
         ftyp + BigEndian32(1) + "moov" + BigEndian32(0) + BigEndian32(8) + MovieHeader(0, 3600),
         std::nullopt},
        {"a box larger than the file", ftyp + BigEndian32(1 << 30) + "moov" + MovieHeader(0, 3600),
         std::nullopt},
        {"an item location table of 2^32 - 1 items",
         ftyp + BoxBytes("meta", std::string(4, '\0') + iinf +
                                     BoxBytes("iloc", std::string("\2\0\0\0\x44\0", 6) +
                                                          BigEndian32(0xFFFFFFFF))),
         std::nullopt},
        {"a quarter million empty JPEG segments", emptySegments, std::nullopt},
        {"a PNG chunk claiming 4 GiB",
         "\x89PNG\r\n\x1A\n" + BigEndian32(0xFFFFFFFF) + "IHDR" + std::string(64, '\0'),
         std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const MemoryFile file(c.bytes);
        EXPECT_EQ(file.DateTaken(), c.date);
        // Since requests are counted as asked, passing a claimed size of 4 GiB straight to a read
        // would break this limit even if the file is tiny.
        EXPECT_LE(file.bytesAsked, kMediaByteBudget);
        EXPECT_LE(file.calls, 64);
    }
}

} // namespace
} // namespace kairon
