// A list file of a million lines, one with a line of a mebibyte and a sparse one of 2 GiB:
// read, decoded and built into the FileList without a crash, in memory bounded by their text.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "FaultFixture.h"
#include "filetimes/SystemCalls.h"
#include "core/ListFile.h"

namespace kairon::filetimes {
namespace {

// The process's peak resident memory so far, in bytes (VmHWM of /proc/self/status).
size_t PeakMemory()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoul(line.substr(6)) * 1024;
    return 0;
}

std::vector<std::string> ReadList(const std::string& path)
{
    std::string error;
    const auto bytes = ReadListFile(path, &error);
    EXPECT_TRUE(bytes.has_value()) << error;
    return DecodeListFile(bytes.value_or(""));
}

class ListFileScaleTest : public FaultFixture {};

TEST_F(ListFileScaleTest, AMillionLines)
{
    constexpr int kLines = 1'000'000;
    const std::string prefix = folder().string() + "/dir/";
    {
        std::ofstream list("list.txt", std::ios::binary);
        char name[32];
        for (int i = 0; i < kLines; ++i) {
            std::snprintf(name, sizeof name, "f%07d.txt", i);
            list << prefix << name << (i % 2 ? "\r\n" : "\n");
        }
    }
    const auto fileSize = std::filesystem::file_size("list.txt");
    const size_t peakBefore = PeakMemory();

    const FileListBuild built =
        BuildFileList(ReadList("list.txt"), ProgramPath(), true, prefix + "f0999999.txt",
                      CurrentDirectory, kPathStyle);
    ASSERT_EQ(built.entries.size(), size_t{kLines});
    EXPECT_EQ(built.entries.front(), "dir/f0000000.txt");
    EXPECT_EQ(built.entries.back(), "dir/f0999999.txt");
    EXPECT_EQ(built.preselectIndex, kLines - 1);
    // The bytes, their entries and the relative names, each a small multiple of the file;
    // a copy per line or a quadratic buffer would go far past this.
    const size_t growth = PeakMemory() - peakBefore;
    EXPECT_LT(growth, 16 * fileSize + (size_t{256} << 20)) << "file of " << fileSize << " bytes";
    std::printf("list file of %zu bytes: peak memory grew by %zu bytes\n",
                static_cast<size_t>(fileSize), growth);
}

TEST_F(ListFileScaleTest, ALineOfAMebibyte)
{
    const std::string longName = folder().string() + "/" + std::string(size_t{1} << 20, 'x');
    MakeFile("a");
    MakeFile("c");
    std::ofstream("list.txt", std::ios::binary) << "\xEF\xBB\xBF" << folder().string() << "/a\r\n"
                                                << longName << "\r\n"
                                                << folder().string() << "/c";

    const FileListBuild built =
        BuildFileList(ReadList("list.txt"), ProgramPath(), false, "", CurrentDirectory, kPathStyle);
    ASSERT_EQ(built.entries.size(), 3u);
    // Too long for a path in either form: it stays as the list file wrote it.
    EXPECT_EQ(built.entries[1], longName);

    // The name is too long for the system: one message, shortened in the middle, and the
    // other files get their rows.
    const FilledRows filled = FillPreviewRows(built.entries, 0, SlashFormat(), Reporter());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], kErrorOpening + longName.substr(0, 120) + "\u2026" +
                              std::string(120, 'x') + " (" + std::to_string(longName.size()) +
                              " characters)");
    ASSERT_EQ(filled.rows.size(), 2u);
    EXPECT_EQ(filled.rows[0].fileName, "a");
    EXPECT_EQ(filled.rows[1].fileName, "c");
}

// Bytes this process has read so far (rchar of /proc/self/io), whether from disk or cache.
size_t BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string line;
    while (std::getline(io, line))
        if (line.rfind("rchar:", 0) == 0)
            return std::stoul(line.substr(6));
    return 0;
}

TEST_F(ListFileScaleTest, ASparseListOfTwoGibibytesIsReadToTheEndOfItsText)
{
    // One line, then zeros to 2 GiB: the zeros are a NUL in every encoding, so reading stops
    // in the first piece, whatever the file's size.
    constexpr off_t kSize = off_t{2} << 30;
    const std::string line = folder().string() + "/a";
    std::string utf16Line;
    for (const char c : line)
        utf16Line += std::string{c, '\0'};
    const struct {
        const char* name;
        std::string text;
    } kCases[] = {
        {"UTF-8", "\xEF\xBB\xBF" + line + "\n"},
        {"UTF-16", "\xFF\xFE" + utf16Line + "\n" + std::string(1, '\0')},
        {"no mark", line},
    };
    MakeFile("a");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::ofstream("sparse.txt", std::ios::binary | std::ios::trunc) << c.text;
        ASSERT_EQ(truncate("sparse.txt", kSize), 0);
        const size_t readBefore = BytesRead();
        const size_t peakBefore = PeakMemory();

        const std::vector<std::string> entries = ReadList("sparse.txt");
        EXPECT_EQ(entries, std::vector<std::string>{line});
        const size_t read = BytesRead() - readBefore;
        EXPECT_LT(read, size_t{1} << 20) << "bytes read of a 2 GiB list";
        EXPECT_LT(PeakMemory() - peakBefore, size_t{16} << 20);
        std::printf("%s: %zu bytes read of a %lld-byte list\n", c.name, read,
                    static_cast<long long>(kSize));
    }
}

TEST_F(ListFileScaleTest, DeepInTheFolderTreeAShortNameStaysAbsolute)
{
    // 1,400 folders deep, the relative form of a file at the top takes 1,400 "../": more
    // than the system opens. The absolute name, 30-odd characters, opens.
    constexpr int kLevels = 1400;
    MakeFile("x.txt");
    const std::string entry = (folder() / "x.txt").string();
    for (int i = 0; i < kLevels; ++i)
        ASSERT_EQ(mkdir("d", 0755) == 0 && chdir("d") == 0, true) << "level " << i;
    // Leaves the tree from below: a path this long is more than removing it whole can take.
    const auto climbOut = [] {
        for (int i = 0; i < kLevels && chdir("..") == 0; ++i)
            rmdir("d");
    };

    const FileListBuild built =
        BuildFileList({entry}, ProgramPath(), false, "", CurrentDirectory, kPathStyle);
    const FilledRows filled = FillPreviewRows(built.entries, 0, SlashFormat(), Reporter());
    climbOut();
    EXPECT_EQ(built.entries, std::vector<std::string>{entry});
    EXPECT_TRUE(reports.empty()) << reports.front();
    EXPECT_EQ(filled.rows.size(), 1u);
}

} // namespace
} // namespace kairon::filetimes
