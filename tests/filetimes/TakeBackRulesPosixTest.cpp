#include "filetimes/TakeBack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filetimes/FileDates.h"
#include "support/FileFixture.h"
#include "support/TakeBackFolder.h"

namespace kairon::filetimes {
namespace {

using namespace std::string_literals;
using namespace support;
using Texts = std::vector<std::string>;

class TakeBackRulesTest : public TakeBackFolderTest {};

TEST_F(TakeBackRulesTest, AFileReadSinceStartGetsBackBothTimes)
{
    // Linux's relatime moves the last access of a file read since Start, whose last access
    // lies in the past: a read is no change worth keeping against Ctrl+Z.
    const Texts names = {"read", "set back", "untouched"};
    MakeFiles(names);
    const auto before = HeldByAll(names);
    const std::string journal = Start(names, "2015/08/09 10:11:12", {false, true, true});
    ASSERT_EQ(reports, Texts{});
    const auto written = HeldBy("read");
    EXPECT_EQ(Bytes("read"), "bytes of read");
    if (HeldBy("read") == written) {
        // A file system mounted noatime keeps the last access; set it as the read would.
        const struct timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
        ASSERT_EQ(utimensat(AT_FDCWD, "read", now, 0), 0);
    }
    ASSERT_NE(HeldBy("read").access, written.access);
    ASSERT_EQ(HeldBy("read").write, written.write);
    // Someone else sets a last access of another file back to a day before Start.
    const struct timespec setBack = Time(LocalSecond(2001, 1, 1, 0, 0, 0), 7);
    SetTimes("set back", setBack, Time(0, UTIME_OMIT));

    const TakeBackCounts counts = TakeBack(journal);
    EXPECT_EQ(reports, Texts{"Changed since Start, left as it is (last access): set back"});
    EXPECT_EQ(counts.restored, 2);
    EXPECT_EQ(counts.changedSince, 1);
    EXPECT_EQ(HeldBy("read"), before.at("read"));
    EXPECT_EQ(HeldBy("untouched"), before.at("untouched"));
    EXPECT_EQ(HeldBy("set back"), (Held{At(setBack.tv_sec, 7), before.at("set back").write}));
    EXPECT_TRUE(IsTakenBack(journal));
}

TEST(TakeBackRules, EachKindIsJudgedOnItsOwn)
{
    // A Start at 2024-01-01 00:00 UTC wrote 2015-06-01 12:00:00 into both times of a file
    // that held 2010 ones; the file system stored the last write to the even second and the
    // last access to the day, as FAT does. The take-back runs ten days after the Start.
    constexpr int64_t kStart = 1704067200, kWritten = 1433160001, kDay = 86400;
    const ExactTime accessBefore{1262304000, 5}, writeBefore{1262304001, 6};
    JournalEntry entry{"f", {false, true, true}, {kWritten, 0}, {std::nullopt, accessBefore, writeBefore},
                       ExactTimes{std::nullopt, {{kWritten - 43201, 0}}, {{kWritten - 1, 0}}}};
    const TakeBackClock clock{{kStart, 0}, {kStart + 10 * kDay, 0}};
    const ExactTime storedAccess{kWritten - 43201, 0}, storedWrite{kWritten - 1, 0};
    const TimeKinds none{false, false, false}, access{false, true, false},
        write{false, false, true}, both{false, true, true};
    const struct {
        const char* name;
        ExactTime access, write;
        RestoreStep step;
        TimeKinds giveBack, changed;
    } kCases[] = {
        {"both as stored", storedAccess, storedWrite, RestoreStep::Restore, both, none},
        {"both as before", accessBefore, writeBefore, RestoreStep::AlreadyBack, none, none},
        {"one given back already", accessBefore, storedWrite, RestoreStep::Restore, write, none},
        {"read today", {kStart + 10 * kDay - 5, 1}, storedWrite, RestoreStep::Restore, both, none},
        {"read, only the day kept", {kStart + 9 * kDay, 0}, storedWrite, RestoreStep::Restore,
         both, none},
        {"read on the day of the Start", {kStart - 3600, 0}, storedWrite, RestoreStep::Restore,
         both, none},
        {"last access set to another date", {kWritten + 5, 0}, storedWrite,
         RestoreStep::ChangedSince, write, access},
        {"written since (last access read then)", {kStart + 5, 0}, {kStart + 6, 0},
         RestoreStep::ChangedSince, access, write},
        {"what Start asked for, not what was stored", {kWritten, 0}, {kWritten, 0},
         RestoreStep::ChangedSince, none, both},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const RestoreJudgement judged = JudgeRestore(entry, {std::nullopt, c.access, c.write}, clock);
        EXPECT_EQ(judged.step, c.step);
        EXPECT_EQ(judged.giveBack, c.giveBack);
        EXPECT_EQ(judged.changed, c.changed);
    }
    // exFAT keeps a last access to 2 s, but its driver showed Start the odd second it was
    // given until the card was unmounted: the even second below is what Start left.
    JournalEntry exfat = entry;
    exfat.stored = ExactTimes{std::nullopt, {{kWritten, 0}}, {{kWritten, 0}}};
    const RestoreJudgement remounted =
        JudgeRestore(exfat, {std::nullopt, ExactTime{kWritten - 1, 0}, ExactTime{kWritten, 0}}, clock);
    EXPECT_EQ(remounted.step, RestoreStep::Restore);
    EXPECT_EQ(remounted.giveBack, both);
    // Without a record of what was stored (a Start that never finished), what Start asked
    // for counts, within FAT's rounding.
    entry.stored.reset();
    EXPECT_EQ(JudgeRestore(entry, {std::nullopt, storedAccess, storedWrite}, clock).giveBack, both);
    EXPECT_EQ(JudgeRestore(entry, {std::nullopt, storedAccess, ExactTime{kWritten + 3, 0}}, clock).changed,
              write);
}

TEST_F(TakeBackRulesTest, OneFileUnderSeveralNamesIsOneFile)
{
    // A hard link and a second spelling of a name: one file for the journal and the take-back.
    MakeFiles({"photo.jpg", "other.jpg"});
    ASSERT_EQ(link("photo.jpg", "hard link.jpg"), 0);
    ASSERT_EQ(symlink("photo.jpg", "symbolic.jpg"), 0);
    const auto before = HeldByAll({"photo.jpg", "other.jpg"});
    const Texts rows = {"photo.jpg", "hard link.jpg", "other.jpg", "./photo.jpg", "symbolic.jpg"};
    const std::string journal = Start(rows, "2015/08/09 10:11:12", {false, true, true});
    ASSERT_EQ(reports, Texts{});
    std::string error;
    const auto recorded = ReadJournal(journal, &error);
    ASSERT_TRUE(recorded) << error;
    ASSERT_EQ(recorded->entries.size(), 2u);
    EXPECT_EQ(recorded->entries[0].name, "photo.jpg");
    EXPECT_EQ(recorded->entries[0].before.lastWrite->seconds,
              before.at("photo.jpg").write.seconds);

    const TakeBackCounts counts = TakeBack(journal);
    EXPECT_EQ(reports, Texts{});
    EXPECT_EQ(counts.restored, 2);
    EXPECT_EQ(counts.alreadyBack + counts.changedSince + counts.failed, 0);
    EXPECT_EQ(HeldByAll({"photo.jpg", "other.jpg"}), before);

    // A journal written before Start merged such rows still gives one report at most.
    Journal old = *recorded;
    old.entries.push_back(old.entries[0]);
    old.entries.back().name = "hard link.jpg";
    old.entries.back().written = {1500000000, 0};
    old.entries.back().stored = ExactTimes{std::nullopt, {{1500000000, 0}}, {{1500000000, 0}}};
    SetTimes("photo.jpg", Time(1500000000), Time(1500000000));
    const TakeBackCounts again = TakeBackStart(old, {old.started, CurrentTime()}, RestoreReporter());
    EXPECT_EQ(reports, Texts{});
    EXPECT_EQ(again.restored, 1);
    EXPECT_EQ(again.alreadyBack, 1);
    EXPECT_EQ(HeldByAll({"photo.jpg", "other.jpg"}), before);
}

TEST_F(TakeBackRulesTest, AStartThatChangesNothingWritesNoJournal)
{
    EXPECT_EQ(Start({}, "2015/08/09 10:11:12"), "");
    MakeFiles({"readonly"});
    ASSERT_EQ(chmod("readonly", 0444), 0);
    EXPECT_EQ(Start({"readonly"}, "2015/08/09 10:11:12"), "");
    EXPECT_EQ(reports, (Texts{"Error opening readonly", "Error opening readonly"}));
    EXPECT_FALSE(std::filesystem::exists(stateFolder()));
}

} // namespace
} // namespace kairon::filetimes
