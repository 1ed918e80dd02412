/*
 * Calls the handlers of FormBehaviour the way a window would, then checks what arrived in a fake
 * view, the preview rows and a fake environment. Changes made through the view's setters come back
 * into the behaviour by way of view.form, so one act can set off a nested reaction, and the
 * fixtures set that pointer before they act. The first fixture answers base dates from memory and
 * counts them, so the count tells how many passes ran and how far. The later two fixtures create
 * real files, fill the rows through FormShow and let Start and the take-back work on the disk.
 */
#include "behaviour/FormBehaviour.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/NameLength.h"
#include "filetimes/FileDates.h"
#include "filetimes/FileTimes.h"
#include "filetimes/JournalDetail.h"
#include "filetimes/TakeBack.h"
#include "support/Dates.h"
#include "support/FakeEnvironment.h"
#include "support/FakeWindow.h"

// The window's decisions, driven through a recording view without any toolkit.
namespace kairon::behaviour {
namespace {

using support::Fields;
using Texts = std::vector<std::string>;
using support::FakeEnvironment;
using support::FakeView;

// Three files, all last written on 3 May 2019 at 10:15:42; every read is counted.
class FormBehaviourTest : public ::testing::Test {
  protected:
    // MadeUp receives the fixture while it is still being built. Its lambda only stores the
    // reference and uses it once a base date is asked for, and the members it touches, reads and
    // failing, are declared ahead of environment.
    FormBehaviourTest()
        : environment(MadeUp(*this)), behaviour(view, rows, support::SlashFormat(), environment)
    {
        // The view reports its changes to the behaviour named here; without this link a text set
        // through setFieldText would set off no reaction.
        view.form = &behaviour;
        // B's old date differs from the base date that the environment gives for it, and its year
        // lies below 1980, the lowest value the Years field takes. The clamping test relies on
        // that.
        rows.assign({{"A", "2019/05/03 10:15:42", "2019/05/03 10:15:42"},
                     {"B", "1975/06/07 08:09:10", "1975/06/07 08:09:10"},
                     {"C", "2019/05/03 10:15:42", "2019/05/03 10:15:42"}});
    }

    Texts NewDates() const
    {
        Texts texts;
        for (int i = 0; i < rows.count(); ++i)
            texts.push_back(rows[i].newDate);
        return texts;
    }

    // Every BaseDate read is counted; the file named `failing` cannot be read.
    static FakeEnvironment MadeUp(FormBehaviourTest& test)
    {
        FakeEnvironment environment;
        // The read is counted before the name is compared, so a failing read counts too: with B
        // failing, a pass over A, B and C ends with a count of 2.
        environment.baseDate = [&test](const std::string& name) {
            ++test.reads;
            if (test.failing == name)
                throw std::runtime_error("Invalid argument to date encode");
            return EncodeDateTime(Fields(2019, 5, 3, 10, 15, 42));
        };
        environment.year = 2024;
        environment.state = "";
        return environment;
    }

    int reads = 0;
    std::string failing;
    FakeView view;
    PreviewRows rows;
    FakeEnvironment environment;
    // Members are built in the order of their declaration, so behaviour has to stay below the
    // view, the rows and the environment it is constructed from.
    FormBehaviour behaviour;
};

// Row i gets the day start + i * increment, with the rest of the date taken from the base date:
// start 1 and increment 1 turn 3 May into 1, 2 and 3 May. Once the box is cleared, a new pass
// gives the base date back unchanged.
TEST_F(FormBehaviourTest, CheckingAComponentFocusesItsStartFieldAndRecomputes)
{
    // The first index is the component, from years at 0 to seconds at 5; the second is 0 for the
    // start and 1 for the increment. Writing the arrays directly sets off no handler, so the test
    // decides when the reaction comes.
    view.texts[2][0] = "1";
    view.checked[2] = true;
    behaviour.ComponentCheckBoxClick(Component::Days);
    EXPECT_EQ(view.focus, "2 start");
    EXPECT_EQ(view.tabStops[2], (std::array<bool, 2>{true, true}));
    EXPECT_EQ(NewDates(),
              (Texts{"2019/05/01 10:15:42", "2019/05/02 10:15:42", "2019/05/03 10:15:42"}));

    view.checked[2] = false;
    // A marker that is no real control: clearing a box must leave the focus wherever it was.
    view.focus = "somewhere";
    behaviour.ComponentCheckBoxClick(Component::Days);
    EXPECT_EQ(view.focus, "somewhere");
    EXPECT_EQ(view.tabStops[2], (std::array<bool, 2>{false, false}));
    EXPECT_EQ(NewDates()[0], "2019/05/03 10:15:42");
}

// The handler checks the box of its component, and that change is itself a click that runs a pass
// with the new increment; then the handler runs its own. The third row shows the result: 1 + 2 * 2
// = 5 May.
TEST_F(FormBehaviourTest, AnIncrementChangeChecksItsComponentAndRecomputesTwice)
{
    view.setFieldText(Component::Days, Field::Increment, "2");
    EXPECT_TRUE(view.checked[2]);
    EXPECT_EQ(view.focus, "2 start");
    EXPECT_EQ(reads, 6); // two passes over three rows
    EXPECT_EQ(environment.sources,
              (std::vector<filetimes::BaseDateFrom>(6, filetimes::BaseDateFrom::LastWrite)));
    EXPECT_EQ(NewDates()[2], "2019/05/05 10:15:42");

    // With the box already checked there is no nested click, so a single pass of three reads
    // remains and the focus stays in the field being typed in.
    reads = 0;
    view.focus = "2 increment";
    view.setFieldText(Component::Days, Field::Increment, "3");
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(view.focus, "2 increment");
}

// A start value differs from an increment in that it does not check its own box: while Years is
// unchecked the new text reads no file at all.
TEST_F(FormBehaviourTest, AStartChangeRecomputesOnlyWhenItsComponentIsChecked)
{
    view.setFieldText(Component::Years, Field::Start, "2010");
    EXPECT_EQ(reads, 0);
    // Set directly, so that checking the box adds no pass of its own and the three reads below
    // belong to the text change alone.
    view.checked[0] = true;
    view.setFieldText(Component::Years, Field::Start, "");
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(NewDates()[0], "1980/05/03 10:15:42"); // no number reads as the minimum
}

TEST_F(FormBehaviourTest, APassReadsEachControlOnceWhateverTheNumberOfRows)
{
    std::vector<PreviewRow> many;
    for (int i = 0; i < 200; ++i)
        many.push_back({"F" + std::to_string(i), "2019/05/03 10:15:42", "2019/05/03 10:15:42"});
    rows.assign(std::move(many));
    view.checked[5] = true;
    view.texts[5] = {"0", "1"};
    view.controlReads = 0;
    behaviour.StartSpinEditChange(Component::Seconds);
    EXPECT_EQ(view.controlReads, 1 + 18); // its own box, then six boxes and twelve fields
    // The last row has index 199, so it gets second 0 + 199 * 1. That is 3 minutes 19 seconds,
    // carried over into the minutes: 10:15:00 becomes 10:18:19. The 42 seconds of the base date
    // are replaced by the start value.
    EXPECT_EQ(NewDates()[199], "2019/05/03 10:18:19");
    view.controlReads = 0;
    behaviour.FormKeyPress(U'r');
    EXPECT_EQ(view.controlReads, 18);
}

// The pass begun by the nested click reads A, then fails on B. The error is shown there, and the
// increment handler that caused the click must notice and give up, or the same failure would be
// shown a second time.
TEST_F(FormBehaviourTest, AnErrorInANestedReactionIsShownOnceAndEndsTheOuterOne)
{
    failing = "B";
    view.setFieldText(Component::Days, Field::Increment, "2");
    EXPECT_EQ(view.errors, Texts{"Invalid argument to date encode."});
    EXPECT_TRUE(view.checked[2]);
    EXPECT_EQ(reads, 2); // the outer pass never ran
    // Rows are filled in as the pass goes along, so A keeps the date it got before B failed.
    EXPECT_EQ(NewDates()[0], "2019/05/01 10:15:42");
}

// A final letter or digit gets a full stop. A text ending in a full stop, a comma or a blank stays
// as it is, and so does an empty one, which has no last character to look at.
TEST(ErrorBoxTextTest, FullStopRule)
{
    EXPECT_EQ(ErrorBoxText("ends in a letter"), "ends in a letter.");
    EXPECT_EQ(ErrorBoxText("ends in 7"), "ends in 7.");
    EXPECT_EQ(ErrorBoxText("already."), "already.");
    EXPECT_EQ(ErrorBoxText("a comma,"), "a comma,");
    EXPECT_EQ(ErrorBoxText("Error "), "Error ");
    EXPECT_EQ(ErrorBoxText(""), "");
}

// The start fields take the parts of the selected row's old date, here B's 1975/06/07 08:09:10.
// The year is raised to 1980 and the month loses its leading zero. No component is checked, so
// filling the fields reads no file.
TEST_F(FormBehaviourTest, LoadStartValuesClampsTheYearAndFocusesTheList)
{
    view.selected = 1;
    behaviour.PreviewListViewClick();
    EXPECT_EQ(view.texts[0][0], "1980");
    EXPECT_EQ(view.texts[1][0], "6");
    EXPECT_EQ(view.texts[5][0], "10");
    EXPECT_EQ(view.focus, "list");
    EXPECT_EQ(reads, 0);

    // With the Minutes box checked, a key pressed on row A of 2019 leaves the year at the 1980
    // loaded before and does not move the focus.
    view.checked[4] = true;
    view.selected = 0;
    view.focus = "elsewhere";
    behaviour.PreviewListViewKeyDown(Key::Other, false);
    EXPECT_EQ(view.texts[0][0], "1980");
    EXPECT_EQ(view.focus, "elsewhere");
}

// A move past either end of the list, or with no row selected (-1), must leave the order alone
// rather than wrap round or index outside the rows.
TEST_F(FormBehaviourTest, CtrlUpAndDownMoveTheSelectedRowWithinTheList)
{
    const struct {
        const char* name;
        int selected;
        Key key;
        Texts names;
    } kCases[] = {
        {"Ctrl+Up on B", 1, Key::Up, {"B", "A", "C"}},
        {"Ctrl+Down on B", 1, Key::Down, {"A", "C", "B"}},
        {"Ctrl+Up on the first row", 0, Key::Up, {"A", "B", "C"}},
        {"Ctrl+Down on the last row", 2, Key::Down, {"A", "B", "C"}},
        {"no row selected", -1, Key::Down, {"A", "B", "C"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        rows.assign({{"A", "2019/05/03 10:15:42", "n0"},
                     {"B", "1975/06/07 08:09:10", "n1"},
                     {"C", "2019/05/03 10:15:42", "n2"}});
        view.selected = c.selected;
        behaviour.PreviewListViewKeyDown(c.key, true);
        EXPECT_EQ((Texts{rows.fileName(0), rows.fileName(1), rows.fileName(2)}), c.names);
        // Only the files change places; the new dates stay with their positions. Moving a file is
        // therefore how the user chooses which date of the series it gets.
        EXPECT_EQ(NewDates(), (Texts{"n0", "n1", "n2"}));
    }
}

TEST_F(FormBehaviourTest, TheLettersRAndU)
{
    view.checked[2] = true;
    behaviour.FormKeyPress(U'u');
    EXPECT_FALSE(behaviour.autoUpdate());
    EXPECT_EQ(view.caption, kAutoUpdatingOff);
    EXPECT_EQ(reads, 0);
    // Capitals do nothing. Had U switched updating back on, a pass would have been counted here,
    // and the next small u would have switched it off instead of on.
    behaviour.FormKeyPress(U'U');
    behaviour.FormKeyPress(U'R');
    EXPECT_EQ(reads, 0);
    // Switching back on recomputes at once, because the preview may have fallen behind the fields
    // while updating was off.
    behaviour.FormKeyPress(U'u');
    EXPECT_EQ(view.caption, kAutoUpdatingOn);
    EXPECT_EQ(reads, 3);
    behaviour.FormKeyPress(U'r');
    EXPECT_EQ(reads, 6);
}

TEST_F(FormBehaviourTest, StartIsEnabledWhileAnyTimeKindIsChecked)
{
    view.timeKinds = {false, false, false};
    // The handler looks at all three boxes, not just the one it is named after, so one kind left
    // checked is enough to keep Start enabled.
    behaviour.cbLastWriteClick();
    EXPECT_FALSE(view.startEnabled);
    view.timeKinds = {true, false, false};
    behaviour.cbLastWriteClick();
    EXPECT_TRUE(view.startEnabled);
}

// Each box stands for its own kind: Start writes exactly the kinds whose boxes are checked.
TEST_F(FormBehaviourTest, StartWritesTheKindsOfTheCheckedBoxes)
{
    environment.state = "";
    // With no rows Start has no file to write, yet it still hands the chosen kinds to the
    // environment, which is all this test looks at.
    rows.assign({});
    for (const auto& row : filetimes::kTimeKinds) {
        SCOPED_TRACE(row.caption);
        view.timeKinds = filetimes::TimeKinds::None();
        view.timeKinds[row.kind] = true;
        behaviour.StartButtonClick();
        // Stops the test before back() is called on an empty vector, which would be undefined
        // behaviour.
        ASSERT_FALSE(environment.startedKinds.empty());
        const filetimes::TimeKinds kinds = environment.startedKinds.back();
        // Compares every kind in both directions, so two boxes that were swapped would show up as
        // one kind missing and another one too many.
        for (const auto& other : filetimes::kTimeKinds)
            EXPECT_EQ(kinds[other.kind], other.kind == row.kind) << other.caption;
    }
    view.timeKinds = {true, false, true};
    behaviour.StartButtonClick();
    EXPECT_EQ(environment.startedKinds.back(), (filetimes::TimeKinds{true, false, true}));
}

// The Windows texts; the Linux ones are in ProgramStartTest.
TEST_F(FormBehaviourTest, TheCommandLineCheck)
{
    // Set after the behaviour was built and still effective: the platform is looked up when the
    // command line is checked, not stored at construction.
    environment.system = Platform::Windows;
    EXPECT_FALSE(behaviour.CheckCommandLine({}));
    EXPECT_FALSE(behaviour.CheckCommandLine({"no such list.tmp"}));
    EXPECT_EQ(view.messages,
              (Texts{"List file not specified. Make sure you have specified %UL in the "
                     "Parameters: field of Kairon in the Button Bar or the Start Menu. Exiting.",
                     "List file \"no such list.tmp\" not found. Make sure you have specified %UL "
                     "in the Parameters: field of Kairon in the Button Bar or the Start Menu. "
                     "Exiting."}));
}

TEST_F(FormBehaviourTest, NothingReactsWhileABoxIsShown)
{
    failing = "B";
    view.checked[2] = true;
    // Runs while the error box is open and plays what could still reach the window then: a letter
    // key, a field change and a click.
    view.whileShown = [this] {
        behaviour.FormKeyPress(U'u');
        view.setFieldText(Component::Hours, Field::Increment, "5");
        behaviour.ComponentCheckBoxClick(Component::Days);
    };
    behaviour.ComponentCheckBoxClick(Component::Days);
    EXPECT_EQ(view.errors, Texts{"Invalid argument to date encode."});
    // One pass that stopped at B. A second pass started from behind the box would have raised this
    // count and shown another error.
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(behaviour.autoUpdate());
    EXPECT_FALSE(view.checked[3]); // the change behind the box checked nothing

    // Once the box is closed, the window reacts again.
    behaviour.FormKeyPress(U'u');
    EXPECT_FALSE(behaviour.autoUpdate());
}

TEST_F(FormBehaviourTest, PassesReadTheFilesAheadWhenTheWindowCan)
{
    int batches = 0;
    FakeEnvironment services;
    // Any row read singly throws, and that would surface as an error in the view; the empty error
    // list below thus shows that the passes went through ahead alone.
    services.baseDate = [](const std::string&) -> DateTimeValue {
        throw std::logic_error("read one by one");
    };
    services.year = 2024;
    // Stands in for reading many files at once: make turns a row's base date into the text of its
    // new date, and use stores that text in the row. Here both run row by row on one thread.
    services.ahead = [&](const PreviewRows& rows, const auto& make, const auto& use) {
        ++batches;
        for (int i = 0; i < rows.count(); ++i) {
            std::string text = make(i, EncodeDateTime(Fields(2020, 1, 1)));
            use(i, text);
        }
    };
    FormBehaviour ahead(view, rows, support::SlashFormat(), services);
    // The view has to report to this second behaviour now; otherwise its changes would go to the
    // fixture's own one, which reads single files.
    view.form = &ahead;
    view.checked[0] = true;
    ahead.ComponentCheckBoxClick(Component::Years);
    ahead.FormKeyPress(U'r');
    EXPECT_EQ(batches, 2);
    EXPECT_TRUE(view.errors.empty());
    // The year comes from the Years fields and everything else from the base date 2020/01/01. The
    // source is noted once for each pass here, not once for each row.
    EXPECT_EQ(NewDates()[1], "2003/01/01 00:00:00");
    // Both passes read from the window's source: the last write.
    EXPECT_EQ(services.sources,
              (std::vector<filetimes::BaseDateFrom>(2, filetimes::BaseDateFrom::LastWrite)));
}

TEST_F(FormBehaviourTest, ANameTooLongToOpenIsShortenedInItsBox)
{
    const std::string name(PathLimit(filetimes::kPathStyle) + 10, 'x');
    EXPECT_FALSE(behaviour.CheckCommandLine({name}));
    ASSERT_EQ(view.messages.size(), 1u);
    // The full name must not occur anywhere in the message, since a name of this length would
    // swell the box; the form made by ShownName takes its place.
    EXPECT_EQ(view.messages[0].find(name), std::string::npos);
    EXPECT_NE(view.messages[0].find(ShownName(name, filetimes::kPathStyle)), std::string::npos);
}

TEST_F(FormBehaviourTest, TheUserStopsTheBoxesOfAStartsFailuresAndSeesTheRestListedAtItsEnd)
{
    // A, B and C do not exist: each fails in the write pass and again in the refresh.
    const Texts failures = {"Error opening A", "Error opening B", "Error opening C",
                            "Error opening A", "Error opening B", "Error opening C"};
    behaviour.StartButtonClick();
    EXPECT_EQ(view.messages, failures);
    // The first failure comes in a plain box. From the second on, each box carries the button that
    // stops them, so five of the six offer it.
    EXPECT_EQ(view.offeredToStop, Texts(failures.begin() + 1, failures.end()));

    // The second box's other button: the rest come in one box at the end of the Start.
    view.messages.clear();
    view.offeredToStop.clear();
    view.stopFailureBoxes = true;
    behaviour.StartButtonClick();
    // Stopping at B leaves four failures for the list: C from the write pass and all three from
    // the refresh. Both passes of one Start therefore share the same count and the same answer.
    EXPECT_EQ(view.offeredToStop, Texts{"Error opening B"});
    EXPECT_EQ(view.messages,
              (Texts{"Error opening A", "Error opening B",
                     "Not shown in boxes of their own:\nError opening C\nError opening A\n"
                     "Error opening B\nError opening C"}));

    // The next Start shows its failures one by one again.
    view.messages.clear();
    view.stopFailureBoxes = false;
    behaviour.StartButtonClick();
    EXPECT_EQ(view.messages, failures);
}

// The three callbacks are the plain box, the box that offers to stop and the closing list. The
// first two write to the same vector, which keeps the order in which the boxes appeared.
TEST(FailureBoxesTest, ThousandsOfFailuresNeedTwoBoxesAndAListOfTheFirst)
{
    Texts shown, listed;
    int offered = 0;
    FailureBoxes boxes([&](const std::string& text) { shown.push_back(text); },
                       [&](const std::string& text) {
                           shown.push_back(text);
                           // Answers yes to stopping on the first offer. If a further box were
                           // offered, it would get a no and appear among the shown texts.
                           return ++offered == 1;
                       },
                       [&](const std::string& text) { listed.push_back(text); });
    for (int i = 0; i < 4900; ++i)
        boxes.report("Error setting time of f" + std::to_string(i));
    boxes.finish();
    // A second finish must add nothing: what was held back has already been listed, so there is
    // still one list afterwards.
    boxes.finish();
    EXPECT_EQ(shown, (Texts{"Error setting time of f0", "Error setting time of f1"}));
    ASSERT_EQ(listed.size(), 1u);
    std::string expected = "Not shown in boxes of their own:";
    for (size_t i = 2; i < 2 + kFailuresListed; ++i)
        expected += "\nError setting time of f" + std::to_string(i);
    // Of 4900 failures two had boxes, which leaves 4898. The first kFailuresListed of them are
    // spelled out and the others are only counted, so the length of the list is bounded however
    // many files fail.
    expected += "\nand " + std::to_string(4900 - 2 - kFailuresListed) + " more";
    EXPECT_EQ(listed[0], expected);
}

TEST_F(FormBehaviourTest, CtrlZWithNoStartBeeps)
{
    EXPECT_FALSE(behaviour.UndoLastStart());
    EXPECT_EQ(view.beeps, 1);
    EXPECT_TRUE(view.messages.empty());
}

// In C++20 u8string returns char8_t text, which does not convert to std::string, so the units are
// copied one by one. Plain string() could use a local code page on Windows and lose characters of
// the path.
std::string Utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// Start and Ctrl+Z on three real files written a moment ago, the journals in the test's
// own folder.
class StartAndTakeBackTest : public ::testing::Test {
  protected:
    // The folder carries the name of the running test, so tests run side by side do not share
    // files. It is emptied first because an aborted run may have left files and journals behind,
    // which Ctrl+Z would then find.
    StartAndTakeBackTest()
        : folder(std::filesystem::temp_directory_path() /
                 (std::string("kairon-behaviour-") +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          environment(Services(folder / "state")),
          behaviour(view, rows, support::SlashFormat(), environment)
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "state");
        std::ofstream list(folder / "list.txt", std::ios::binary);
        for (const char* name : {"A.jpg", "B.jpg", "C.jpg"}) {
            std::ofstream(folder / name) << name;
            list << Utf8(folder / name) << "\r\n";
        }
        // The list must be closed before FormShow opens it, or its last lines could still be
        // waiting in the stream's buffer.
        list.close();
        view.form = &behaviour;
        behaviour.FormShow({Utf8(folder / "list.txt")}, "kairon");
        // Taken after FormShow has filled the rows and before any Start, so it is the state that a
        // complete take-back has to bring back.
        original = OldDates();
    }
    ~StartAndTakeBackTest() override
    {
        // The overload with an error code does not report a failed removal by throwing, which
        // inside a destructor would end the whole test program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static FakeEnvironment Services(const std::filesystem::path& state)
    {
        FakeEnvironment environment;
        environment.state = Utf8(state);
        return environment;
    }

    Texts OldDates() const
    {
        Texts texts;
        for (int i = 0; i < rows.count(); ++i)
            texts.push_back(rows[i].oldDate);
        return texts;
    }
    // The days of the month of the Old dates ("yyyy/mm/dd hh:mm:ss").
    Texts OldDays() const
    {
        Texts days;
        for (const std::string& text : OldDates())
            days.push_back(text.substr(8, 2));
        return days;
    }

    // The box is checked first because a start value recomputes only for a checked component. The
    // new dates are then ready when Start writes them: day 9 gives the three files days 9, 10 and
    // 11.
    void startWithDay(const std::string& day)
    {
        view.setChecked(Component::Days, true);
        view.setFieldText(Component::Days, Field::Start, day);
        behaviour.StartButtonClick();
    }

    std::filesystem::path folder;
    FakeView view;
    PreviewRows rows;
    FakeEnvironment environment;
    FormBehaviour behaviour;
    Texts original;
};

TEST_F(StartAndTakeBackTest, EachCtrlZTakesBackTheLastStartLeft)
{
    ASSERT_EQ(rows.count(), 3);
    startWithDay("9");
    const Texts first = OldDates();
    EXPECT_EQ(OldDays(), (Texts{"09", "10", "11"}));
    // Days 20 to 22 exist in every month, so no date runs over into the next one, whatever the day
    // on which the test runs.
    startWithDay("20");
    EXPECT_EQ(OldDays(), (Texts{"20", "21", "22"}));

    EXPECT_TRUE(behaviour.UndoLastStart());
    EXPECT_EQ(OldDates(), first);
    EXPECT_TRUE(behaviour.UndoLastStart());
    EXPECT_EQ(OldDates(), original);
    EXPECT_EQ(view.beeps, 0);
    // Two Starts, two take-backs: the third call finds nothing left, returns false and beeps
    // instead of showing a message.
    EXPECT_FALSE(behaviour.UndoLastStart());
    EXPECT_EQ(view.beeps, 1);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_TRUE(view.errors.empty());
}

TEST_F(StartAndTakeBackTest, AStartEndedByANewDateIsTakenBackAsFarAsItWent)
{
    view.setChecked(Component::Days, true);
    view.setFieldText(Component::Days, Field::Start, "9");
    // This has to come after the field change, whose pass would otherwise overwrite the text.
    // Start writes A, then fails on B's text and never gets to C.
    rows.setNewDate(1, "not a date");
    behaviour.StartButtonClick();
    ASSERT_EQ(view.errors.size(), 1u);
    // Rereads the files by hand, so that the next check looks at the disk and not at what the rows
    // held before the Start broke off.
    filetimes::RefreshOldDates(rows, behaviour.format(), [](const std::string&) {});
    EXPECT_EQ(OldDays()[0], "09");

    EXPECT_TRUE(behaviour.UndoLastStart());
    EXPECT_EQ(OldDates(), original);
    EXPECT_EQ(view.beeps, 0);
}

TEST_F(StartAndTakeBackTest, ATakeBackThatCouldNotFinishIsTriedAgain)
{
    startWithDay("9");
    // Without its write permission B cannot be opened for setting its date, while A and C still
    // can.
    const auto readOnly = [&](bool on) {
        std::filesystem::permissions(folder / "B.jpg", std::filesystem::perms::owner_write,
                                     on ? std::filesystem::perm_options::remove
                                        : std::filesystem::perm_options::add);
    };
    readOnly(true);
    // Returns true although B failed, since there was a Start to take back. A and C are restored
    // and B stays on record for another try.
    EXPECT_TRUE(behaviour.UndoLastStart());
    // Reported once by the take-back; the refresh then shows the date it still holds.
    const std::string failed = "Error opening " + rows.fileName(1);
    EXPECT_EQ(view.messages, (Texts{failed, filetimes::kTakeBackUnfinished}));
    EXPECT_EQ(OldDays()[0], original[0].substr(8, 2));
    EXPECT_EQ(OldDates()[1], rows[1].newDate);
    EXPECT_EQ(OldDays()[2], original[2].substr(8, 2));

    readOnly(false);
    view.messages.clear();
    // Only B is still to be done. When it succeeds the record is used up, so the call after it
    // beeps.
    EXPECT_TRUE(behaviour.UndoLastStart());
    EXPECT_EQ(OldDates(), original);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_FALSE(behaviour.UndoLastStart());
    EXPECT_EQ(view.beeps, 1);
}

// Start and Ctrl+Z over enough real files for the file layer to tell its progress a few
// times, by a steady clock that moves on 400 ms at every reading: each action is long.
class LongPassTest : public ::testing::Test {
  protected:
    // More than two full steps of 64 files and one partial step, so the progress goes 64, 128,
    // 150.
    static constexpr int kFiles = 150;

    LongPassTest()
        : folder(std::filesystem::temp_directory_path() /
                 (std::string("kairon-long-pass-") +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          environment(Services(folder / "state", &now)),
          behaviour(view, rows, support::SlashFormat(), environment)
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "state");
        std::ofstream list(folder / "list.txt", std::ios::binary);
        for (int i = 0; i < kFiles; ++i) {
            const auto name = folder / ("IMG_" + std::to_string(1000 + i) + ".jpg");
            std::ofstream(name) << i;
            list << Utf8(name) << "\r\n";
        }
        list.close();
        view.form = &behaviour;
        behaviour.FormShow({Utf8(folder / "list.txt")}, "kairon");
        view.setChecked(Component::Days, true);
        view.setFieldText(Component::Days, Field::Start, "9");
    }
    ~LongPassTest() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static FakeEnvironment Services(const std::filesystem::path& state, int64_t* now)
    {
        FakeEnvironment environment;
        environment.state = Utf8(state);
        // The clock works on the fixture's own counter through the pointer, so time moves on only
        // when someone reads it and the progress texts come out the same on every machine.
        environment.steadyClock = [now] { return *now += 400; };
        return environment;
    }

    // The progress shown so far, each text once, in order.
    Texts ShownOnce() const
    {
        Texts once;
        // Drops a text only when it equals the one just before. The same text from a later phase
        // stays, as with the two readings of 150 files in one Start.
        for (const std::string& text : view.progress)
            if (once.empty() || once.back() != text)
                once.push_back(text);
        return once;
    }

    std::filesystem::path folder;
    int64_t now = 0;
    FakeView view;
    PreviewRows rows;
    FakeEnvironment environment;
    FormBehaviour behaviour;
};

TEST_F(LongPassTest, StartAndCtrlZShowHowFarTheyHaveComeAndEndIt)
{
    ASSERT_EQ(rows.count(), kFiles);
    // The first reading of the list is long too.
    EXPECT_EQ(view.progress.back(), "Reading the dates: 150 of 150 files");
    // The fixture also recomputed the new dates after FormShow, and those passes added no progress
    // of their own.
    EXPECT_EQ(view.progressEnded, 1);

    view.progress.clear();
    behaviour.StartButtonClick();
    // The look before, the writes and the refresh, in steps of 64 files; the first second
    // (the clock's first three readings) shows nothing.
    EXPECT_EQ(ShownOnce(),
              (Texts{"Reading the dates: 150 of 150 files", "Setting the dates: 64 of 150 files",
                     "Setting the dates: 128 of 150 files", "Setting the dates: 150 of 150 files",
                     "Reading the dates: 64 of 150 files", "Reading the dates: 128 of 150 files",
                     "Reading the dates: 150 of 150 files"}));
    EXPECT_EQ(view.progressEnded, 2);
    EXPECT_EQ(rows[0].oldDate.substr(8, 2), "09");

    view.progress.clear();
    EXPECT_TRUE(behaviour.UndoLastStart());
    // Each action measures its time afresh. After the start, 64 files come at 400 ms and 128 at
    // 800 ms, both still within the first second; 150 files come at 1200 ms and are the first text
    // shown.
    EXPECT_EQ(ShownOnce(),
              (Texts{"Setting the dates: 150 of 150 files", "Reading the dates: 64 of 150 files",
                     "Reading the dates: 128 of 150 files",
                     "Reading the dates: 150 of 150 files"}));
    // One progress for the files given back and the refresh after.
    EXPECT_EQ(view.progressEnded, 3);
    EXPECT_NE(rows[0].oldDate.substr(8, 2), "09");
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(LongPassTest, WhileAPassRunsTheUsersActsReachNothing)
{
    // The new dates are copied before the Start, as the r key or a moved row during the pass could
    // change them.
    const Texts before = [&] {
        Texts dates;
        for (int i = 0; i < rows.count(); ++i)
            dates.push_back(rows[i].newDate);
        return dates;
    }();
    int acts = 0;
    // The view calls this whenever progress is shown, in the middle of the running Start. It tries
    // a second Start, a take-back, a recomputation, a row move and closing the window.
    view.whileProgress = [&] {
        ++acts;
        behaviour.StartButtonClick();
        behaviour.UndoLastStart();
        behaviour.FormKeyPress(U'r');
        behaviour.PreviewListViewKeyDown(Key::Down, true);
        behaviour.CloseClick();
    };
    behaviour.StartButtonClick();
    // Makes sure the acts really took place; without it the checks below would also pass if no
    // progress had been shown.
    EXPECT_GT(acts, 0);
    EXPECT_EQ(environment.startedKinds.size(), 1u);
    EXPECT_FALSE(view.endAsked);
    EXPECT_EQ(view.beeps, 0);
    EXPECT_EQ(rows.count(), kFiles);
    for (int i = 0; i < rows.count(); ++i)
        ASSERT_EQ(rows[i].newDate, before[i]) << i;

    // Once it is over, the user acts again.
    view.whileProgress = nullptr;
    EXPECT_TRUE(behaviour.UndoLastStart());
    // Just one Start can be taken back, so the one attempted during the pass left no record
    // behind.
    EXPECT_FALSE(behaviour.UndoLastStart());
    EXPECT_EQ(view.beeps, 1);
}

TEST_F(LongPassTest, AShortPassShowsNothing)
{
    // A clock that stands still makes every action take no time at all. The behaviour reads it
    // through the environment at each use, so replacing it after construction works.
    environment.steadyClock = [] { return int64_t{7}; };
    view.progress.clear();
    const int ended = view.progressEnded;
    behaviour.StartButtonClick();
    EXPECT_TRUE(behaviour.UndoLastStart());
    // Where no progress was begun none may be ended either; the count is compared with its earlier
    // value because FormShow has already ended one.
    EXPECT_TRUE(view.progress.empty());
    EXPECT_EQ(view.progressEnded, ended);
}

} // namespace
} // namespace kairon::behaviour
