/*
 * Checks how a window's choices become New dates and what Start then does with them. A test
 * changes the fake view, whose events reach the FormBehaviour set in view.form; that takes base
 * dates from the fake environment and writes texts into the PreviewRows, which the test reads
 * back. A source without a date throws NoBaseDate, and its text takes the place of the row's New
 * date. Tests that build a second FormBehaviour point view.form at it first, or the view would go
 * on driving the fixture's own. The last fixture works on real files, so that Start and undo have
 * something to change.
 */
#include "behaviour/FormBehaviour.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filetimes/BaseDateSource.h"
#include "support/Dates.h"
#include "support/FakeEnvironment.h"
#include "support/FakeWindow.h"

// Where the window's base dates come from, and the shift they are moved by, driven through a
// recording view without any toolkit.
namespace kairon::behaviour {
namespace {

using filetimes::BaseDateFrom;
using support::FakeEnvironment;
using support::FakeView;
using support::Fields;
using Texts = std::vector<std::string>;

// Three files last written on 3 May 2019 at 10:15:42; in their metadata, A was taken on
// 4 July 2019 at 12:34:56 and C on 1 January 2020, and B holds no date taken.
class BaseDateSourcesTest : public ::testing::Test {
  protected:
    BaseDateSourcesTest()
        : environment(MadeUp(*this)), behaviour(view, rows, support::SlashFormat(), environment)
    {
        view.form = &behaviour;
        rows.assign({{"A", "2019/05/03 10:15:42", "2019/05/03 10:15:42"},
                     {"B", "2019/05/03 10:15:42", "2019/05/03 10:15:42"},
                     {"C", "2019/05/03 10:15:42", "2019/05/03 10:15:42"}});
    }

    static FakeEnvironment MadeUp(BaseDateSourcesTest& test)
    {
        FakeEnvironment environment;
        // Counts its calls in the fixture, which lets a test tell reads of the last write from
        // reads of the other sources.
        environment.baseDate = [&test](const std::string&) {
            ++test.lastWriteReads;
            return EncodeDateTime(Fields(2019, 5, 3, 10, 15, 42));
        };
        environment.otherDate = [](BaseDateFrom from, const std::string& name) {
            const std::map<std::string, DateFields> taken = {{"A", Fields(2019, 7, 4, 12, 34, 56)},
                                                             {"C", Fields(2020, 1, 1)}};
            // No source but DateTaken has dates here, so DateInName fails for all three rows with
            // that source's own text.
            if (from != BaseDateFrom::DateTaken || !taken.contains(name))
                throw NoBaseDate(filetimes::SourceOf(from).noDate);
            return EncodeDateTime(taken.at(name));
        };
        environment.year = 2024;
        environment.state = "";
        return environment;
    }

    Texts NewDates() const
    {
        Texts texts;
        for (int i = 0; i < rows.count(); ++i)
            texts.push_back(rows[i].newDate);
        return texts;
    }

    // Declared in the order they depend on each other: the environment's lambda refers to the
    // counter, and the behaviour is built last, from the view, rows and environment.
    int lastWriteReads = 0;
    FakeView view;
    PreviewRows rows;
    FakeEnvironment environment;
    FormBehaviour behaviour;
};

TEST_F(BaseDateSourcesTest, TheNewDatesFollowTheSourceAtOnceAndRowsWithoutADateSayWhy)
{
    view.chooseSource(BaseDateFrom::DateTaken);
    EXPECT_EQ(NewDates(), (Texts{"2019/07/04 12:34:56", "no date taken", "2020/01/01 00:00:00"}));
    // One read for each of the three rows, B's failed one included.
    EXPECT_EQ(environment.sources, std::vector<BaseDateFrom>(3, BaseDateFrom::DateTaken));
    EXPECT_TRUE(view.errors.empty());
    EXPECT_EQ(rows[1].oldDate, "2019/05/03 10:15:42");

    view.chooseSource(BaseDateFrom::DateInName);
    EXPECT_EQ(NewDates(), Texts(3, "no date in the name"));

    // Back to the last write: today's New dates, from today's reads.
    view.chooseSource(BaseDateFrom::LastWrite);
    EXPECT_EQ(NewDates(), Texts(3, "2019/05/03 10:15:42"));
    // Three reads for three rows: the two earlier choices of source never asked for the last
    // write.
    EXPECT_EQ(lastWriteReads, 3);
}

TEST_F(BaseDateSourcesTest, TheCheckedComponentsAndTheRandomSpreadWorkOnTheSourcesDates)
{
    view.chooseSource(BaseDateFrom::DateTaken);
    view.texts[2] = {"10", "1"};
    view.setChecked(Component::Days, true);
    // A row without a date still takes its step in the count: A is row 0 and gets day 10, C is row
    // 2 and gets 10 + 2 * 1 = 12.
    EXPECT_EQ(NewDates(), (Texts{"2019/07/10 12:34:56", "no date taken", "2020/01/12 00:00:00"}));

    view.checked = {};
    view.checked[5] = true;
    // With both ends of the spread at 7 the drawn second can only be 7, so the expected texts are
    // exact: 12:34:56 becomes 12:34:07.
    view.texts[5] = {"7", "7"};
    behaviour.FormKeyPress(U'r');
    EXPECT_EQ(NewDates(), (Texts{"2019/07/04 12:34:07", "no date taken", "2020/01/01 00:00:07"}));
}

TEST_F(BaseDateSourcesTest, TheRandomSpreadGivesTheSameDatesReadAheadOrRowByRow)
{
    view.chooseSource(BaseDateFrom::DateTaken);
    view.checked[5] = true;
    view.texts[5] = {"0", "59"};
    behaviour.FormKeyPress(U'r');
    const Texts rowByRow = NewDates();
    ASSERT_EQ(rowByRow[1], "no date taken");

    // This environment hands over the dates itself, in one pass. It never calls make for B, yet C
    // must get the same random second as in the row-by-row pass, so a skipped row may not move the
    // draws of the rows after it.
    FakeEnvironment services;
    services.year = 2024;
    services.ahead = [](const PreviewRows& rows, const RowRecoder& make, const auto& use) {
        for (int i = 0; i < rows.count(); ++i) {
            const DateFields taken = i == 0 ? Fields(2019, 7, 4, 12, 34, 56) : Fields(2020, 1, 1);
            std::string text = i == 1 ? "no date taken" : make(i, EncodeDateTime(taken));
            use(i, text);
        }
    };
    FormBehaviour ahead(view, rows, support::SlashFormat(), services);
    view.form = &ahead;
    ahead.FormKeyPress(U'r');
    EXPECT_EQ(NewDates(), rowByRow);
}

TEST_F(BaseDateSourcesTest, AShiftMovesEveryBaseDateBeforeTheCheckedComponents)
{
    const struct {
        const char* name;
        const char* shift;
        const char* first;
    } kCases[] = {
        {"an hour back", "-1:00:00", "2019/05/03 09:15:42"},
        {"two days and three hours on", "+2 03:00:00", "2019/05/05 13:15:42"},
        {"a day and an hour and a half back", "-1 01:30:00", "2019/05/02 08:45:42"},
        {"zero", "0", "2019/05/03 10:15:42"},
        {"empty", "", "2019/05/03 10:15:42"},
        {"no amount shifts nothing", "1:", "2019/05/03 10:15:42"},
    };
    // The cases share one window and run in order, so they also show that a new shift replaces the
    // last one instead of adding to it: "0" brings back the unshifted date.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        view.typeShift(c.shift);
        EXPECT_EQ(NewDates()[0], c.first);
        EXPECT_TRUE(view.errors.empty());
    }
    // Shifted to the day before, then the hour set: the shift comes first.
    view.typeShift("-1 00:00:00");
    view.texts[3] = {"5", "1"};
    view.setChecked(Component::Hours, true);
    EXPECT_EQ(NewDates(),
              (Texts{"2019/05/02 05:15:42", "2019/05/02 06:15:42", "2019/05/02 07:15:42"}));
    // With any source; a row without a date stays without one.
    view.chooseSource(BaseDateFrom::DateTaken);
    EXPECT_EQ(NewDates(), (Texts{"2019/07/03 05:34:56", "no date taken", "2019/12/31 07:00:00"}));
}

TEST_F(BaseDateSourcesTest, AShiftAppliesToPassesThatReadAhead)
{
    FakeEnvironment services;
    services.year = 2024;
    services.ahead = [](const PreviewRows& rows, const RowRecoder& make, const auto& use) {
        for (int i = 0; i < rows.count(); ++i) {
            // The shift is expected to be applied inside make, as the environment passes the
            // unshifted date: 1 March 2020 00:30 less an hour falls on 29 February, the leap day.
            std::string text = make(i, EncodeDateTime(Fields(2020, 3, 1, 0, 30)));
            use(i, text);
        }
    };
    FormBehaviour ahead(view, rows, support::SlashFormat(), services);
    view.form = &ahead;
    view.typeShift("-1:00");
    EXPECT_EQ(NewDates(), Texts(3, "2020/02/29 23:30:00"));
}

TEST_F(BaseDateSourcesTest, AShiftBeforeTheCalendarsFirstDayIsShownAsAnError)
{
    // 3 May 2019 is only some 737,000 days after 1 January of year 1, so this shift has no valid
    // result. All three rows are affected, but one error is shown and the New dates keep their
    // former texts.
    view.typeShift("-3652059");
    EXPECT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(NewDates(), Texts(3, "2019/05/03 10:15:42"));
}

// The count is the sum over the reasons, 2 + 1 = 3 in the last case. Each reason's own number is
// added in brackets only when there are several, and they keep the order given.
TEST(LeftWithoutDateTextTest, CountsTheFilesAndNamesEachReason)
{
    const struct {
        const char* name;
        std::vector<std::pair<std::string, int>> reasons;
        const char* text;
    } kCases[] = {
        {"one file", {{"no date taken", 1}}, "Start left 1 file as it was: no date taken."},
        {"several files",
         {{"no date in the name", 4}},
         "Start left 4 files as they were: no date in the name."},
        {"two reasons",
         {{"no creation time", 2}, {"no date taken", 1}},
         "Start left 3 files as they were: no creation time (2), no date taken (1)."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LeftWithoutDateText(c.reasons), c.text);
    }
}

// u8string gives char8_t text in C++20, which doesn't convert to std::string by itself; the bytes
// are copied unchanged.
std::string Utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Real files in a folder of the test's own, with the files' dates from the fake's sources.
class StartWithoutDatesTest : public ::testing::Test {
  protected:
    // The folder carries the test's name so that tests don't share files. It must be initialised
    // before the environment, because Services reads it for the state path; the member order below
    // ensures that.
    StartWithoutDatesTest()
        : folder(std::filesystem::temp_directory_path() /
                 (std::string("kairon-sources-") +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          environment(Services(*this)), behaviour(view, rows, support::SlashFormat(), environment)
    {
        // Clears what an interrupted earlier run may have left.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "state");
        // Binary mode keeps "\r\n" as written; text mode on Windows would turn it into "\r\r\n".
        std::ofstream list(folder / "list.txt", std::ios::binary);
        for (const char* name : {"A.jpg", "B.jpg", "C.jpg"}) {
            std::ofstream(folder / name) << name;
            list << Utf8(folder / name) << "\r\n";
        }
        // Flushes the list to disk before FormShow reads the rows from it.
        list.close();
        view.form = &behaviour;
        behaviour.FormShow({Utf8(folder / "list.txt")}, "kairon");
    }
    ~StartWithoutDatesTest() override
    {
        // The error_code overload doesn't throw on a failed removal, which in a destructor would
        // end the whole test program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // B.jpg has no date taken; the others were taken on 4 July 2019 at 12:34:56.
    static FakeEnvironment Services(StartWithoutDatesTest& test)
    {
        FakeEnvironment environment;
        environment.state = Utf8(test.folder / "state");
        environment.otherDate = [](BaseDateFrom from, const std::string& name) {
            if (std::filesystem::path(name).filename() == "B.jpg")
                throw NoBaseDate(filetimes::SourceOf(from).noDate);
            return EncodeDateTime(Fields(2019, 7, 4, 12, 34, 56));
        };
        return environment;
    }

    Texts OldDates() const
    {
        Texts texts;
        for (int i = 0; i < rows.count(); ++i)
            texts.push_back(rows[i].oldDate);
        return texts;
    }

    std::filesystem::path folder;
    FakeView view;
    PreviewRows rows;
    FakeEnvironment environment;
    FormBehaviour behaviour;
};

TEST_F(StartWithoutDatesTest, StartLeavesTheFilesWithoutADateSaysSoOnceAndCtrlZTakesBackTheRest)
{
    ASSERT_EQ(rows.count(), 3);
    const Texts before = OldDates();
    view.chooseSource(BaseDateFrom::DateTaken);
    behaviour.StartButtonClick();
    // B keeps the old date it had before Start, while A and C now show the date taken as their old
    // one.
    EXPECT_EQ(OldDates(), (Texts{"2019/07/04 12:34:56", before[1], "2019/07/04 12:34:56"}));
    EXPECT_EQ(view.messages, Texts{"Start left 1 file as it was: no date taken."});
    EXPECT_TRUE(view.errors.empty());
    EXPECT_EQ(rows[1].newDate, "no date taken");

    EXPECT_TRUE(behaviour.UndoLastStart());
    EXPECT_EQ(OldDates(), before);
    // Still the one message from Start: undo adds none.
    EXPECT_EQ(view.messages.size(), 1u);
}

TEST_F(StartWithoutDatesTest, WithTheLastWriteAndNoShiftStartSaysNothingMore)
{
    view.setChecked(Component::Days, true);
    view.setFieldText(Component::Days, Field::Start, "9");
    behaviour.StartButtonClick();
    // Cuts "yyyy/mm/dd" down to its day. Row 2 counts on from 9 to 11, a day that every month has,
    // so the check holds whatever the file's month.
    EXPECT_EQ(OldDates()[2].substr(0, 10).substr(8), "11");
    EXPECT_TRUE(view.messages.empty());
    EXPECT_TRUE(view.errors.empty());
    // Compares with a list of the same length, so the source of each read is checked without
    // fixing how many reads Start makes.
    EXPECT_EQ(environment.sources,
              std::vector<BaseDateFrom>(environment.sources.size(), BaseDateFrom::LastWrite));
}

} // namespace
} // namespace kairon::behaviour
