// Start and its take-back on a FAT volume (camera cards, USB sticks), which keeps the last
// write to the even second and only the day of the last access. Run by fat-volume.sh on a
// vfat image or on the FUSE layer that keeps times the same way.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filetimes/FileDates.h"
#include "filetimes/JournalDetail.h"
#include "filetimes/TakeBack.h"
#include "support/FileFixture.h"
#include "support/StartOnFiles.h"

namespace kairon::filetimes {
namespace {

using namespace support;
using Texts = std::vector<std::string>;

struct Held {
    std::pair<int64_t, long> access, write;
    friend bool operator==(const Held&, const Held&) = default;
};

Held HeldBy(const std::string& name)
{
    const struct stat info = StatOf(name);
    return {Ns(info.st_atim), Ns(info.st_mtim)};
}

class FatVolumeTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const char* volume = std::getenv("KAIRON_FAT_FOLDER");
        if (volume == nullptr)
            GTEST_SKIP() << "needs a FAT volume: run by tests/fat/fat-volume.sh";
        std::string pattern = std::string(volume) + "/test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
        m_folder = pattern;
        std::string state = (std::filesystem::temp_directory_path() / "kairon-fat-XXXXXX").string();
        ASSERT_NE(mkdtemp(state.data()), nullptr);
        m_state = state;
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_folder);
    }

    void TearDown() override
    {
        if (m_folder.empty())
            return;
        std::filesystem::current_path(m_previous);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        std::filesystem::remove_all(m_state, ignored);
    }

    std::string Start(const Texts& names, const std::string& newDate)
    {
        return StartOnFiles(names, newDate, {false, true, true}, m_state.string(),
                            [this](const std::string& text) { reports.push_back(text); });
    }

    Texts reports;

  private:
    std::filesystem::path m_folder, m_state, m_previous;
};

TEST_F(FatVolumeTest, AStartIsTakenBackToWhatTheVolumeHeld)
{
    const Texts names = {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"};
    for (const auto& name : names) {
        std::ofstream(name, std::ios::binary) << "bytes of " << name;
        SetTimes(name, Time(LocalSecond(2011, 2, 3, 4, 5, 6)),
                 Time(LocalSecond(2012, 3, 4, 5, 6, 7), 500000000));
    }
    std::map<std::string, Held> before;
    for (const auto& name : names)
        before[name] = HeldBy(name);
    // The volume keeps the even second below a last write, and the day of a last access.
    ASSERT_EQ(before[names[0]].write, Ns(Time(LocalSecond(2012, 3, 4, 5, 6, 6))));
    ASSERT_EQ(before[names[0]].access.first % 86400, 0);

    const std::string journal = Start(names, "2015/08/09 10:11:13");
    ASSERT_EQ(reports, Texts{});
    const Held started = HeldBy(names[0]);
    EXPECT_EQ(started.write, Ns(Time(LocalSecond(2015, 8, 9, 10, 11, 12))));
    EXPECT_EQ(started.access, Ns(Time(LocalSecond(2015, 8, 9, 10, 11, 13) / 86400 * 86400)));
    std::string error;
    const auto recorded = ReadJournal(journal, &error);
    ASSERT_TRUE(recorded) << error;
    ASSERT_TRUE(recorded->complete);
    EXPECT_EQ(recorded->entries[0].stored->lastWrite->seconds, started.write.first);
    EXPECT_EQ(recorded->entries[0].stored->lastAccess->seconds, started.access.first);

    // A viewer reads the second file (the volume moves its last access to today); another
    // program writes the third.
    EXPECT_EQ(Bytes(names[1]), "bytes of " + names[1]);
    if (HeldBy(names[1]).access == started.access) {
        const struct timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
        ASSERT_EQ(utimensat(AT_FDCWD, names[1].c_str(), now, 0), 0);
    }
    const struct timespec touched = Time(LocalSecond(2020, 1, 1, 0, 0, 0));
    SetTimes(names[2], Time(0, UTIME_OMIT), touched);

    Texts taken;
    const auto counts = TakeBackJournal(
        journal, CurrentTime(),
        [&](const RestoreReport& failure, const JournalEntry& entry, const std::string&) {
            taken.push_back(RestoreReportPhrase(failure) + entry.name);
        },
        &error);
    ASSERT_TRUE(counts) << error;
    EXPECT_EQ(taken, Texts{"Changed since Start, left as it is (last write): IMG_0003.JPG"});
    EXPECT_EQ(counts->restored, 2);
    EXPECT_EQ(counts->changedSince, 1);
    EXPECT_EQ(HeldBy(names[0]), before[names[0]]);
    EXPECT_EQ(HeldBy(names[1]), before[names[1]]);
    EXPECT_EQ(HeldBy(names[2]), (Held{before[names[2]].access, Ns(touched)}));
    EXPECT_TRUE(IsTakenBack(journal));
}

} // namespace
} // namespace kairon::filetimes
