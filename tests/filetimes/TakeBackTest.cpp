/*
 * Writes new dates into real files through Start, takes the journal it returns back, and compares
 * what the files hold with a snapshot made beforehand. The snapshot has to be made before Start,
 * since it is the only measure of what the take-back should give back. Messages of Start and of
 * the take-back both end in the shared `reports`, in the order they were made. The last test calls
 * ApplyDates itself and shows that without a journal no file is changed.
 */
#include "filetimes/TakeBack.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filetimes/FileDates.h"
#include "filetimes/JournalDetail.h"
#include "support/Dates.h"
#include "support/SystemFiles.h"
#include "support/TakeBackFolder.h"

namespace kairon::filetimes {
namespace {

using namespace std::string_literals;
using namespace support;
using Texts = std::vector<std::string>;

// Needed only where a test calls ApplyDates itself, as is the year below.
const FormatSettings kFormat = SlashFormat();
constexpr int kCurrentYear = 2024;

// The time Start writes for the New date "2015/08/09 10:11:12" in Berlin's summer.
const ExactTime kWritten = At(UtcSecond(2015, 8, 9, 8, 11, 12));

// Names that a line-based text would break, as far as the platform allows them in a name:
// line breaks, blanks, escapes, no UTF-8 on POSIX; blanks, escapes and non-ASCII on Windows.
Texts OddNames()
{
    // A '%' that the journal did not escape would be read back as the start of an escape: "%41"
    // would return as "A", and "100%25 done" as "100% done", a file that does not exist.
    if (kPathStyle == PathStyle::Windows)
        return {"plain.jpg", "blank and %41 and %", "caf\xC3\xA9 \xE2\x82\xAC.jpg", "100%25 done"};
    return {"plain.jpg", "line\nbreak", "blank and %41 and \r", "\xff\xfe\x7f", "tab\there"};
}

class TakeBackTest : public TakeBackFolderTest {};

TEST_F(TakeBackTest, StartTakenBackGivesEveryWrittenTimeBackToTheNanosecond)
{
    // The second flag stands for the last access and the third for the last write.
    const struct {
        const char* name;
        TimeKinds kinds;
    } kCases[] = {
        {"last write", {false, false, true}},
        {"last access", {false, true, false}},
        {"access and write", {false, true, true}},
    };
    const Texts names = OddNames();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        MakeFiles(names);
        const auto before = HeldByAll(names);
        const std::string journal = Start(names, "2015/08/09 10:11:12", c.kinds);
        ASSERT_EQ(reports, Texts{});
        for (const auto& name : names) {
            const Held now = HeldBy(name);
            // A kind that was not chosen must still hold its old value, so a Start on the last
            // write alone may not move the last access, nor the other way round.
            EXPECT_EQ(now.write, c.kinds.lastWrite ? kWritten : before.at(name).write) << name;
            EXPECT_EQ(now.access, c.kinds.lastAccess ? kWritten : before.at(name).access) << name;
        }
        // Start leaves the journal unmarked; the take-back marks it, as the check after it shows.
        EXPECT_FALSE(IsTakenBack(journal));

        const TakeBackCounts counts = TakeBack(journal);
        EXPECT_EQ(reports, Texts{});
        // Files are counted, not times: five names with both kinds chosen give 5, not 10.
        EXPECT_EQ(counts.restored, static_cast<int>(names.size()));
        EXPECT_EQ(HeldByAll(names), before);
        EXPECT_TRUE(IsTakenBack(journal));
    }
}

// The later Start goes first. While the files hold its 2016 date, they match neither what the
// first Start stored nor what was there before it, and the first journal would judge them as
// changed since.
TEST_F(TakeBackTest, TwoStartsTakenBackOneAfterTheOther)
{
    const Texts names = {"a", "b"};
    MakeFiles(names);
    const auto original = HeldByAll(names);
    const std::string first = Start(names, "2015/08/09 10:11:12");
    const auto afterFirst = HeldByAll(names);
    const std::string second = Start(names, "2016/01/01 00:00:00");
    // Each Start needs a journal of its own, and the second must really have moved the times, or
    // the comparisons below would prove nothing.
    ASSERT_NE(first, second);
    ASSERT_NE(HeldByAll(names), afterFirst);

    TakeBack(second);
    EXPECT_EQ(HeldByAll(names), afterFirst);
    TakeBack(first);
    EXPECT_EQ(HeldByAll(names), original);
    EXPECT_EQ(reports, Texts{});
}

TEST_F(TakeBackTest, FilesChangedOrDeletedSinceAreLeftAndReported)
{
    const Texts names = {"a", "touched", "gone", "d"};
    MakeFiles(names);
    const auto before = HeldByAll(names);
    const std::string journal = Start(names, "2015/08/09 10:11:12");
    // Another program writes the file (its last write moves on), another deletes one.
    const ExactTime touch = At(UtcSecond(2019, 12, 31, 23, 0, 0), 500);
    // The 2019 time is neither what Start stored nor what the file held before, so the take-back
    // must take it for somebody else's change.
    SetHeld("touched", touch, touch);
    RemoveFile("gone");

    const TakeBackCounts counts = TakeBack(journal);
    // Reports follow the order of the files, and neither trouble ends the run: "d" comes after
    // both and is still given back, which makes 2 restored, 1 changed and 1 failed out of four.
    EXPECT_EQ(reports,
              (Texts{"Changed since Start, left as it is (last write): touched", "Error opening gone"}));
    EXPECT_EQ(counts.restored, 2);
    EXPECT_EQ(counts.changedSince, 1);
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(HeldBy("a"), before.at("a"));
    EXPECT_EQ(HeldBy("d"), before.at("d"));
    EXPECT_EQ(HeldBy("touched"), (Held{touch, touch}));
}

TEST_F(TakeBackTest, FilesStartCouldNotWriteNeedNothing)
{
    // A read-only file is not written and not recorded; a file made read-only after Start
    // cannot be given its times back.
    const Texts names = {"readonly", "later readonly", "c"};
    MakeFiles(names);
    MakeReadOnly("readonly");
    const auto before = HeldByAll(names);
    const std::string journal = Start(names, "2015/08/09 10:11:12");
    EXPECT_EQ(reports, (Texts{"Error opening readonly", "Error opening readonly"}));
    std::string error;
    const auto recorded = ReadJournal(journal, &error);
    ASSERT_TRUE(recorded) << error;
    // Three files went in and two are recorded; the entries keep the order of the rows, so the
    // second name moves up to index 0.
    ASSERT_EQ(recorded->entries.size(), 2u);
    EXPECT_EQ(recorded->entries[0].name, "later readonly");
    MakeReadOnly("later readonly");

    // Drops the two messages of Start, so that the next check sees those of the take-back alone.
    reports.clear();
    TakeBack(journal);
    EXPECT_EQ(reports, Texts{"Error opening later readonly"});
    EXPECT_EQ(HeldBy("readonly"), before.at("readonly"));
    EXPECT_EQ(HeldBy("c"), before.at("c"));
}

TEST_F(TakeBackTest, AJournalThatCannotBeWrittenStopsStartBeforeAnythingChanges)
{
    // The state folder's parent is a plain file: no folder can be made there, not even by root.
    MakeFile("not a folder", "x");
    const Texts names = {"a", "b"};
    MakeFiles(names);
    const auto before = HeldByAll(names);
    std::vector<PreviewRow> made;
    // The old text is a marker: a row whose file is written gets its new date as old date, so "old
    // a" still standing at the end shows that the row was not touched.
    for (const auto& name : names)
        made.push_back({name, "old " + name, "2015/08/09 10:11:12"});
    PreviewRows rows;
    rows.assign(std::move(made));
    std::string journal;
    ApplyDates(
        rows, [] { return TimeKinds{}; }, kFormat, kCurrentYear,
        {(folder() / "not a folder" / "kairon").string(), CurrentTime(), CurrentDirectory()}, Reporter(), &journal);

    ASSERT_EQ(reports.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // message begins with the constant.
    EXPECT_EQ(reports[0].rfind(kJournalNotWritten, 0), 0u) << reports[0];
    EXPECT_NE(reports[0].find("not a folder"), std::string::npos) << reports[0];
    EXPECT_EQ(journal, "");
    EXPECT_EQ(HeldByAll(names), before);
    EXPECT_EQ(rows[0].oldDate, "old a");
}

} // namespace
} // namespace kairon::filetimes
