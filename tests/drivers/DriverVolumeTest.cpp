// Start and its take-back on volumes mounted through Debian's own FUSE drivers (fusefat,
// exfat-fuse, ntfs-3g, sshfs), each checked on the disk after a remount, with Debian's stat
// and getfattr as the judge. Run by driver-volume.sh, which mounts the volume and remounts
// it when asked.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/DateTime.h"
#include "core/FormatSettings.h"
#include "core/PreviewRows.h"
#include "filetimes/FileDates.h"
#include "filetimes/FileTimeRules.h"
#include "filetimes/Journal.h"
#include "support/Dates.h"

namespace kairon::filetimes {

void PrintTo(const ExactTime& time, std::ostream* out)
{
    *out << time.seconds << "." << time.nanoseconds;
}

void PrintTo(const ExactTimes& times, std::ostream* out)
{
    const auto one = [out](const char* kind, const std::optional<ExactTime>& time) {
        *out << kind;
        if (time)
            PrintTo(*time, out);
        else
            *out << "-";
    };
    one("creation ", times.creation);
    one(", last access ", times.lastAccess);
    one(", last write ", times.lastWrite);
}

namespace {

using Texts = std::vector<std::string>;

// What a volume keeps of the times Start writes (whole seconds): the step of each kind in
// seconds, whether its driver shows the last write as the last access, whether it keeps a
// creation time, and a New date it cannot hold ("" when it holds every date Start writes
// or cannot be seen to fail until it is unmounted).
struct Volume {
    const char* kind;
    int writeStep, accessStep;
    bool accessIsWrite, creation;
    const char* unheld;
};

const Volume kVolumes[] = {
    // fusefat keeps FAT's even second and shows the last write as the last access; FAT's
    // years end in 2107.
    {"fat32", 2, 2, true, false, "2150/01/01 00:00:00"},
    // exFAT keeps a last access to 2 s (exfat-fuse shows the odd second until unmount).
    {"exfat", 1, 2, false, false, ""},
    {"ntfs", 1, 1, false, true, ""},
    // SFTP keeps whole seconds in 32 bits: past 2106 a time comes back as another.
    {"sshfs", 1, 1, false, false, "2150/01/01 00:00:00"},
};

// The output of a command run by the shell; a failure fails the test.
std::string Output(const std::string& command)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << command;
        return text;
    }
    char buffer[4096];
    for (size_t count; (count = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, count);
    EXPECT_EQ(pclose(pipe), 0) << command << "\n" << text;
    return text;
}

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

ExactTime ParseSeconds(const std::string& text)
{
    const size_t dot = text.find('.');
    return {std::stoll(text.substr(0, dot)),
            static_cast<uint32_t>(std::stoul(text.substr(dot + 1, 9)))};
}

// A file's times as Debian's tools read them: stat, and getfattr for NTFS's creation time.
ExactTimes OnDisk(const std::string& path, bool creation)
{
    ExactTimes times;
    const std::string stat = Output("stat -c '%.9X %.9Y' -- " + Quoted(path));
    const size_t blank = stat.find(' ');
    times.lastAccess = ParseSeconds(stat.substr(0, blank));
    times.lastWrite = ParseSeconds(stat.substr(blank + 1));
    if (creation) {
        const std::string line = Output("getfattr --absolute-names -e hex -n system.ntfs_crtime -- " +
                                        Quoted(path) + " | grep =0x");
        const std::string hex = line.substr(line.find("=0x") + 3, 16);
        uint64_t ticks = 0;
        for (size_t at = hex.size(); at >= 2; at -= 2) // little-endian bytes
            ticks = (ticks << 8) | std::stoul(hex.substr(at - 2, 2), nullptr, 16);
        times.creation = ExactOfFileTimeTicks(ticks);
    }
    return times;
}

ExactTime Stepped(int64_t second, int step)
{
    return {second - ((second % step) + step) % step, 0};
}

class DriverVolumeTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const char* folder = std::getenv("KAIRON_DRIVER_FOLDER");
        const char* kind = std::getenv("KAIRON_DRIVER_KIND");
        const char* remount = std::getenv("KAIRON_DRIVER_REMOUNT");
        const char* restore = std::getenv("KAIRON_RESTORE");
        if (folder == nullptr || kind == nullptr || remount == nullptr || restore == nullptr)
            GTEST_SKIP() << "needs a mounted volume: run by tests/drivers/driver-volume.sh";
        for (const Volume& volume : kVolumes)
            if (std::string(kind) == volume.kind)
                m_volume = &volume;
        ASSERT_NE(m_volume, nullptr) << kind;
        m_folder = folder;
        m_remount = remount;
        m_restore = restore;
        std::string state = (std::filesystem::temp_directory_path() / "kairon-drivers-XXXXXX").string();
        ASSERT_NE(mkdtemp(state.data()), nullptr);
        m_state = state;
        setenv("XDG_STATE_HOME", state.c_str(), 1);
    }

    void TearDown() override
    {
        std::error_code ignored;
        if (!m_state.empty())
            std::filesystem::remove_all(m_state, ignored);
    }

    void Remount() { ASSERT_EQ(std::system(m_remount.c_str()), 0) << m_remount; }

    std::string Path(const std::string& name) const { return m_folder + "/" + name; }

    // Start on the files with one New date; each row's Old date afterwards in *shown.
    void Start(const Texts& names, const std::string& newDate, TimeKinds kinds, Texts* shown)
    {
        std::vector<PreviewRow> made;
        for (const auto& name : names)
            made.push_back({Path(name), "old", newDate});
        PreviewRows rows;
        rows.assign(std::move(made));
        ApplyDates(
            rows, [kinds] { return kinds; }, support::SlashFormat(), 2024,
            {StateFolder(), CurrentTime(), CurrentDirectory()}, [this](const std::string& text) { reports.push_back(text); },
            nullptr);
        for (int i = 0; i < rows.count(); ++i)
            shown->push_back(rows[i].oldDate);
    }

    // What the volume keeps on its disk of a Start's whole second in each chosen kind, the
    // others as they were.
    ExactTimes Kept(const ExactTimes& before, int64_t second, TimeKinds kinds) const
    {
        ExactTimes kept = before;
        if (kinds.creation)
            kept.creation = ExactTime{second, 0};
        if (kinds.lastWrite)
            kept.lastWrite = Stepped(second, m_volume->writeStep);
        if (kinds.lastAccess)
            kept.lastAccess = Stepped(second, m_volume->accessStep);
        if (m_volume->accessIsWrite)
            kept.lastAccess = kept.lastWrite;
        return kept;
    }

    std::string ShownDate(const ExactTime& lastWrite) const
    {
        return FormatPreviewDate(EncodeDateTime(LocalFileDate(lastWrite).local),
                                 support::SlashFormat());
    }

    // kairon-restore last, as a user runs it: what it printed.
    std::string RestoreLast()
    {
        return Output("XDG_STATE_HOME=" + Quoted(m_state) + " " + Quoted(m_restore) + " last 2>&1");
    }

    const Volume* m_volume = nullptr;
    Texts reports;

  private:
    std::string m_folder, m_remount, m_restore, m_state;
};

TEST_F(DriverVolumeTest, StartReachesTheDiskAndTheTakeBackGivesEveryKindBack)
{
    const Volume& volume = *m_volume;
    SCOPED_TRACE(volume.kind);
    const Texts writeAlone = {"IMG 0001.JPG", "IMG 0002.JPG"};
    const Texts allKinds = {"clip one.MP4", "clip two.MP4"};
    const Texts unheld = {"far future.txt"};
    Texts names = writeAlone;
    names.insert(names.end(), allKinds.begin(), allKinds.end());
    names.insert(names.end(), unheld.begin(), unheld.end());
    int64_t second = support::LocalSecond(2009, 6, 7, 8, 9, 10);
    for (const auto& name : names) {
        std::ofstream(Path(name), std::ios::binary) << "bytes of " << name;
        const struct timespec times[2] = {{second + 86400 * 30, 0}, {second, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, Path(name).c_str(), times, 0), 0) << name;
        second += 3600 * 25 + 2;
    }
    Remount();
    std::map<std::string, ExactTimes> before;
    for (const auto& name : names)
        before[name] = OnDisk(Path(name), volume.creation);

    // Last write alone (the default), then every kind the volume keeps, each at an odd second.
    const TimeKinds write{false, false, true}, all{volume.creation, true, true};
    Texts shownWrite, shownAll, shownUnheld;
    Start(writeAlone, "2015/08/09 10:11:13", write, &shownWrite);
    Start(allKinds, "2016/05/04 18:53:17", all, &shownAll);
    EXPECT_EQ(reports, Texts{});
    if (volume.unheld[0] != '\0') {
        Start(unheld, volume.unheld, write, &shownUnheld);
        EXPECT_EQ(reports, Texts{"Error setting time of " + Path(unheld[0])});
    }

    Remount();
    const int64_t writeSecond = support::LocalSecond(2015, 8, 9, 10, 11, 13);
    const int64_t allSecond = support::LocalSecond(2016, 5, 4, 18, 53, 17);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        SCOPED_TRACE(name);
        const ExactTimes disk = OnDisk(Path(name), volume.creation);
        const bool isAll = i >= writeAlone.size() && i < writeAlone.size() + allKinds.size();
        if (i >= writeAlone.size() + allKinds.size()) {
            EXPECT_EQ(disk, before[name]);
            if (!shownUnheld.empty()) {
                EXPECT_EQ(shownUnheld[0], ShownDate(*before[name].lastWrite));
            }
            continue;
        }
        EXPECT_EQ(disk, isAll ? Kept(before[name], allSecond, all)
                              : Kept(before[name], writeSecond, write));
        const Texts& shown = isAll ? shownAll : shownWrite;
        EXPECT_EQ(shown[isAll ? i - writeAlone.size() : i], ShownDate(*disk.lastWrite));
    }

    // kairon-restore takes back the newest Start not taken back yet, one after the other.
    for (int start = 0; start < 2; ++start) {
        const std::string printed = RestoreLast();
        EXPECT_NE(printed.find("2 restored"), std::string::npos) << printed;
        Remount();
    }
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(OnDisk(Path(name), volume.creation), before[name]);
    }
}

} // namespace
} // namespace kairon::filetimes
