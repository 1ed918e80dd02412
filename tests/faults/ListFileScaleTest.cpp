// A list file of a million lines and one with a line of a mebibyte: read, decoded and
// built into the FileList without a crash, in memory proportional to their size.
#include <cstdio>
#include <fstream>
#include <string>

#include "FaultFixture.h"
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
    const auto bytes = ReadWholeFile(path, &error);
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
    EXPECT_EQ(built.entries[1], longName.substr(folder().string().size() + 1));

    // The name is too long for the system: one message, and the other files get their rows.
    const FilledRows filled = FillPreviewRows(built.entries, 0, SlashFormat(), Reporter());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], kErrorOpening + built.entries[1]);
    ASSERT_EQ(filled.rows.size(), 2u);
    EXPECT_EQ(filled.rows[0].fileName, "a");
    EXPECT_EQ(filled.rows[1].fileName, "c");
}

} // namespace
} // namespace kairon::filetimes
