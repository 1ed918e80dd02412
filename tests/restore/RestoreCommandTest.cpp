/*
 * Tests the restore command end to end: each test makes real files, gives them new dates through a
 * Start that leaves a journal, and then runs the command with its arguments. The journal is the
 * link between the two halves, since the command is told only which journal to use and finds the
 * files and their old times there. Results are judged by the exit code, the exact text in out or
 * err, and the times the files hold afterwards. Runs build on each other within a test, because a
 * journal that was taken back changes what the next run lists or picks.
 */
#include "restore/RestoreCommand.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filetimes/FileDates.h"
#include "filetimes/Journal.h"
#include "filetimes/JournalDetail.h"
#include "support/Dates.h"
#include "support/RestoreCommandFolder.h"
#include "support/SystemFiles.h"
#include "support/TempFolder.h"

namespace kairon::restore {
namespace {

using namespace filetimes;
using namespace support;
using Texts = std::vector<std::string>;

class RestoreCommandTest : public RestoreCommandFolder {
  protected:
    void MakeFile(const std::string& name)
    {
        // The qualification is needed: inside the class the one-argument member hides the
        // namespace's function of the same name.
        support::MakeFile(name, name);
        SetOriginalTimes(name);
    }

    // The times MakeFile gives (nanoseconds included, which Windows cuts to 100 ns).
    static void SetOriginalTimes(const std::string& name)
    {
        // The first time is the last access, the second the last write. In Berlin's winter time,
        // an hour ahead of UTC, they are midnight on 1 January 2011 and 2012.
        SetHeld(name, At(UtcSecond(2010, 12, 31, 23, 0, 0), 11),
                At(UtcSecond(2011, 12, 31, 23, 0, 0), 12));
    }
};

ExactTime LastWrite(const std::string& name)
{
    return HeldBy(name).write;
}

TEST_F(RestoreCommandTest, ListsTheJournals)
{
    // An empty state folder is an answer, not a failure, so the exit code is 0.
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(out, "No journals in " + stateFolder() + ".\n");
    for (const char* name : {"a", "b"})
        MakeFile(name);
    const std::string first = Start({"a", "b"}, "2015/01/01 00:00:00");
    Start({"a"}, "2016/01/01 00:00:00");
    // Takes back the 2016 Start, so that the listing below has one journal in each state.
    ASSERT_EQ(Run({"last"}), 0);

    EXPECT_EQ(Run({}), 0);
    const auto lines = [&] {
        Texts split;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            split.push_back(line);
        return split;
    }();
    // A heading and one line per journal. This must be an ASSERT, as the indexing below would run
    // past the end of a shorter list.
    ASSERT_EQ(lines.size(), 3u) << out;
    // rfind with position 0 tests for a prefix. The older journal comes first in the listing.
    EXPECT_EQ(lines[1].rfind(std::filesystem::path(first).filename().string() + "  ", 0), 0u);
    // Local time, with the zone's offset (Berlin's, in winter or in summer), then the rest.
    const auto endsWithTimeAnd = [](std::string line, const std::string& rest) {
        const std::string time = ":00 UTC+01:00  ";
        // Keeps the subtraction below from wrapping around, which would make substr throw instead
        // of failing the expectation.
        if (line.size() < time.size() + rest.size())
            return false;
        std::string tail = line.substr(line.size() - time.size() - rest.size());
        // Levels out what depends on when the test runs: the seconds become 00 and a summer offset
        // becomes the winter one, so ":37 UTC+02:00  " compares as ":00 UTC+01:00  ".
        tail[1] = std::isdigit(static_cast<unsigned char>(tail[1])) ? '0' : tail[1];
        tail[2] = std::isdigit(static_cast<unsigned char>(tail[2])) ? '0' : tail[2];
        tail[9] = tail[9] == '2' ? '1' : tail[9];
        return tail == time + rest;
    };
    EXPECT_TRUE(endsWithTimeAnd(lines[1], "2 files  last write  not taken back")) << lines[1];
    EXPECT_TRUE(endsWithTimeAnd(lines[2], "1 file  last write  taken back")) << lines[2];
}

TEST_F(RestoreCommandTest, LastTakesBackTheNewestNotTakenBack)
{
    MakeFile("a");
    // Read back rather than written as a constant, because the 12 ns set by MakeFile may not
    // survive on the file system.
    const auto original = LastWrite("a");
    Start({"a"}, "2015/01/01 00:00:00");
    const auto afterFirst = LastWrite("a");
    Start({"a"}, "2016/01/01 00:00:00");

    // Each "last" steps one Start further back: first to the 2015 date, then to the original time.
    // The third finds nothing left and fails.
    EXPECT_EQ(Run({"last"}), 0);
    EXPECT_EQ(LastWrite("a"), afterFirst);
    EXPECT_EQ(Run({"last"}), 0);
    EXPECT_EQ(LastWrite("a"), original);
    EXPECT_EQ(Run({"last"}), 1);
    EXPECT_NE(err.find("taken back already"), std::string::npos) << err;
}

// A journal as Kairon 1.1.2 wrote it (its companion too) is listed, judged and taken back
// as it was then: the kinds' words in the header and in the take-back's reports are the same.
TEST_F(RestoreCommandTest, AJournalWrittenByAnEarlierKaironIsTakenBack)
{
    for (const char* name : {"a", "b", "c"})
        MakeFile(name);
    const ExactTime written = At(1420070400); // 2015-01-01 00:00:00 UTC
    // a still holds the new date in both times, b and c have another last write. Only c's is
    // reported below, because b's row has "-" for that kind.
    SetHeld("a", written, written);
    SetHeld("b", written, At(1300000000));
    SetHeld("c", written, At(1));
    const std::string name = "20150101T000000.000000000Z.journal";
    const std::string journal = stateFolder() + PathSeparator() + name;
    std::filesystem::create_directories(stateFolder());
    // Binary mode keeps the line ends as "\n" on Windows too. The stream is a temporary, so the
    // file is closed before the command reads it. The old times end in 100 and 200 ns, which a
    // clock of 100 ns steps holds exactly.
    std::ofstream(journal, std::ios::binary)
        << "kairon-journal 1\nstarted 1420070399.500000000\nfolder "
        << EscapeName(folder().string())
        << "\nkinds creation last-access last-write\nfiles 3\n"
           "1420070400.000000000 ? 1293836400.000000100 1325372400.000000200 a\n"
           "1420070400.000000000 - 1293836400.000000100 - b\n"
           "1420070400.000000000 ? 1293836400.000000100 1325372400.000000200 c\n";
    std::ofstream(journal + ".stored", std::ios::binary)
        << "kairon-stored 1\nfiles 3\n"
           "0 - 1420070400.000000000 1420070400.000000000\n"
           "1 - 1420070400.000000000 -\n"
           "2 - 1420070400.000000000 1420070400.000000000\n";
    const std::string here = folder().string() + PathSeparator();

    ASSERT_EQ(Run({}), 0);
    EXPECT_NE(out.find(name + "  "), std::string::npos) << out;
    EXPECT_NE(out.find("  3 files  creation, last access, last write  not taken back\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(Run({name}), 0);
    // c counts as left because of its last write, yet its last access is given back, as the checks
    // below show: kinds are judged one by one, files are counted once.
    EXPECT_EQ(out, "Changed since Start, left as it is (last write): " + here + "c\n" +
                       "2 restored, 0 already as before, 1 left as they are, 0 could not be "
                       "restored.\n");
    EXPECT_EQ(HeldBy("a").access, At(1293836400, 100));
    EXPECT_EQ(HeldBy("a").write, At(1325372400, 200));
    EXPECT_EQ(HeldBy("b").access, At(1293836400, 100));
    EXPECT_EQ(HeldBy("b").write, At(1300000000));
    EXPECT_EQ(HeldBy("c").access, At(1293836400, 100));
    EXPECT_EQ(HeldBy("c").write, At(1));
    EXPECT_TRUE(IsTakenBack(journal));
}

// A last access a read has moved since Start is given back when the read lies before the
// command's clock (within a day), and is a change by something else when it lies later.
TEST_F(RestoreCommandTest, AReadSinceStartIsToldByTheClockTheCommandIsHanded)
{
    MakeFile("a");
    // Calls StartOnFiles itself to choose the last access as well; the fixture's Start records
    // only the last write.
    const std::string journal = StartOnFiles(
        {"a"}, "2015/01/01 00:00:00", TimeKinds{false, true, true}, stateFolder(), Reporter());
    const std::string name = std::filesystem::path(journal).filename().string();
    // Five days ahead is well beyond the one day allowed for.
    const ExactTime later = At(CurrentTime().seconds + 5 * 86400);
    // Writes the last write back unchanged, so that the last access alone differs from what Start
    // left.
    SetHeld("a", later, LastWrite("a"));
    const std::string here = folder().string() + PathSeparator();

    EXPECT_EQ(Run({"--dry-run", name}), 0);
    EXPECT_EQ(out, "Changed since Start, left as it is (last access): " + here +
                       "a\nNothing was changed (dry run).\n");
    // Only the clock differs between the two runs; the dry run before left file and journal as
    // they were.
    clock = later;
    EXPECT_EQ(Run({"--dry-run", name}), 0);
    EXPECT_EQ(out, "Would restore " + here + "a\nNothing was changed (dry run).\n");
}

TEST_F(RestoreCommandTest, DryRunSaysWhatItWouldDoAndChangesNothing)
{
    for (const char* name : {"a", "touched", "gone", "same"})
        MakeFile(name);
    const std::string journal = Start({"a", "touched", "gone", "same"}, "2015/01/01 00:00:00");
    // Moves both times, but only the last write is reported, being the only kind this Start chose.
    SetHeld("touched", At(1), At(1));
    RemoveFile("gone");
    SetOriginalTimes("same");
    const auto written = LastWrite("a");
    const std::string here = folder().string() + PathSeparator();

    // The missing file makes the exit code 1 even in a dry run.
    EXPECT_EQ(Run({"--dry-run", std::filesystem::path(journal).filename().string()}), 1);
    EXPECT_EQ(out, "Would restore " + here + "a\n" + "Changed since Start, left as it is (last write): " + here +
                       "touched\n" + "Error opening " + here + "gone\n" + "Already as before: " +
                       here + "same\n" + "Nothing was changed (dry run).\n");
    EXPECT_EQ(LastWrite("a"), written);
    EXPECT_FALSE(IsTakenBack(journal));
}

TEST_F(RestoreCommandTest, AFileNamedTwiceInOneStartIsLookedAtOnceAsItsLastRowLeftIt)
{
    for (const char* name : {"twice", "once"})
        MakeFile(name);
    const auto original = LastWrite("twice");
    // One date per row: "twice" gets 2015 and then 2016, and so holds 2016 when the command looks.
    // Judged by its first row it would seem changed by something else.
    const std::string journal = Start({"twice", "once", "twice"},
                                      {"2015/01/01 00:00:00", "2015/01/01 00:00:00",
                                       "2016/01/01 00:00:00"});
    const std::string here = folder().string() + PathSeparator();
    EXPECT_EQ(Run({"--dry-run", journal}), 0);
    EXPECT_EQ(out, "Would restore " + here + "twice\nWould restore " + here +
                       "once\nNothing was changed (dry run).\n");
    EXPECT_EQ(Run({journal}), 0);
    // Three rows, but two files are counted, and "twice" goes back to its time before the first
    // row.
    EXPECT_EQ(out, "2 restored, 0 already as before, 0 left as they are, 0 could not be restored.\n");
    EXPECT_EQ(LastWrite("twice"), original);
}

TEST_F(RestoreCommandTest, ExitCodeTellsWhetherEveryFileWasRestoredOrLeftAsReported)
{
    for (const char* name : {"a", "touched", "gone"})
        MakeFile(name);
    const auto original = LastWrite("a");
    const std::string changed = Start({"a", "touched"}, "2015/01/01 00:00:00");
    SetHeld("touched", At(1), At(1));
    // A file left alone because it changed is reported but is no failure, so the exit code stays
    // 0.
    EXPECT_EQ(Run({changed}), 0);
    const std::string here = folder().string() + PathSeparator();
    EXPECT_EQ(out, "Changed since Start, left as it is (last write): " + here +
                       "touched\n1 restored, 0 already as before, 1 left as they are, 0 could not be "
                       "restored.\n");
    EXPECT_EQ(LastWrite("a"), original);

    // a is back at its original time here, so the second journal records that same time as the one
    // to restore.
    const std::string deleted = Start({"a", "gone"}, "2015/01/01 00:00:00");
    RemoveFile("gone");
    // A file that cannot be opened gives exit code 1, but does not keep a from being restored. The
    // journal stays available to "last" for another try.
    EXPECT_EQ(Run({deleted}), 1);
    EXPECT_EQ(out, "Error opening " + here +
                       "gone\n1 restored, 0 already as before, 0 left as they are, 1 could not be "
                       "restored.\nPartly taken back: \"kairon-restore last\" tries the files "
                       "that could not be restored again.\n");
    EXPECT_EQ(LastWrite("a"), original);

    EXPECT_EQ(Run({"no such journal"}), 1);
    EXPECT_NE(err.find("No journal \"no such journal\""), std::string::npos) << err;
    // More than one journal name is refused with the usage text.
    EXPECT_EQ(Run({"a", "b"}), 1);
    EXPECT_NE(err.find("Usage"), std::string::npos);
}

} // namespace
} // namespace kairon::restore
