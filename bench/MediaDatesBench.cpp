// Measures reading the date taken of 10,000 JPEGs (100 KiB each, the Exif segment with a
// 16 KiB thumbnail first) and 1,000 MP4s (8 MiB of movie data before the movie header),
// through the same calls the program reads files with (open, pread, close), next to its
// floor measured in the same run on the same files: a loop that reads each file's first
// 64 KiB. Target: at most 1.5x the floor. Also the bytes the reader asks for per file. Then
// the window's pass over all of them from Date taken, against the same floor, and a
// keystroke's pass afterwards against today's from the last write.
// Usage: kairon_media_bench [jpegs] [movies]   (defaults: 10000 1000)
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Timing.h"
#include "core/FormatSettings.h"
#include "core/MediaDates.h"
#include "core/PreviewRows.h"
#include "filetimes/FileDates.h"

using namespace kairon;
using namespace kairon::bench;
namespace fs = std::filesystem;

namespace {

std::string Big(uint32_t value, int bytes)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
}

// A big-endian TIFF structure: IFD0 pointing to an Exif IFD holding DateTimeOriginal.
std::string ExifTiff(unsigned n)
{
    char date[32];
    std::snprintf(date, sizeof date, "2019:07:%02u %02u:%02u:%02u", 1 + n % 28, n / 3600 % 24,
                  n / 60 % 60, n % 60);
    std::string tiff = std::string("MM\0*", 4) + Big(8, 4);
    tiff += Big(1, 2) + Big(0x8769, 2) + Big(4, 2) + Big(1, 4) + Big(26, 4) + Big(0, 4);
    tiff += Big(1, 2) + Big(0x9003, 2) + Big(2, 2) + Big(20, 4) + Big(44, 4) + Big(0, 4);
    return tiff + std::string(date, 20);
}

std::string Jpeg(unsigned n)
{
    const std::string exif = "Exif" + std::string(2, '\0') + ExifTiff(n) + std::string(16384, 'T');
    std::string jpeg = "\xFF\xD8\xFF\xE1" + Big(static_cast<uint32_t>(exif.size() + 2), 2) + exif;
    jpeg += "\xFF\xDA" + Big(2, 2);
    jpeg += std::string(100 * 1024 - jpeg.size() - 2, 'S');
    return jpeg + "\xFF\xD9";
}

// An MP4 whose movie data (a hole in the file) lies before its header.
void WriteMovie(const std::string& path, int n)
{
    const uint32_t mdat = 8u << 20;
    const std::string head = Big(16, 4) + "ftypisom" + Big(0, 4) + Big(mdat, 4) + "mdat";
    std::string mvhd = Big(0, 4) + Big(3600u * 24 * 365 * 110 + static_cast<uint32_t>(n), 4);
    mvhd += std::string(92, '\0');
    const std::string moov = Big(8 + 8 + static_cast<uint32_t>(mvhd.size()), 4) + "moov" +
                             Big(8 + static_cast<uint32_t>(mvhd.size()), 4) + "mvhd" + mvhd;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::pwrite(fd, head.data(), head.size(), 0) != ssize_t(head.size()) ||
        ::pwrite(fd, moov.data(), moov.size(), 16 + mdat) != ssize_t(moov.size()))
        std::perror(path.c_str()), std::exit(1);
    ::close(fd);
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        std::perror(path.c_str()), std::exit(1);
    std::fclose(f);
}

struct Totals {
    int dated = 0;
    uint64_t bytesAsked = 0;
};

// The reader on each file, through open, pread and close.
Totals ReadDates(const std::vector<std::string>& files)
{
    Totals totals;
    for (const std::string& path : files) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const uint64_t size = static_cast<uint64_t>(::lseek(fd, 0, SEEK_END));
        const ReadBytesAt read = [&](uint64_t offset, void* buffer, size_t count) -> size_t {
            totals.bytesAsked += count;
            const ssize_t got = ::pread(fd, buffer, count, static_cast<off_t>(offset));
            return got > 0 ? static_cast<size_t>(got) : 0;
        };
        totals.dated += ReadDateTaken(read, size).has_value();
        ::close(fd);
    }
    return totals;
}

// The floor: each file's first 64 KiB.
long long ReadHeads(const std::vector<std::string>& files)
{
    static char buffer[64 * 1024];
    long long sum = 0;
    for (const std::string& path : files) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        sum += ::pread(fd, buffer, sizeof buffer, 0) + buffer[100];
        ::close(fd);
    }
    return sum;
}

volatile long long g_sink;

void Measure(const char* what, const std::vector<std::string>& files)
{
    std::vector<double> works, floors;
    Totals totals;
    for (int i = 0; i < 7; ++i) {
        floors.push_back(Seconds([&] { g_sink = ReadHeads(files); }));
        works.push_back(Seconds([&] { totals = ReadDates(files); }));
    }
    const double work = Median(works) * 1e3, floor = Median(floors) * 1e3;
    std::printf("%6zu %-6s date taken %8.2f ms  floor (first 64 KiB) %8.2f ms  ratio %5.2fx  "
                "target <= 1.5x  %s;  %zu dated, %.0f bytes asked per file\n",
                files.size(), what, work, floor, work / floor,
                work / floor <= 1.5 ? "ok" : "MISSED", size_t(totals.dated),
                double(totals.bytesAsked) / double(files.size()));
    if (totals.dated != int(files.size()))
        std::printf("       a file without its date: the figure measured the wrong work\n");
}

// Every row's New date as the window's pass makes it (ahead, on the file pool), from the
// source, with no component checked.
int PassOver(const PreviewRows& rows, filetimes::BaseDateFrom from, filetimes::KeptBaseDates* kept)
{
    static const FormatSettings format = ProgramFormatSettings(FormatSettings{});
    int dated = 0;
    filetimes::ReadBaseDatesAheadFrom(
        from, rows, [](int, DateTimeValue base) { return FormatPreviewDate(base, format); },
        [&dated](int, std::string& text) { dated += text[0] != 'n'; }, filetimes::PlatformCalls(),
        kept);
    return dated;
}

// The window switched to Date taken (a window's first read of every file's metadata, on the
// file pool) next to the floor, and a keystroke's pass afterwards (the dates kept) next to
// today's keystroke from the last write.
void MeasureWindow(const std::vector<std::string>& files)
{
    PreviewRows rows;
    std::vector<PreviewRow> made;
    for (const std::string& file : files)
        made.push_back({file, "", ""});
    rows.assign(std::move(made));
    std::vector<double> switches, floors, keystrokes, todays;
    int dated = 0;
    for (int i = 0; i < 7; ++i) {
        filetimes::KeptBaseDates kept;
        floors.push_back(Seconds([&] { g_sink = ReadHeads(files); }));
        switches.push_back(Seconds([&] { dated = PassOver(rows, filetimes::BaseDateFrom::DateTaken, &kept); }));
        keystrokes.push_back(Seconds([&] { PassOver(rows, filetimes::BaseDateFrom::DateTaken, &kept); }));
        todays.push_back(Seconds([&] { PassOver(rows, filetimes::BaseDateFrom::LastWrite, &kept); }));
    }
    const double work = Median(switches) * 1e3, floor = Median(floors) * 1e3;
    const double keystroke = Median(keystrokes) * 1e3, today = Median(todays) * 1e3;
    std::printf("%6zu files  switch to Date taken %8.2f ms  floor (first 64 KiB) %8.2f ms  "
                "ratio %5.2fx  target <= 1.5x  %s;  %d dated\n",
                files.size(), work, floor, work / floor, work / floor <= 1.5 ? "ok" : "MISSED",
                dated);
    std::printf("%6zu files  keystroke afterwards %8.2f ms  today's keystroke (last write) "
                "%8.2f ms  ratio %5.2fx\n",
                files.size(), keystroke, today, keystroke / today);
    if (dated != int(files.size()))
        std::printf("       a file without its date: the figure measured the wrong work\n");
}

} // namespace

int main(int argc, char** argv)
{
    const int jpegs = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int movies = argc > 2 ? std::atoi(argv[2]) : 1000;
    char folderTemplate[] = "/tmp/kairon-media-bench-XXXXXX";
    const std::string folder = ::mkdtemp(folderTemplate);
    std::vector<std::string> jpegFiles, movieFiles;
    for (int i = 0; i < jpegs; ++i)
        WriteFile(jpegFiles.emplace_back(folder + "/IMG_" + std::to_string(i) + ".jpg"),
                  Jpeg(unsigned(i)));
    for (int i = 0; i < movies; ++i)
        WriteMovie(movieFiles.emplace_back(folder + "/VID_" + std::to_string(i) + ".mp4"), i);
    ::sync();
    Measure("JPEGs", jpegFiles);
    Measure("MP4s", movieFiles);
    std::vector<std::string> all = jpegFiles;
    all.insert(all.end(), movieFiles.begin(), movieFiles.end());
    MeasureWindow(all);
    fs::remove_all(folder);
    return 0;
}
