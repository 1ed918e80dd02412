/*
 * Runs the filling, recomputing and applying of preview rows against real files, then compares the
 * rows, the reported messages and the times the files hold afterwards. A typical test makes files
 * with known times, builds rows with RowsOf, passes them to ApplyDates with a callback that picks
 * the time kinds, and reads the result back through OldDates and HeldBy. Messages gather in the
 * fixture's `reports`, so a test that loops over cases and checks them has to clear it first. The
 * later tests use lists of 700 files and hold the batched or pooled way of working to the result
 * of the plain row-by-row one.
 */
#include "filetimes/FileDates.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Recoding.h"
#include "filetimes/FilePool.h"
#include "filetimes/JournalDetail.h"
#include "support/Dates.h"
#include "support/RecordingListener.h"
#include "support/SystemFiles.h"
#include "support/TempFolder.h"

namespace kairon::filetimes {
namespace {

using namespace std::string_literals;
using namespace support;
using Texts = std::vector<std::string>;

const FormatSettings kFormat = SlashFormat();
constexpr int kCurrentYear = 2024;

// Start's passes on real files, the same on both builds (natively and under wine). Every test
// works in a fresh folder of its own, which is also the current directory, so that names are
// relative like the FileList's.
class FileDatesTest : public TempFolderTest {
  protected:
    FileDatesTest() : TempFolderTest("kairon-dates", MakeCurrent::Yes) {}

    // Takes the clock and the current directory anew at each call, so two calls can give different
    // places. StartOverALongListMatchesThePlainPass builds its own place with one fixed time,
    // because it compares the journals of two runs.
    JournalPlace Journals() const { return {stateFolder(), CurrentTime(), CurrentDirectory()}; }

    // A file with content, written last at `write` (with nanoseconds) and accessed at `access`.
    void MakeFile(const std::string& name, ExactTime write,
                  ExactTime access = At(LocalSecondOf(2010, 1, 2, 3, 4, 5), 123456789),
                  const std::string& content = "content")
    {
        // The content has to be written before the times are set, since writing a file moves its
        // last write time. Calling this again for the same name resets a file between cases.
        support::MakeFile(name, content);
        // SetHeld takes the access time first and the write time second, the reverse of this
        // method's own parameters. Both are ExactTime, so the compiler would not notice a swap.
        SetHeld(name, access, write);
    }
};

// A whole second of the local clock as a file time, with nanoseconds.
ExactTime Local(int year, int month, int day, int hour, int minute, int second,
                uint32_t nanoseconds = 0)
{
    return At(LocalSecondOf(year, month, day, hour, minute, second), nanoseconds);
}

// Reads in binary mode so that line ends and NUL bytes arrive unchanged on both builds. A file
// that cannot be opened gives an empty string, not an error.
std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::perms PermissionsOf(const std::string& path)
{
    return std::filesystem::status(path).permissions();
}

// Joins the rows into one text, "name|old|new;" for each, so that a single comparison checks their
// number, their order and all three texts. No rows give an empty string.
std::string Describe(const std::vector<PreviewRow>& rows)
{
    std::string text;
    for (const auto& row : rows)
        text += row.fileName + "|" + row.oldDate + "|" + row.newDate + ";";
    return text;
}

// Entries that cannot be opened are reported from the last to the first, while the kept rows stay
// in list order. The preselect index counts entries and the selected index counts kept rows: with
// a, missing, c and preselect 2, the row selected is 1. With no rows left the selection is -1.
TEST_F(FileDatesTest, FillPreviewRowsDropsWhatCannotBeReadAndSelectsARow)
{
    const struct {
        const char* name;
        std::vector<std::string> entries;
        int32_t preselect;
        Texts reports;
        const char* rows;
        int selected;
    } kCases[] = {
        {"the middle file missing",
         {"a", "missing", "c"},
         2,
         {"Error opening missing"},
         "a|2013/04/14 14:05:09|2013/04/14 14:05:09;c|2013/07/01 00:00:00|2013/07/01 00:00:00;",
         1},
        {"every file missing, last reported first",
         {"x", "y", "z"},
         0,
         {"Error opening z", "Error opening y", "Error opening x"},
         "",
         -1},
        {"a folder without trailing slash",
         {"folder", "a"},
         1,
         {"Error opening folder"},
         "a|2013/04/14 14:05:09|2013/04/14 14:05:09;",
         0},
        {"a dropped preselected entry selects the next kept row",
         {"a", "missing", "c"},
         1,
         {"Error opening missing"},
         "a|2013/04/14 14:05:09|2013/04/14 14:05:09;c|2013/07/01 00:00:00|2013/07/01 00:00:00;",
         1},
        {"nothing kept from the preselected entry on selects the last row",
         {"a", "c", "missing"},
         2,
         {"Error opening missing"},
         "a|2013/04/14 14:05:09|2013/04/14 14:05:09;c|2013/07/01 00:00:00|2013/07/01 00:00:00;",
         1},
        {"a preselect index past the end selects the last row",
         {"a", "c"},
         7,
         {},
         "a|2013/04/14 14:05:09|2013/04/14 14:05:09;c|2013/07/01 00:00:00|2013/07/01 00:00:00;",
         1},
        {"the first row",
         {"a", "c"},
         0,
         {},
         "a|2013/04/14 14:05:09|2013/04/14 14:05:09;c|2013/07/01 00:00:00|2013/07/01 00:00:00;",
         0},
    };
    // The 999 milliseconds must be cut, not rounded: the expected text is 14:05:09, where rounding
    // would give 14:05:10.
    MakeFile("a", Local(2013, 4, 14, 14, 5, 9, 999000000));
    MakeFile("c", Local(2013, 7, 1, 0, 0, 0));
    ASSERT_TRUE(std::filesystem::create_directory("folder"));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The reporter adds to the same list in every case, so messages of the case before would
        // otherwise count against this one.
        reports.clear();
        const FilledRows filled = FillPreviewRows(c.entries, c.preselect, kFormat, Reporter());
        EXPECT_EQ(reports, c.reports);
        EXPECT_EQ(Describe(filled.rows), c.rows);
        EXPECT_EQ(filled.selectedRow, c.selected);
    }
}

TEST_F(FileDatesTest, ReadBaseDateValueKeepsWholeSecondsOfAnyYear)
{
    const struct {
        const char* name;
        int year, month, day, hour, minute, second;
        uint32_t nanoseconds;
    } kCases[] = {
        {"an odd second, its fraction cut", 2013, 4, 14, 14, 5, 9, 999999999},
        {"local midnight of 1970, before the epoch in UTC", 1970, 1, 1, 0, 0, 0, 0},
        {"1975", 1975, 6, 15, 12, 30, 31, 500000000},
        {"after 2107", 2200, 3, 4, 5, 6, 7, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MakeFile("f", Local(c.year, c.month, c.day, c.hour, c.minute, c.second, c.nanoseconds));
        // Built from the whole fields without the nanoseconds, so a reader that rounded would
        // fail: 14:05:09 with 999999999 ns has to stay at second 9.
        const DateTimeValue expected =
            EncodeDateTime(Fields(c.year, c.month, c.day, c.hour, c.minute, c.second));
        EXPECT_EQ(ReadBaseDateValue("f"), expected);
    }
}

// A missing file, a folder and a missing file inside a folder end in the same exception with the
// same text, so a caller cannot tell the three apart by the message.
TEST_F(FileDatesTest, ReadBaseDateValueFailsForAMissingFileOrAFolder)
{
    ASSERT_TRUE(std::filesystem::create_directory("folder"));
    for (const char* name : {"missing", "folder", "folder/missing"}) {
        SCOPED_TRACE(name);
        try {
            ReadBaseDateValue(name);
            // Reached when the call returns without throwing; without this line such a return
            // would pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), "Invalid argument to date encode");
        }
    }
}

// Rows over the given files with Old dates "old <name>" and the given New date texts.
PreviewRows RowsOf(const std::vector<std::pair<std::string, std::string>>& namesAndNewDates)
{
    // The text "old <name>" is not a date, so a test can tell a row that the refresh reached from
    // one it left alone.
    std::vector<PreviewRow> made;
    for (const auto& [name, newDate] : namesAndNewDates)
        made.push_back({name, "old " + name, newDate});
    PreviewRows rows;
    rows.assign(std::move(made));
    return rows;
}

Texts OldDates(const PreviewRows& rows)
{
    Texts texts;
    for (int i = 0; i < rows.count(); ++i)
        texts.push_back(rows[i].oldDate);
    return texts;
}

// Gives ApplyDates the same kinds for each file. An empty TimeKinds, as in Kinds({}), stands for
// the last write time alone: the tests that pass it find the write time changed, and the next one
// checks that the access time stays.
std::function<TimeKinds()> Kinds(TimeKinds kinds)
{
    return [kinds] { return kinds; };
}

TEST_F(FileDatesTest, ApplyDatesWritesTheLastWriteTimeAndRefreshesTheOldDates)
{
    const ExactTime access = Local(2010, 1, 2, 3, 4, 5, 123456789);
    // The s suffix makes this a std::string of full length. As a plain C literal it would end at
    // the NUL, and the bytes after it would go untested.
    MakeFile("winter", Local(2013, 7, 1, 12, 0, 0, 500), access, "first\n\0bytes"s);
    MakeFile("summer", Local(2013, 1, 1, 12, 0, 0, 7), access, "");
    // 0640 on POSIX; Windows keeps only whether the file is read-only.
    std::filesystem::permissions("summer", std::filesystem::perms(0640));
    // The permissions are read back after being set and not taken as 0640, because a platform may
    // keep just part of them. The check after ApplyDates is then that nothing changed.
    const auto summerPermissions = PermissionsOf("summer");
    const auto winterPermissions = PermissionsOf("winter");
    const auto winterSize = std::filesystem::file_size("winter");

    // Dates on both sides of a daylight-saving change come back as they were written.
    PreviewRows rows =
        RowsOf({{"winter", "2014/01/15 08:09:10"}, {"summer", "2014/07/15 23:59:59"}});
    RecordingListener listener;
    rows.setListener(&listener);
    ApplyDates(rows, Kinds({}), kFormat, kCurrentYear, Journals(), Reporter());

    EXPECT_EQ(reports, Texts{});
    EXPECT_EQ(OldDates(rows), (Texts{"2014/01/15 08:09:10", "2014/07/15 23:59:59"}));
    EXPECT_EQ(rows[0].newDate, "2014/01/15 08:09:10");
    // Both rows changed, yet the listener gets one event for the range 0 to 1, not one for each
    // row.
    EXPECT_EQ(listener.events, Texts{"changed 0-1"});

    // The old access time goes through Kept before the comparison, as it has nanoseconds that the
    // file may not hold exactly. The new write time is a whole second and is compared directly,
    // which also shows that the former 500 ns are gone.
    EXPECT_EQ(HeldBy("winter"), (Held{Kept(access), Local(2014, 1, 15, 8, 9, 10)}));
    EXPECT_EQ(HeldBy("summer"), (Held{Kept(access), Local(2014, 7, 15, 23, 59, 59)}));
    EXPECT_EQ(Bytes("winter"), "first\n\0bytes"s);
    EXPECT_EQ(std::filesystem::file_size("winter"), winterSize);
    EXPECT_EQ(PermissionsOf("winter"), winterPermissions);
    EXPECT_EQ(PermissionsOf("summer"), summerPermissions);
    if (kPathStyle == PathStyle::Posix) {
        EXPECT_EQ(summerPermissions, std::filesystem::perms(0640));
    }
    EXPECT_EQ(std::filesystem::file_size("summer"), 0u);
}

// The three flags stand for creation, last access and last write, in that order. Each case starts
// from the same file with a fraction in both times, so a time that was not chosen but still got
// touched would show.
TEST_F(FileDatesTest, ApplyDatesWritesOnlyTheChosenKinds)
{
    const struct {
        const char* name;
        TimeKinds kinds;
    } kCases[] = {
        {"last write", {false, false, true}},      {"last access", {false, true, false}},
        {"access and write", {false, true, true}}, {"creation", {true, false, false}},
        {"all three", {true, true, true}},
    };
    const ExactTime oldWrite = Local(2012, 3, 4, 5, 6, 7, 888);
    const ExactTime oldAccess = Local(2011, 3, 4, 5, 6, 7, 999);
    const ExactTime newTime = Local(2015, 8, 9, 10, 11, 12);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        MakeFile("f", oldWrite, oldAccess);
        PreviewRows rows = RowsOf({{"f", "2015/08/09 10:11:12"}});
        ApplyDates(rows, Kinds(c.kinds), kFormat, kCurrentYear, Journals(), Reporter());

        const Held after = HeldBy("f");
        // Whether a creation time can be written depends on the platform and on whether the last
        // write is written with it, so the test asks CreationTimeWritable instead of assuming an
        // answer for each build.
        const bool refused = c.kinds.creation && !CreationTimeWritable("f", c.kinds.lastWrite);
        // A refusal covers the whole file: even when access and write were chosen too, neither
        // changes, and one message is reported.
        if (refused) {
            EXPECT_EQ(reports, Texts{"Error setting time of f"});
            EXPECT_EQ(after.write, Kept(oldWrite));
            EXPECT_EQ(after.access, Kept(oldAccess));
        } else {
            EXPECT_EQ(reports, Texts{});
            EXPECT_EQ(after.write, c.kinds.lastWrite ? newTime : Kept(oldWrite));
            EXPECT_EQ(after.access, c.kinds.lastAccess ? newTime : Kept(oldAccess));
        }
        // The Old date follows the last write time, whichever kinds were written. After a case for
        // access alone it shows 2012/03/04 05:06:07. The row began with "old f", so this also
        // shows that the refresh reads the file even when setting its times was refused.
        EXPECT_EQ(rows[0].oldDate,
                  c.kinds.lastWrite && !refused ? "2015/08/09 10:11:12" : "2012/03/04 05:06:07");
    }
}

TEST_F(FileDatesTest, ApplyDatesAsksForTheKindsForEachFile)
{
    const ExactTime oldTime = Local(2012, 3, 4, 5, 6, 7);
    MakeFile("a", oldTime, oldTime);
    MakeFile("b", oldTime, oldTime);
    PreviewRows rows = RowsOf({{"a", "2015/08/09 10:11:12"}, {"b", "2015/08/09 10:11:12"}});
    int asked = 0;
    // The counter is captured by reference, so it goes on counting if the callback is copied. The
    // first call picks the last write and the second the last access, which ties the order of the
    // calls to the order of the rows.
    const auto kinds = [&asked] {
        return ++asked == 1 ? TimeKinds{false, false, true} : TimeKinds{false, true, false};
    };
    ApplyDates(rows, kinds, kFormat, kCurrentYear, Journals(), Reporter());
    const int64_t newTime = LocalSecondOf(2015, 8, 9, 10, 11, 12);
    EXPECT_EQ(HeldBy("a").write.seconds, newTime);
    EXPECT_EQ(HeldBy("a").access.seconds, oldTime.seconds);
    EXPECT_EQ(HeldBy("b").write.seconds, oldTime.seconds);
    EXPECT_EQ(HeldBy("b").access.seconds, newTime);
}

TEST_F(FileDatesTest, ReadOnlyAndDeletedFilesAreReportedInBothPasses)
{
    const ExactTime oldTime = Local(2012, 3, 4, 5, 6, 7, 42);
    for (const char* name : {"a", "readonly", "gone", "d"})
        MakeFile(name, oldTime, oldTime);
    MakeReadOnly("readonly");
    PreviewRows rows = RowsOf({{"a", "2015/08/09 10:11:12"},
                               {"readonly", "2015/08/09 10:11:12"},
                               {"gone", "2015/08/09 10:11:12"},
                               {"d", "2016/01/01 00:00:00"}});
    // Removed after it was made and listed, as when a file disappears between filling the list and
    // pressing Start.
    RemoveFile("gone");
    ApplyDates(rows, Kinds({}), kFormat, kCurrentYear, Journals(), Reporter());

    // The order shows two full passes: the writing pass reports both failures first, then the
    // refresh pass tries each file again and reports both once more. A single pass doing write and
    // refresh together would give readonly, readonly, gone, gone.
    EXPECT_EQ(reports, (Texts{"Error opening readonly", "Error opening gone",
                              "Error opening readonly", "Error opening gone"}));
    // Rows whose file failed keep their previous Old date and stay in the list, and the failures
    // do not keep the last row, d, from being written.
    EXPECT_EQ(OldDates(rows),
              (Texts{"2015/08/09 10:11:12", "old readonly", "old gone", "2016/01/01 00:00:00"}));
    EXPECT_EQ(rows[1].newDate, "2015/08/09 10:11:12");
    EXPECT_EQ(rows.fileName(2), "gone");
    EXPECT_EQ(HeldBy("readonly").write, Kept(oldTime));
    EXPECT_EQ(PermissionsOf("readonly") & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
    if (kPathStyle == PathStyle::Posix) {
        EXPECT_EQ(PermissionsOf("readonly"), std::filesystem::perms(0444));
    }
    EXPECT_EQ(HeldBy("d").write.seconds, LocalSecondOf(2016, 1, 1, 0, 0, 0));
}

TEST_F(FileDatesTest, AnUnreadableNewDateEndsTheActionBeforeTheRefresh)
{
    const ExactTime oldTime = Local(2012, 3, 4, 5, 6, 7, 42);
    for (const char* name : {"a", "b", "c"})
        MakeFile(name, oldTime, oldTime);
    // Month 13 makes the middle date unreadable while its file exists, so there is one row before
    // the failure and one after it.
    PreviewRows rows = RowsOf(
        {{"a", "2015/08/09 10:11:12"}, {"b", "2015/13/09 10:11:12"}, {"c", "2015/08/09 10:11:12"}});
    try {
        ApplyDates(rows, Kinds({}), kFormat, kCurrentYear, Journals(), Reporter());
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "''2015/13/09 10:11:12'' is not a valid date and time");
    }
    EXPECT_EQ(reports, Texts{});
    // Files are written row by row with no undo: a already has its new time when b fails, and c is
    // not reached.
    EXPECT_EQ(HeldBy("a").write.seconds, LocalSecondOf(2015, 8, 9, 10, 11, 12));
    EXPECT_EQ(HeldBy("b").write, Kept(oldTime));
    EXPECT_EQ(HeldBy("c").write, Kept(oldTime));
    // The exception leaves ApplyDates before its refresh pass, so even row a keeps its former text
    // although its file has changed.
    EXPECT_EQ(OldDates(rows), (Texts{"old a", "old b", "old c"}));
}

// A file that cannot be opened is reported before its New date matters: "garbage" causes no
// exception here, and the pass goes on to c. The same text on an existing file would end the
// action, as the test before this one shows for month 13.
TEST_F(FileDatesTest, AnUnreadableNewDateOfAMissingFileIsAnOpenFailure)
{
    const ExactTime oldTime = Local(2012, 3, 4, 5, 6, 7);
    MakeFile("a", oldTime, oldTime);
    MakeFile("c", oldTime, oldTime);
    PreviewRows rows = RowsOf(
        {{"a", "2015/08/09 10:11:12"}, {"missing", "garbage"}, {"c", "2016/08/09 10:11:12"}});
    ApplyDates(rows, Kinds({}), kFormat, kCurrentYear, Journals(), Reporter());
    EXPECT_EQ(reports, (Texts{"Error opening missing", "Error opening missing"}));
    EXPECT_EQ(OldDates(rows), (Texts{"2015/08/09 10:11:12", "old missing", "2016/08/09 10:11:12"}));
}

TEST_F(FileDatesTest, StartTwiceWritesTheSameTimesAndTexts)
{
    const ExactTime oldTime = Local(2012, 3, 4, 5, 6, 7, 42);
    MakeFile("a", oldTime, oldTime);
    MakeFile("b", oldTime, oldTime);
    // Both texts lie close to a clock change in Europe/Berlin: 01:30 is half an hour before the
    // skipped hour, and 02:30 on 25 October falls in the repeated one. The second Start has to
    // pick the same occurrence as the first, or the write times would move by an hour.
    PreviewRows rows = RowsOf({{"a", "2015/03/29 01:30:00"}, {"b", "2015/10/25 02:30:00"}});
    ApplyDates(rows, Kinds({}), kFormat, kCurrentYear, Journals(), Reporter());
    const Texts firstOld = OldDates(rows);
    const ExactTime firstA = HeldBy("a").write, firstB = HeldBy("b").write;
    ApplyDates(rows, Kinds({}), kFormat, kCurrentYear, Journals(), Reporter());
    EXPECT_EQ(reports, Texts{});
    EXPECT_EQ(OldDates(rows), firstOld);
    EXPECT_EQ(firstOld, (Texts{"2015/03/29 01:30:00", "2015/10/25 02:30:00"}));
    EXPECT_EQ(HeldBy("a").write, firstA);
    EXPECT_EQ(HeldBy("b").write, firstB);
}

// On the night the clocks go forward (Europe/Berlin, 2013-03-31) 02:30 is never shown: a
// file given it holds 01:30 UTC, which the list shows as 03:30, not as its New date's text.
TEST_F(FileDatesTest, ATimeTheClocksSkipShowsAsTheFileHoldsIt)
{
    const ExactTime oldTime = Local(2012, 3, 4, 5, 6, 7);
    MakeFile("gap", oldTime, oldTime);
    MakeFile("plain", oldTime, oldTime);
    PreviewRows rows = RowsOf({{"gap", "2013/03/31 02:30:00"}, {"plain", "2013/03/31 01:30:00"}});
    ApplyDates(rows, Kinds({}), kFormat, kCurrentYear, Journals(), Reporter());
    EXPECT_EQ(reports, Texts{});
    EXPECT_EQ(HeldBy("gap").write, At(UtcSecond(2013, 3, 31, 1, 30, 0)));
    EXPECT_EQ(OldDates(rows), (Texts{"2013/03/31 03:30:00", "2013/03/31 01:30:00"}));
}

// On the night the clocks go back (Europe/Berlin, 2013-10-27) 02:30 is shown twice: first
// in summer time (00:30 UTC), then in winter time (01:30 UTC). Start with nothing changed
// keeps each file in its own hour, whichever rows come before it; a file whose own time
// shows another text gets the first, summer occurrence.
TEST_F(FileDatesTest, ARepeatedHourIsWrittenAsTheOccurrenceOfTheFilesOwnTime)
{
    // The summer and winter times are 3600 seconds apart but show the same local text, so the text
    // alone cannot decide between them. The July time shows another text and stands for files with
    // no occurrence of their own.
    const int64_t summer = UtcSecond(2013, 10, 27, 0, 30, 0);
    const int64_t winter = UtcSecond(2013, 10, 27, 1, 30, 0);
    const int64_t july = UtcSecond(2013, 7, 1, 10, 0, 0);
    const struct {
        const char* name;
        std::vector<std::pair<std::string, int64_t>> filesAndTimes;
    } kOrders[] = {
        {"summer first", {{"july", july}, {"summer", summer}, {"winter", winter}, {"july2", july}}},
        {"winter first", {{"winter", winter}, {"july", july}, {"summer", summer}, {"july2", july}}},
    };
    // Two orders, because an occurrence chosen for one row must not carry over to the next: july2
    // comes after winter in the first order and after summer in the second, and gets the summer
    // time in both.
    for (const auto& order : kOrders) {
        SCOPED_TRACE(order.name);
        std::vector<std::pair<std::string, std::string>> rows;
        for (const auto& [name, time] : order.filesAndTimes) {
            // The quarter of a second must go even where the file keeps its own hour; the expected
            // times below have no fraction.
            MakeFile(name, At(time, 250000000));
            rows.emplace_back(name, "2013/10/27 02:30:00");
        }
        PreviewRows preview = RowsOf(rows);
        ApplyDates(preview, Kinds({}), kFormat, kCurrentYear, Journals(), Reporter());
        EXPECT_EQ(reports, Texts{});
        EXPECT_EQ(OldDates(preview), Texts(rows.size(), "2013/10/27 02:30:00"));
        EXPECT_EQ(HeldBy("summer").write, At(summer));
        EXPECT_EQ(HeldBy("winter").write, At(winter));
        EXPECT_EQ(HeldBy("july").write, At(summer));
        EXPECT_EQ(HeldBy("july2").write, At(summer));
    }
}

// Long enough that the files are read ahead on the file pool.
constexpr int kLongList = 700;

// The file of row i in a long list, each last written an hour and a second after the one before.
std::string LongName(int i)
{
    return "file" + std::to_string(i);
}

// The step of 3601 seconds gives neighbouring rows different hours and seconds: row 1 is 01:00:01,
// row 2 is 02:00:02. Row 699 is 30 April 2013 03:11:39, so the whole list stays within April and
// away from clock changes. LateDaysAndSeconds relies on that, as day 31 must be invalid for each
// row.
int64_t LongTime(int i)
{
    return LocalSecondOf(2013, 4, 1, 0, 0, 0) + 3601 * i;
}

// In a random pass these ranges give valid dates whatever is drawn, since day 1 exists in each
// month. An error in the test below therefore comes from the missing file and not from the
// settings.
class DaysAndSeconds : public ComponentSettings {
  public:
    ComponentSetting setting(Component component) const override
    {
        if (component == Component::Days)
            return {true, 1, 1};
        if (component == Component::Seconds)
            return {true, 0, 59};
        return {};
    }
};

// Runs each pass twice over equal rows, once with no batch reader and once with one, and compares
// texts, errors and generators. Reading ahead may touch files beyond a failing row, but nothing of
// that may show in the result.
TEST_F(FileDatesTest, PassesOverALongListReadAheadAndStopAtTheSameRow)
{
    for (int i = 0; i < kLongList; ++i)
        MakeFile(LongName(i), At(LongTime(i), 999999999));
    const DaysAndSeconds settings;
    const BaseDateReader one = &ReadBaseDateValue;
    const BaseDateBatchReader ahead = &ReadBaseDatesAhead;
    // Sequential and random passes, with a file gone at the first, a middle and the last row.
    for (const int missing : {-1, 0, 350, kLongList - 1}) {
        SCOPED_TRACE(missing);
        // Renamed and not deleted, so that the end of the loop can put the same file back, with
        // its times, for the next round.
        if (missing >= 0)
            std::filesystem::rename(LongName(missing), "away");
        for (const bool random : {false, true}) {
            SCOPED_TRACE(random ? "random" : "sequential");
            std::vector<PreviewRow> made;
            for (int i = 0; i < kLongList; ++i)
                made.push_back({LongName(i), "old", "untouched"});
            PreviewRows byRow, byBatch;
            byRow.assign(made);
            byBatch.assign(made);
            // Two generators with the same seed, one for each run. With a shared one the second
            // run would go on from where the first stopped, and the texts would differ.
            RandomGenerator drawsByRow, drawsByBatch;
            drawsByRow.seed(77);
            drawsByBatch.seed(77);
            const auto run = [&](PreviewRows& rows, const BaseDateBatchReader* batch,
                                 RandomGenerator& draws) -> std::string {
                try {
                    if (random)
                        RandomizePreview(rows, {settings, one, kFormat, batch}, draws);
                    else
                        RecomputePreview(rows, {settings, one, kFormat, batch}, true);
                    return "";
                } catch (const EConvertError& e) {
                    return e.what();
                }
            };
            const std::string byRowError = run(byRow, nullptr, drawsByRow);
            const std::string byBatchError = run(byBatch, &ahead, drawsByBatch);
            // The error is checked against a fixed text as well as against the other run, as two
            // runs failing in the same wrong way would also be equal.
            EXPECT_EQ(byBatchError, missing >= 0 ? "Invalid argument to date encode" : "");
            EXPECT_EQ(byBatchError, byRowError);
            for (int i = 0; i < kLongList; ++i)
                ASSERT_EQ(byBatch[i].newDate, byRow[i].newDate) << i;
            // The rows before the failing one are updated, it and the rows after it are not.
            const int stop = missing >= 0 ? missing : kLongList;
            // With the first file missing there is no row before the failure, and index stop - 1
            // would be -1.
            if (stop > 0) {
                EXPECT_NE(byBatch[stop - 1].newDate, "untouched");
            }
            if (missing >= 0) {
                EXPECT_EQ(byBatch[missing].newDate, "untouched");
            }
            // The next draw agrees if both generators have moved equally far, so a batch pass that
            // drew for rows after the failing one would be caught here.
            EXPECT_EQ(drawsByBatch.below(1000000), drawsByRow.below(1000000));
        }
        if (missing >= 0)
            std::filesystem::rename("away", LongName(missing));
    }
}

// Days drawn from 29 to 31 in April: a row that draws 31 fails before it draws its second.
class LateDaysAndSeconds : public ComponentSettings {
  public:
    ComponentSetting setting(Component component) const override
    {
        if (component == Component::Days)
            return {true, 29, 31};
        if (component == Component::Seconds)
            return {true, 0, 59};
        return {};
    }
};

TEST_F(FileDatesTest, RandomPassReadAheadFailsAtTheSameRowAndDrawAsRowByRow)
{
    for (int i = 0; i < kLongList; ++i)
        MakeFile(LongName(i), At(LongTime(i), 0));
    const LateDaysAndSeconds settings;
    const BaseDateReader one = &ReadBaseDateValue;
    const BaseDateBatchReader ahead = &ReadBaseDatesAhead;
    // Several seeds: the failing row, and the draws before it, differ.
    for (const uint32_t seed : {1u, 2u, 3u, 12345u, 99999u}) {
        SCOPED_TRACE(seed);
        // The pass by hand: one row after the other, one generator, up to the first error.
        RandomGenerator drawsByHand;
        drawsByHand.seed(seed);
        Texts byHand;
        std::string byHandError;
        // Stops at the first error, so the size of byHand is then also the index of the failing
        // row.
        for (int i = 0; i < kLongList && byHandError.empty(); ++i) {
            try {
                const DateTimeValue base = ReadBaseDateValue(LongName(i));
                byHand.push_back(
                    FormatPreviewDate(RecodeRandom(base, settings, kFormat, drawsByHand), kFormat));
            } catch (const EConvertError& e) {
                byHandError = e.what();
            }
        }
        std::vector<PreviewRow> made;
        for (int i = 0; i < kLongList; ++i)
            made.push_back({LongName(i), "old", "untouched"});
        PreviewRows byBatch;
        byBatch.assign(made);
        RandomGenerator drawsByBatch;
        drawsByBatch.seed(seed);
        std::string byBatchError;
        try {
            RandomizePreview(byBatch, {settings, one, kFormat, &ahead}, drawsByBatch);
        } catch (const EConvertError& e) {
            byBatchError = e.what();
        }
        // Makes sure that the seed does lead to a failing row; without one, the comparison of the
        // stopping points would test nothing.
        EXPECT_NE(byHandError, "");
        EXPECT_EQ(byBatchError, byHandError);
        // Rows below byHand.size() must carry the text made by hand; the failing row and those
        // after it must still say "untouched".
        for (int i = 0; i < kLongList; ++i)
            ASSERT_EQ(byBatch[i].newDate, static_cast<size_t>(i) < byHand.size()
                                              ? byHand[static_cast<size_t>(i)]
                                              : "untouched")
                << i;
        // Compares the whole generator state, so the failing row must have used up its draw for
        // the day and none for the second, as in the pass by hand.
        EXPECT_EQ(drawsByBatch.state(), drawsByHand.state());
    }
}

TEST_F(FileDatesTest, FillPreviewRowsOverALongListKeepsTheOrderOfRowsAndMessages)
{
    std::vector<std::string> entries;
    Texts expectedRows, expectedReports;
    ASSERT_TRUE(std::filesystem::create_directory("folder"));
    for (int i = 0; i < kLongList; ++i) {
        const bool missing = i == 0 || i == 301 || i == kLongList - 1;
        entries.push_back(i == 500 ? "folder" : LongName(i));
        if (!missing && i != 500)
            MakeFile(LongName(i), At(LongTime(i), 5));
    }
    // Counts down because the messages are expected from the last entry to the first, even when
    // the files are read on the pool and may finish in another order.
    for (int i = kLongList - 1; i >= 0; --i)
        if (i == 0 || i == 301 || i == 500 || i == kLongList - 1)
            expectedReports.push_back("Error opening " + entries[static_cast<size_t>(i)]);
    const FilledRows filled = FillPreviewRows(entries, 302, kFormat, Reporter());
    EXPECT_EQ(reports, expectedReports);
    // Four of the 700 entries are dropped: the files 0, 301 and 699 that were not made, and the
    // folder at 500. That leaves 696 rows.
    ASSERT_EQ(filled.rows.size(), static_cast<size_t>(kLongList - 4));
    size_t row = 0;
    for (int i = 0; i < kLongList; ++i) {
        // Dropped entries have no row, so `row` does not advance here and falls behind `i` by one
        // for each of them.
        if (i == 0 || i == 301 || i == 500 || i == kLongList - 1)
            continue;
        const std::string text =
            FormatPreviewDate(EncodeDateTime(LocalFieldsOf(LongTime(i))), kFormat);
        ASSERT_EQ(Describe({filled.rows[row]}), LongName(i) + "|" + text + "|" + text + ";");
        ++row;
    }
    // Entry 302 is the row after the dropped entries 0 and 301.
    EXPECT_EQ(filled.selectedRow, 300);
}

// What a Start over a long list leaves behind, to compare the pool's run with the plain one.
struct StartOutcome {
    // The journal and its companion of stored times are kept as raw bytes, so any difference
    // between the two runs shows, even one that parsing would hide.
    Texts reports, oldDates;
    std::string error, journal, stored;
    int kindsAsked = 0;
    std::vector<std::pair<int64_t, int64_t>> times; // each file's last access and last write
    friend bool operator==(const StartOutcome&, const StartOutcome&) = default;
};

// Runs the same Start once without the pool and once with it, compares the outcomes, then checks
// the pooled one against values worked out here. The second check is needed because both runs
// could share a mistake.
TEST_F(FileDatesTest, StartOverALongListMatchesThePlainPass)
{
    // Row 100 is read-only, row 200 is gone, rows 450 and 460 name the files of rows 300
    // and 310 again (460 by another spelling), row 550 has no readable New date and no
    // file, and row 600 (when it stops) has no readable New date.
    const auto fileOf = [](int i) {
        return i == 450 ? LongName(300) : i == 460 ? "./" + LongName(310) : LongName(i);
    };
    // The new date is the row's old one plus 400 days and 17 seconds: row 0 goes from 2013/04/01
    // 00:00:00 to 2014/05/06 00:00:17. These dates lie in summer time like the old ones, so each
    // text stands for a single instant.
    const auto newDateOf = [](int i, int stopRow) {
        if (i == 550 || i == stopRow)
            return std::string("2015/13/01 00:00:00");
        return FormatPreviewDate(EncodeDateTime(LocalFieldsOf(LongTime(i) + 86400 * 400 + 17)),
                                 kFormat);
    };
    const ExactTime access = Local(2010, 1, 2, 3, 4, 5, 123456789);
    // Taken once for the runs that are compared, since their journals have to match byte for byte.
    const ExactTime now = CurrentTime();
    // Rebuilds the files before each run, as the run before it has changed their times and one
    // file's permissions. It then applies the dates and gathers all that can be seen from outside.
    const auto start = [&](int stopRow) {
        for (int i = 0; i < kLongList; ++i) {
            const std::string name = LongName(i);
            std::error_code absent;
            // File 100 is still read-only from the run before and could not be written again
            // otherwise. The error code takes up the failure for files that do not exist, such as
            // the whole list on the first run, where the other overload would throw.
            std::filesystem::permissions(name, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, absent);
            if (i == 200 || i == 550)
                std::filesystem::remove(name);
            else
                MakeFile(name, At(LongTime(i), 999), access);
        }
        MakeReadOnly(LongName(100));
        std::vector<std::pair<std::string, std::string>> made;
        for (int i = 0; i < kLongList; ++i)
            made.emplace_back(fileOf(i), newDateOf(i, stopRow));
        PreviewRows rows = RowsOf(made);
        StartOutcome outcome;
        // Every third row's kinds add the last access.
        const auto kinds = [&outcome] {
            // Counts calls and not row numbers: a row that is not asked shifts the pattern for
            // those after it. Both runs therefore have to ask for the same rows in the same order
            // to get the same access times.
            return TimeKinds{false, ++outcome.kindsAsked % 3 == 0, true};
        };
        reports.clear();
        // Declared outside the try block because the journal is read after an exception too: a
        // Start that stops at row 600 has already written files and must have named its journal by
        // then.
        std::string journalPath;
        try {
            ApplyDates(rows, kinds, kFormat, kCurrentYear,
                       {stateFolder(), now, CurrentDirectory()}, Reporter(),
                       &journalPath);
        } catch (const EConvertError& e) {
            outcome.error = e.what();
        }
        outcome.reports = reports;
        outcome.oldDates = OldDates(rows);
        outcome.journal = Bytes(journalPath);
        outcome.stored = Bytes(journalPath + ".stored");
        const auto nanoseconds = [](ExactTime t) { return t.seconds * 1000000000 + t.nanoseconds; };
        for (int i = 0; i < kLongList; ++i) {
            if (!std::filesystem::exists(LongName(i))) {
                // A placeholder for the files that do not exist, so that the index into `times`
                // remains the file's number.
                outcome.times.emplace_back(0, 0);
                continue;
            }
            const Held held = HeldBy(LongName(i));
            outcome.times.emplace_back(nanoseconds(held.access), nanoseconds(held.write));
        }
        return outcome;
    };
    for (const int stopRow : {-1, 600}) {
        SCOPED_TRACE(stopRow);
        StartOutcome plain;
        {
            // Limited to this inner block so that it is gone before the second run, which is then
            // free to use the pool.
            const SequentialFileWork sequential;
            plain = start(stopRow);
        }
        const StartOutcome pooled = start(stopRow);
        EXPECT_EQ(pooled.reports, plain.reports);
        EXPECT_EQ(pooled.oldDates, plain.oldDates);
        EXPECT_EQ(pooled.error, plain.error);
        EXPECT_EQ(pooled.kindsAsked, plain.kindsAsked);
        EXPECT_EQ(pooled.journal, plain.journal);
        EXPECT_EQ(pooled.stored, plain.stored);
        for (int i = 0; i < kLongList; ++i)
            ASSERT_EQ(pooled.times[i], plain.times[i]) << i;

        // And what both are to be.
        Texts expectedReports{"Error opening file100", "Error opening file200",
                              "Error opening file550"};
        // The refresh pass repeats the three messages. With a stop at row 600 it is not reached,
        // so they appear once; the failing rows all come before 600.
        if (stopRow < 0)
            for (int i : {100, 200, 550})
                expectedReports.push_back("Error opening " + LongName(i));
        EXPECT_EQ(pooled.reports, expectedReports);
        EXPECT_EQ(pooled.error,
                  stopRow < 0 ? "" : "''2015/13/01 00:00:00'' is not a valid date and time");
        // One row before the stop is not asked: 700 - 1 = 699 calls without a stop, 600 - 1 = 599
        // with one. Three files cannot be opened, so an open failure alone does not spare a row
        // the question; row 550 is the one that also lacks a readable New date.
        EXPECT_EQ(pooled.kindsAsked, (stopRow < 0 ? kLongList : stopRow) - 1);
        const auto writtenAt = [&](int i) {
            return static_cast<int64_t>(LongTime(i) + 86400 * 400 + 17) * 1000000000;
        };
        // The files of rows 300 and 310 end with the date of the later row naming them.
        const auto lastRowOf = [](int i) { return i == 300 ? 450 : i == 310 ? 460 : i; };
        for (int i = 0; i < kLongList; ++i) {
            SCOPED_TRACE(i);
            // The 999 ns pass through Kept, so the expected value has the fraction that the file
            // can really hold.
            const int64_t original = LongTime(i) * 1000000000 + Kept(At(0, 999)).nanoseconds;
            const bool refused = i == 100 || i == 200 || i == 550;
            const bool fileUnlisted = i == 450 || i == 460;
            if (i != 200 && i != 550) {
                // Files 450 and 460 exist, but no row names them, so they must keep their old
                // times. With a stop, the rows from 600 on are not written either.
                const bool written = !refused && !fileUnlisted && (stopRow < 0 || i < stopRow);
                ASSERT_EQ(pooled.times[i].second, written ? writtenAt(lastRowOf(i)) : original);
            }
            const int fileRow = i == 450 ? 300 : i == 460 ? 310 : i;
            // After a full run rows 300 and 450 both show the date of row 450, because the refresh
            // reads the one file they share after the writing is done. After a stop there is no
            // refresh, and each row keeps its "old" text.
            ASSERT_EQ(pooled.oldDates[i], stopRow >= 0 || refused
                                              ? "old " + fileOf(i)
                                              : newDateOf(lastRowOf(fileRow), stopRow));
        }
        // The journal names each written file once with its times before (rows 450 and 460
        // fold into 300 and 310), and records what each file stored.
        std::string error;
        auto journal = ParseJournal(pooled.journal, &error);
        ASSERT_TRUE(journal) << error;
        // Leaves out the three files that could not be opened and the two repeated names: 700 - 3
        // - 2 = 695 entries, or 600 - 3 - 2 = 595 with the stop.
        const size_t planned = (stopRow < 0 ? kLongList : stopRow) - 3 - 2;
        ASSERT_EQ(journal->entries.size(), planned);
        EXPECT_EQ(journal->entries[0].name, LongName(0));
        EXPECT_EQ(journal->entries[0].before.lastWrite, Kept(At(LongTime(0), 999)));
        // Adds the recorded times to the journal's entries, which is why it has to run before the
        // loop that reads `stored`.
        ASSERT_TRUE(ParseStoredTimes(pooled.stored, *journal));
        for (const auto& entry : journal->entries) {
            // Takes the file's number from the first digit on, so it works with and without a
            // leading "./" in the name.
            const int i = std::stoi(entry.name.substr(entry.name.find_first_of("0123456789")));
            ASSERT_TRUE(entry.stored) << entry.name;
            // For a file named by two rows the record must hold the last date written: the entry
            // for file 300 has the time of row 450.
            EXPECT_EQ(entry.stored->lastWrite->seconds * 1000000000, writtenAt(lastRowOf(i)))
                << entry.name;
        }
    }
}

} // namespace
} // namespace kairon::filetimes
