/*
 * Checks reading, planning and writing of file times, and the layer's smaller helpers for content,
 * lists, new files and paths, on real files. Most tests follow one path: a file is given known
 * times with SetHeld, a call of the layer acts on it, and HeldBy tells what the file then holds.
 * Local times are expected by the rules of Europe/Berlin, which SetUp checks before a test goes
 * on. Many tests use one file for several cases, so the old times are set again wherever the
 * outcome depends on them.
 */
#include "filetimes/FileTimes.h"
#include "filetimes/SystemCalls.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "filetimes/OpenFolders.h"
#include "support/Dates.h"
#include "support/SystemFiles.h"
#include "support/TempFolder.h"

// The contract of the file layer's times, the same on both builds (POSIX natively, Windows
// under wine): real files in a fresh folder, times set and read back through the system's
// own calls, in the zone Europe/Berlin (UTC+1, +2 in summer) that the test run gives.
namespace kairon {

// Lets GoogleTest show the date in a failure; lookup by argument type requires it in the namespace
// of DateFields.
void PrintTo(const DateFields& f, std::ostream* os)
{
    *os << f.year << '-' << f.month << '-' << f.day << ' ' << f.hour << ':' << f.minute << ':'
        << f.second << '.' << f.millisecond;
}

namespace filetimes {

// The nanoseconds are printed without leading zeros, so 5.7 in a failure means 5 seconds and 7
// nanoseconds, not 5.7 seconds.
void PrintTo(const ExactTime& t, std::ostream* os)
{
    *os << t.seconds << "." << t.nanoseconds;
}

namespace {

using namespace std::string_literals;
using namespace support;

// Times set on every fixture file first, so that any change shows; both builds keep them
// exactly (whole hundreds of nanoseconds).
const ExactTime kOldAccess = At(UtcSecond(2015, 5, 6, 7, 8, 9), 111222300);
// 08:09:10 UTC in June is 10:09:10 in Berlin. The two old times differ in day and fraction, so a
// mix-up of last access and last write shows.
const ExactTime kOldWrite = At(UtcSecond(2016, 6, 7, 8, 9, 10), 444555600);

// Fixture that refuses to run in another zone and makes files with known times in its temporary
// folder. A folder made with MakeFolder keeps the times of its creation, unlike a file from
// MakeDatedFile.
class FileTimesTest : public TempFolderTest {
  protected:
    FileTimesTest() : TempFolderTest("kairon-filetimes", MakeCurrent::No) {}

    void SetUp() override
    {
        TempFolderTest::SetUp();
        // Two dates are needed: a fixed offset of one hour passes this January check but fails the
        // July one below.
        ASSERT_EQ(LocalSecondOf(2019, 1, 15, 12, 0, 0), UtcSecond(2019, 1, 15, 11, 0, 0))
            << "the tests need the zone Europe/Berlin (TZ)";
        ASSERT_EQ(LocalSecondOf(2019, 7, 15, 12, 0, 0), UtcSecond(2019, 7, 15, 10, 0, 0))
            << "the tests need the zone Europe/Berlin (TZ)";
    }

    // A file with the content whose times are kOldAccess and kOldWrite.
    std::string MakeDatedFile(const std::string& name, const std::string& content = "some text")
    {
        // The times are set after the content, because writing the content moves the last-write
        // time.
        const std::string path = Path(name);
        MakeFile(path, content);
        SetHeld(path, kOldAccess, kOldWrite);
        return path;
    }

    std::string MakeFolder(const std::string& name)
    {
        const std::string path = Path(name);
        // create_directory returns false for a folder that already exists, so a name used twice
        // within a test is reported.
        EXPECT_TRUE(std::filesystem::create_directory(path)) << path;
        return path;
    }
};

// Binary mode keeps line ends and zero bytes as they are; text mode on Windows would turn CR LF
// into LF. A file that cannot be opened gives an empty text.
std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool IsReadOnly(const std::string& path)
{
    using std::filesystem::perms;
    // Looks at the owner's write bit alone, so a file that just the group or others may write
    // counts as read-only.
    return (std::filesystem::status(path).permissions() & perms::owner_write) == perms::none;
}

TEST_F(FileTimesTest, ReadsTheLastWriteTimeByTheOffsetOfItsOwnDate)
{
    // Fractions are cut to milliseconds, not rounded: 999999900 ns reads as 999. On 27 October
    // 2019 both 00:30 and 01:30 UTC show as 02:30, first at two hours ahead and then at one.
    const struct {
        const char* name;
        ExactTime written;
        DateFields local;
    } kCases[] = {
        {"winter, one hour ahead", At(UtcSecond(2021, 1, 15, 10, 20, 30), 123456700),
         Fields(2021, 1, 15, 11, 20, 30, 123)},
        {"summer, two hours ahead", At(UtcSecond(2021, 7, 15, 10, 20, 30), 999999900),
         Fields(2021, 7, 15, 12, 20, 30, 999)},
        {"the epoch", At(0, 500000000), Fields(1970, 1, 1, 1, 0, 0, 500)},
        {"before the epoch", At(UtcSecond(1969, 12, 31, 23, 0, 0), 7000000),
         Fields(1970, 1, 1, 0, 0, 0, 7)},
        {"a summer far ahead", At(UtcSecond(2200, 6, 1, 0, 0, 0)), Fields(2200, 6, 1, 2, 0, 0)},
        {"the day the clocks went forward", At(UtcSecond(2019, 3, 31, 1, 30, 0)),
         Fields(2019, 3, 31, 3, 30, 0)},
        {"an hour before the clocks went back", At(UtcSecond(2019, 10, 27, 0, 30, 0)),
         Fields(2019, 10, 27, 2, 30, 0)},
        {"after the clocks went back", At(UtcSecond(2019, 10, 27, 1, 30, 0)),
         Fields(2019, 10, 27, 2, 30, 0)},
    };
    const std::string path = MakeDatedFile("dated.txt");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SetHeld(path, kOldAccess, c.written);
        // Both ways of opening must give the same date.
        for (const OpenFor openFor : {OpenFor::Read, OpenFor::Write}) {
            const FileDate date = ReadFileDate(path, openFor);
            EXPECT_EQ(date.failure, ReadFailure::None);
            EXPECT_EQ(date.local, c.local);
        }
        // ReadBaseDate gives whole seconds, so 11:20:30.123 is expected as 11:20:30.
        DateFields whole = c.local;
        whole.millisecond = 0;
        EXPECT_EQ(ReadBaseDate(path), whole);
    }
}

TEST_F(FileTimesTest, WhatCannotBeOpenedFailsToOpen)
{
    const std::string writable = MakeDatedFile("writable.txt");
    const std::string readOnly = MakeDatedFile("read-only.txt");
    // Made read-only after its times are set, since the fixture still has to change the file
    // before that.
    MakeReadOnly(readOnly);
    const std::string folder = MakeFolder("folder");
    // The same read-only file opens for reading and fails for writing, so the failure belongs to
    // the access asked for and not to the file alone.
    const struct {
        const char* name;
        std::string path;
        OpenFor openFor;
        ReadFailure failure;
    } kCases[] = {
        {"missing file", Path("missing.txt"), OpenFor::Read, ReadFailure::Open},
        {"folder", folder, OpenFor::Read, ReadFailure::Open},
        {"folder for writing", folder, OpenFor::Write, ReadFailure::Open},
        {"empty name", "", OpenFor::Read, ReadFailure::Open},
        {"read-only file for reading", readOnly, OpenFor::Read, ReadFailure::None},
        {"read-only file for writing", readOnly, OpenFor::Write, ReadFailure::Open},
        {"writable file for writing", writable, OpenFor::Write, ReadFailure::None},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadFileDate(c.path, c.openFor).failure, c.failure);
    }
    // The other entry points must refuse the same three names, each in its own way: an empty
    // optional, kNoContent, false or WriteFailure::Open.
    for (const std::string& path : {folder, Path("missing.txt"), ""s}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(WriteFileTimes(path, Fields(2015, 1, 2, 3, 4, 5), {}), WriteFailure::Open);
        EXPECT_EQ(ReadBaseDate(path), std::nullopt);
        EXPECT_EQ(ReadOtherTime(path, TimeKind::Creation), std::nullopt);
        EXPECT_EQ(ReadOtherTime(path, TimeKind::LastAccess), std::nullopt);
        uint64_t size = 0;
        // Compared with kNoContent and not with zero or null, since the handle type differs
        // between the systems.
        EXPECT_EQ(OpenContent(path, &size), kNoContent);
        EXPECT_FALSE(FileExists(path));
        EXPECT_EQ(ReadExactTimes(path, {true, true, true}), std::nullopt);
        EXPECT_EQ(PlanFileWrite(path, Fields(2015, 1, 2, 3, 4, 5), {}), std::nullopt);
        EXPECT_EQ(WriteExactTimes(path, {std::nullopt, kOldAccess, kOldWrite}), WriteFailure::Open);
    }
    EXPECT_TRUE(FileExists(writable));
    EXPECT_TRUE(FileExists(readOnly));
}

TEST_F(FileTimesTest, TheOtherTimesAreReadToTheSecondOutsideTheMsDosRange)
{
    // MS-DOS times run from 1980 to 2107 in steps of two seconds. The odd seconds and the years
    // 1975 and 2150 would be lost by a conversion through them; the fraction is dropped, so
    // 31.9999999 reads as 31.
    const struct {
        const char* name;
        ExactTime access;
        DateFields local;
    } kCases[] = {
        {"an odd second in summer", At(UtcSecond(2021, 7, 15, 10, 20, 31), 999999900),
         Fields(2021, 7, 15, 12, 20, 31)},
        {"before 1980", At(UtcSecond(1975, 3, 1, 12, 0, 1)), Fields(1975, 3, 1, 13, 0, 1)},
        {"after 2107", At(UtcSecond(2150, 1, 1, 0, 0, 3)), Fields(2150, 1, 1, 1, 0, 3)},
    };
    const std::string path = MakeDatedFile("accessed.txt");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SetHeld(path, c.access, kOldWrite);
        EXPECT_EQ(ReadOtherTime(path, TimeKind::LastAccess), c.local);
        // Looking at the times must not change them. The last access is compared through Kept, the
        // last write directly.
        EXPECT_EQ(HeldBy(path), (Held{Kept(c.access), kOldWrite}));
    }
    // A creation time written reads back; a new file's, where the file system keeps one, is
    // the time it was made.
    const auto before = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    const std::string fresh = Path("fresh.txt");
    MakeFile(fresh, "new");
    // Where the file system reports no creation time the result is empty and there is nothing to
    // compare.
    if (const auto made = ReadOtherTime(fresh, TimeKind::Creation)) {
        const time_t at = LocalSecondOf(made->year, made->month, made->day, made->hour,
                                        made->minute, made->second);
        // A minute of tolerance on both sides allows for whole seconds and for a file system clock
        // that runs slightly apart from the system clock.
        EXPECT_GE(at, before - 60);
        EXPECT_LE(at, before + 60);
    }
    if (CreationTimeWritable(path)) {
        // Summer time began on 30 March 2003, so 06:07:09 UTC reads as 08:07:09, and the half
        // second is dropped.
        const ExactTime creation = At(UtcSecond(2003, 4, 5, 6, 7, 9), 500000000);
        ASSERT_EQ(WriteExactTimes(path, {creation, std::nullopt, std::nullopt}), WriteFailure::None);
        EXPECT_EQ(ReadOtherTime(path, TimeKind::Creation), Fields(2003, 4, 5, 8, 7, 9));
    }
}

TEST_F(FileTimesTest, TheContentIsReadAtAnOffsetWithinTheFile)
{
    const std::string path = MakeDatedFile("content.bin", "0123456789");
    uint64_t size = 0;
    const ContentHandle file = OpenContent(path, &size);
    // An assertion and not an expectation, as the reads below need a valid handle.
    ASSERT_NE(file, kNoContent);
    EXPECT_EQ(size, 10u);
    // A read that reaches past the end gives what is there: 5 bytes asked at offset 8 of 10 give
    // "89". At or beyond the end it gives nothing, even at 2^40, which does not fit in 32 bits.
    const struct {
        const char* name;
        uint64_t offset;
        size_t asked;
        std::string read;
    } kCases[] = {
        {"inside", 3, 4, "3456"},
        {"across the end", 8, 5, "89"},
        {"at the end", 10, 4, ""},
        {"far past the end", uint64_t{1} << 40, 4, ""},
        {"the whole file", 0, 10, "0123456789"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string buffer(c.asked, '\0');
        // Cut to the number of bytes reported, so the comparison covers the count as well as the
        // content.
        buffer.resize(ReadContentAt(file, c.offset, buffer.data(), c.asked));
        EXPECT_EQ(buffer, c.read);
    }
    CloseContent(file);
    // Reading the content changes none of the file's times.
    EXPECT_EQ(HeldBy(path).write, kOldWrite);
    EXPECT_EQ(OpenContent(MakeFolder("a folder"), &size), kNoContent);
}

TEST_F(FileTimesTest, WritesTheChosenTimesAndLeavesTheOthersExactly)
{
    // Equal to 08:09:10 in Berlin, the local time written below; summer time has not begun on 10
    // March.
    const ExactTime written = At(UtcSecond(2021, 3, 10, 7, 9, 10));
    const struct {
        const char* name;
        TimeKinds kinds;
        ExactTime access, write;
    } kCases[] = {
        {"the default: last write only", TimeKinds{}, kOldAccess, written},
        {"last access only", TimeKinds{false, true, false}, written, kOldWrite},
        {"last access and last write", TimeKinds{false, true, true}, written, written},
        {"none", TimeKinds{false, false, false}, kOldAccess, kOldWrite},
    };
    // The s suffix keeps the length of the literal, so the text goes on past the zero byte.
    const std::string content = "line one\r\nline\0two"s;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = MakeDatedFile("file.txt", content);
        // With no kind chosen the call still succeeds and just leaves both times alone.
        EXPECT_EQ(WriteFileTimes(path, Fields(2021, 3, 10, 8, 9, 10), c.kinds), WriteFailure::None);
        EXPECT_EQ(HeldBy(path), (Held{c.access, c.write}));
        EXPECT_EQ(Bytes(path), content);
    }
}

TEST_F(FileTimesTest, AFailedWriteLeavesEveryTimeAsItWas)
{
    // With both kinds chosen, a write that set one time before it failed would be noticed.
    const TimeKinds both{false, true, true};
    // A file time counts from 1601-01-01 00:00 UTC. Berlin is ahead of UTC, so 00:30 local on that
    // day is still in 1600 and must be refused like the earlier years. Building the table also
    // creates the files.
    const struct {
        const char* name;
        std::string path;
        DateFields local;
        WriteFailure failure;
    } kCases[] = {
        {"read-only file", MakeDatedFile("read-only.txt"), Fields(2020, 1, 1, 0, 0, 0),
         WriteFailure::Open},
        {"missing file", Path("missing.txt"), Fields(2020, 1, 1, 0, 0, 0), WriteFailure::Open},
        {"folder", MakeFolder("folder"), Fields(2020, 1, 1, 0, 0, 0), WriteFailure::Open},
        {"year 1, before any file time", MakeDatedFile("year1.txt"), Fields(1, 1, 1, 12, 0, 0),
         WriteFailure::SetTime},
        {"year 1600, before any file time", MakeDatedFile("year1600.txt"),
         Fields(1600, 12, 31, 12, 0, 0), WriteFailure::SetTime},
        {"the first day of 1601, before any file time in Berlin", MakeDatedFile("year1601.txt"),
         Fields(1601, 1, 1, 0, 30, 0), WriteFailure::SetTime},
    };
    // Done after the table, because MakeDatedFile must still be able to write the file and set its
    // times.
    MakeReadOnly(Path("read-only.txt"));
    // MakeFolder sets no times, so the folder gets the old ones here for the common check in the
    // loop.
    SetHeld(Path("folder"), kOldAccess, kOldWrite);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WriteFileTimes(c.path, c.local, both), c.failure);
        // The missing file has no times to compare.
        if (std::filesystem::exists(c.path)) {
            EXPECT_EQ(HeldBy(c.path), (Held{kOldAccess, kOldWrite}));
        }
    }
    // The write must not have lifted the read-only state to get its way, and the file must still
    // open for reading.
    EXPECT_TRUE(IsReadOnly(Path("read-only.txt")));
    EXPECT_EQ(ReadFileDate(Path("read-only.txt")).failure, ReadFailure::None);
}

TEST_F(FileTimesTest, ALocalTimeWrittenReadsBackTheSameAcrossDaylightSavingChanges)
{
    // In the hour that occurs twice the summer reading is expected: 02:30 on 31 October 2021
    // becomes 00:30 UTC, not 01:30. The other rows have one UTC time, such as 01:59:59 and
    // 03:00:00 on 28 March, which are neighbouring seconds.
    const struct {
        const char* name;
        DateFields local;
        int64_t utc;
    } kCases[] = {
        {"winter", Fields(2021, 1, 15, 11, 20, 30), UtcSecond(2021, 1, 15, 10, 20, 30)},
        {"summer", Fields(2021, 7, 15, 12, 20, 30), UtcSecond(2021, 7, 15, 10, 20, 30)},
        {"last second before spring forward", Fields(2021, 3, 28, 1, 59, 59),
         UtcSecond(2021, 3, 28, 0, 59, 59)},
        {"first second after spring forward", Fields(2021, 3, 28, 3, 0, 0),
         UtcSecond(2021, 3, 28, 1, 0, 0)},
        {"an hour that occurs twice in autumn", Fields(2021, 10, 31, 2, 30, 0),
         UtcSecond(2021, 10, 31, 0, 30, 0)},
        {"first second after falling back", Fields(2021, 10, 31, 3, 0, 0),
         UtcSecond(2021, 10, 31, 2, 0, 0)},
        {"one second before the epoch", Fields(1970, 1, 1, 0, 59, 59),
         UtcSecond(1969, 12, 31, 23, 59, 59)},
        {"a leap day far ahead", Fields(2400, 2, 29, 23, 59, 59),
         UtcSecond(2400, 2, 29, 22, 59, 59)},
    };
    // One file serves the whole table, so each case after the first starts from the time the case
    // before it wrote.
    const std::string path = MakeDatedFile("file.txt");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(WriteFileTimes(path, c.local, {}), WriteFailure::None);
        // At fills in a zero fraction, so the old fraction of the file must be gone as well.
        EXPECT_EQ(HeldBy(path).write, At(c.utc));
        const FileDate back = ReadFileDate(path, OpenFor::Write);
        EXPECT_EQ(back.failure, ReadFailure::None);
        EXPECT_EQ(back.local, c.local);
    }
}

// A time the clocks show twice or skip converts the same way every time, whatever was
// converted before it: the cases run forwards and then backwards over one file.
TEST_F(FileTimesTest, ATimeTheClocksRepeatOrSkipConvertsTheSameWayEveryTime)
{
    const int64_t summer = UtcSecond(2013, 10, 27, 0, 30, 0); // 02:30 CEST
    const int64_t winter = UtcSecond(2013, 10, 27, 1, 30, 0); // 02:30 CET
    // The file's own time decides a repeated hour only if it already shows the very second asked
    // for, fractions aside. At winter + 5 it shows 02:30:05, so 02:30:00 falls back to summer. A
    // skipped time is taken at the offset before the change: 02:30 on 31 March is 01:30 UTC, shown
    // as 03:30.
    const struct {
        const char* name;
        ExactTime own; // the file's last-write time before the write
        DateFields local;
        int64_t utc;
        DateFields readBack;
    } kCases[] = {
        {"repeated hour, file in its summer occurrence", At(summer), Fields(2013, 10, 27, 2, 30, 0),
         summer, Fields(2013, 10, 27, 2, 30, 0)},
        {"repeated hour, file in its winter occurrence", At(winter), Fields(2013, 10, 27, 2, 30, 0),
         winter, Fields(2013, 10, 27, 2, 30, 0)},
        {"repeated hour, file in its winter second with a fraction", At(winter, 999999900),
         Fields(2013, 10, 27, 2, 30, 0), winter, Fields(2013, 10, 27, 2, 30, 0)},
        {"repeated hour, file at another second of winter", At(winter + 5),
         Fields(2013, 10, 27, 2, 30, 0), summer, Fields(2013, 10, 27, 2, 30, 0)},
        {"repeated hour, file on another day", At(UtcSecond(2013, 7, 1, 10, 0, 0)),
         Fields(2013, 10, 27, 2, 30, 0), summer, Fields(2013, 10, 27, 2, 30, 0)},
        {"skipped hour is shown an hour later", At(winter), Fields(2013, 3, 31, 2, 30, 0),
         UtcSecond(2013, 3, 31, 1, 30, 0), Fields(2013, 3, 31, 3, 30, 0)},
        {"just before the clocks go back", At(winter), Fields(2013, 10, 27, 1, 59, 59),
         UtcSecond(2013, 10, 26, 23, 59, 59), Fields(2013, 10, 27, 1, 59, 59)},
        {"just after the clocks go back", At(summer), Fields(2013, 10, 27, 3, 0, 0),
         UtcSecond(2013, 10, 27, 2, 0, 0), Fields(2013, 10, 27, 3, 0, 0)},
    };
    const std::string path = MakeDatedFile("file.txt");
    // An assertion that fails in here leaves the lambda and not the test, so the remaining cases
    // still run.
    const auto check = [&](const auto& c) {
        SCOPED_TRACE(c.name);
        // The time before the write is an input of the case, so it must be set afresh each time.
        SetHeld(path, kOldAccess, c.own);
        ASSERT_EQ(WriteFileTimes(path, c.local, {}), WriteFailure::None);
        EXPECT_EQ(HeldBy(path).write, At(c.utc));
        EXPECT_EQ(ReadFileDate(path, OpenFor::Write).local, c.readBack);
        // The plan of a Start picks the same occurrence.
        SetHeld(path, kOldAccess, c.own);
        // The write above has changed the file's own time, which the plan looks at, hence the
        // reset just before.
        const auto plan = PlanFileWrite(path, c.local, {});
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->written, At(c.utc));
    };
    for (const auto& c : kCases)
        check(c);
    // In reverse, most cases follow a different neighbour than before, so a result that leaned on
    // the previous conversion would differ between the two passes.
    for (auto c = std::rbegin(kCases); c != std::rend(kCases); ++c)
        check(*c);
}

TEST_F(FileTimesTest, APlannedWriteRecordsTheTimesBeforeAndWritesWhatItPlanned)
{
    // before lists just the chosen kinds, in the order creation, last access, last write, and is
    // what a later restore needs. 10:11:12 in Berlin in August is 08:11:12 UTC.
    const struct {
        const char* name;
        TimeKinds kinds;
        ExactTimes before;
        Held after;
    } kCases[] = {
        {"last write", {false, false, true}, {std::nullopt, std::nullopt, kOldWrite},
         {kOldAccess, At(UtcSecond(2015, 8, 9, 8, 11, 12))}},
        {"last access", {false, true, false}, {std::nullopt, kOldAccess, std::nullopt},
         {At(UtcSecond(2015, 8, 9, 8, 11, 12)), kOldWrite}},
        {"none", {false, false, false}, {}, {kOldAccess, kOldWrite}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so a time written by the case before does not carry over.
        const std::string path = MakeDatedFile("planned.txt");
        const auto plan = PlanFileWrite(path, Fields(2015, 8, 9, 10, 11, 12), c.kinds);
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->before, c.before);
        EXPECT_EQ(plan->before, ReadExactTimes(path, c.kinds));
        // These two fields are filled whatever kinds were chosen, unlike before.
        EXPECT_EQ(plan->lastAccess, kOldAccess);
        EXPECT_EQ(plan->lastWrite, kOldWrite);
        // The planned time is worked out even if no kind is chosen.
        EXPECT_EQ(plan->written, At(UtcSecond(2015, 8, 9, 8, 11, 12)));
        EXPECT_EQ(HeldBy(path), (Held{kOldAccess, kOldWrite})) << "planning changed the file";
        StoredTimes stored;
        ASSERT_EQ(WritePlannedTimes(path, *plan, c.kinds, &stored), WriteFailure::None);
        EXPECT_EQ(HeldBy(path), c.after);
        // With last access alone, or with none, this is the old last write: the field tells what
        // the file holds, not just what was written.
        EXPECT_EQ(stored.lastWrite, c.after.write);
        EXPECT_EQ(stored.chosen.lastAccess,
                  c.kinds.lastAccess ? std::optional(c.after.access) : std::nullopt);
        // The date built from the stored times must equal the one read from the file.
        EXPECT_EQ(RefreshedFileDate(path, stored).local,
                  ReadFileDate(path, OpenFor::Write).local);
    }
    // Two names of one file are one identity; two files are two.
    const std::string first = MakeDatedFile("first.txt"), second = MakeDatedFile("second.txt");
    // Planning leaves the file as it is, so this can be asked repeatedly. The plan is used without
    // a check, so the path must name a file that opens.
    const auto identity = [](const std::string& path) {
        return PlanFileWrite(path, Fields(2015, 8, 9, 10, 11, 12), {})->identity;
    };
    EXPECT_EQ(identity(first), identity(Path("./first.txt")));
    EXPECT_NE(identity(first), identity(second));
    // Asked in a batch, each folder's volume once, a file has the identity it has alone; a
    // hard link in another folder is the same file.
    const std::string link = MakeFolder("other") + PathSeparator() + "link.txt";
    std::filesystem::create_hard_link(first, link);
    // Four names for two files: the hard link and the "./" spelling both lead to first.txt.
    const std::vector<std::string> names = {first, link, second, Path("./first.txt")};
    // The folders are given a count and a function that returns a reference into names, so names
    // must stay unchanged while the batch is in use.
    const OpenFolders batch(names.size(),
                            [&names](size_t i) -> const std::string& { return names[i]; });
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(PlanFileWrite(batch.file(i), Fields(2015, 8, 9, 10, 11, 12), {})->identity,
                  identity(names[i]))
            << names[i];
    EXPECT_EQ(identity(link), identity(first));
}

TEST_F(FileTimesTest, ExactTimesAreWrittenAndReadBackExactly)
{
    const std::string path = MakeDatedFile("exact.txt", "exact");
    const ExactTime access = At(UtcSecond(1999, 12, 31, 23, 59, 59), 999999900);
    // Half of 978307200, negated, is -489153600, in the middle of 1954. The fraction counts
    // forward from that second even though the second is negative.
    const ExactTime write = At(-UtcSecond(2001, 1, 1, 0, 0, 0) / 2, 100);
    // The times are written one at a time: an empty optional means leave as it is, which the two
    // checks of HeldBy confirm.
    ASSERT_EQ(WriteExactTimes(path, {std::nullopt, access, std::nullopt}), WriteFailure::None);
    EXPECT_EQ(HeldBy(path), (Held{access, kOldWrite}));
    ASSERT_EQ(WriteExactTimes(path, {std::nullopt, std::nullopt, write}), WriteFailure::None);
    EXPECT_EQ(HeldBy(path), (Held{access, write}));
    EXPECT_EQ(ReadExactTimes(path, {false, true, true}),
              (ExactTimes{std::nullopt, access, write}));
    // Asking for nothing succeeds with an empty set of times, which is not the same as the nullopt
    // of a file that cannot be opened.
    EXPECT_EQ(ReadExactTimes(path, {false, false, false}), ExactTimes{});
    EXPECT_EQ(Bytes(path), "exact");
}

TEST_F(FileTimesTest, ReadListFileReadsToTheEndOfTheTextOrNamesTheFullPath)
{
    // Texts longer than one piece of reading, ended by a NUL in the list's encoding.
    const std::string longText(200000, 'x');
    // The zero bytes here are the upper halves of "a" and "b". The long text has an even length,
    // so the zero unit added in the table starts on a unit boundary.
    const std::string utf16Text = "\xFF\xFE"s + "a\0b\0"s + longText;
    // The text comes back as raw bytes with its byte order mark. That mark decides what ends it:
    // two zero bytes on a unit boundary after FF FE, a single zero byte otherwise.
    const struct {
        const char* name;
        std::string content;
        std::string text;
    } kReads[] = {
        {"no NUL: every byte", "\xEF\xBB\xBFone\r\n"s + longText,
         "\xEF\xBB\xBFone\r\n"s + longText},
        {"UTF-8 ends at a zero byte", "\xEF\xBB\xBFone\r\n"s + longText + "\0three"s,
         "\xEF\xBB\xBFone\r\n"s + longText},
        {"UTF-16 ends at a zero unit, not at a zero byte", utf16Text + "\0\0rest"s, utf16Text},
        {"a NUL in the first piece", "one\0"s + longText, "one"},
    };
    // The relative names below are resolved from here.
    std::filesystem::current_path(folder());
    std::string error;
    for (const auto& c : kReads) {
        SCOPED_TRACE(c.name);
        MakeFile(Path("list.txt"), c.content);
        EXPECT_EQ(ReadListFile("list.txt", &error), c.text);
    }
    // Both spellings must lead to the same message with the full path.
    for (const std::string& name : {"missing.txt"s, Path("missing.txt")}) {
        SCOPED_TRACE(name);
        error.clear();
        EXPECT_EQ(ReadListFile(name, &error), std::nullopt);
        const std::string start = "Cannot open file \"" + Path("missing.txt") + "\". ";
        EXPECT_EQ(error.rfind(start, 0), 0u) << error;
        // The system's own wording differs between the builds, so the test asks just that some
        // text follows the path.
        EXPECT_GT(error.size(), start.size()) << "no text of the system";
    }
}

TEST_F(FileTimesTest, ANewFileIsWrittenOnceAndNeverReplaced)
{
    std::string error;
    ASSERT_TRUE(WriteNewFileDurably(Path("new.txt"), "first\n", &error)) << error;
    EXPECT_EQ(Bytes(Path("new.txt")), "first\n");
    // The name is taken now, so the second call must fail and report it like a file that cannot be
    // opened.
    EXPECT_FALSE(WriteNewFileDurably(Path("new.txt"), "second\n", &error));
    EXPECT_EQ(error.rfind("Cannot open file \"" + Path("new.txt") + "\". ", 0), 0u) << error;
    // The refused write must not have emptied or replaced the first content.
    EXPECT_EQ(Bytes(Path("new.txt")), "first\n");
}

TEST_F(FileTimesTest, CurrentDirectoryIsTheFullPathOfTheCurrentFolder)
{
    std::filesystem::current_path(folder());
    // The comparison is by text, so folder() has to be spelled as the system reports the current
    // directory.
    EXPECT_EQ(CurrentDirectory(), folder().string());
    const std::string program = ProgramPath();
    EXPECT_TRUE(std::filesystem::path(program).is_absolute()) << program;
    EXPECT_TRUE(FileExists(program));
}

TEST_F(FileTimesTest, ClockSeedChangesBetweenReadings)
{
    // The sleep lasts at least a millisecond, so a seed taken from a clock in whole seconds would
    // mostly repeat and fail here.
    const uint32_t first = ClockSeed();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_NE(ClockSeed(), first);
}

} // namespace
} // namespace filetimes
} // namespace kairon
