#include "behaviour/Startup.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filetimes/Journal.h"
#include "support/FakeEnvironment.h"
#include "support/FakeWindow.h"

// The program's start, the same for both windows, on a window without a toolkit: real files
// in the test's folder, the clock, the seed and the state folder made up.
namespace kairon::behaviour {
namespace {

using support::FakeEnvironment;
using support::FakeView;
using Texts = std::vector<std::string>;

std::string Utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// A window made by the start, kept here so the test can look at it after the start ended.
struct MadeWindow : FakeView {
    explicit MadeWindow(Environment& environment) : behaviourOf(*this, rows, environment)
    {
        form = &behaviourOf;
    }
    void showAt(Point topLeft) override
    {
        rowsWhenShown = rows.count();
        FakeView::showAt(topLeft);
    }
    PreviewRows rows;
    FormBehaviour behaviourOf;
    int rowsWhenShown = -1; // the rows filled when the window showed; -1 while it has not
};

class ProgramStartTest : public ::testing::Test {
  protected:
    ProgramStartTest()
        : folder(std::filesystem::temp_directory_path() /
                 (std::string("kairon-start-") +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "state");
        environment.state = Utf8(folder / "state");
        // The FileList names files relative to the current folder, which the files are opened by.
        std::filesystem::current_path(folder);
        environment.clock = filetimes::ExactTime{2000000000, 0};
        // A steady clock that stands still: no pass is long unless a test moves it.
        environment.steadyClock = [] { return int64_t{0}; };
    }
    ~ProgramStartTest() override
    {
        std::error_code ignored;
        std::filesystem::current_path(before, ignored);
        std::filesystem::remove_all(folder, ignored);
    }

    // A list file of new files with those names in the test's folder.
    std::string ListOf(const std::vector<std::string>& names)
    {
        std::ofstream list(folder / "list.txt", std::ios::binary);
        for (const std::string& name : names) {
            std::ofstream(folder / name) << name;
            list << Utf8(folder / name) << "\n";
        }
        return Utf8(folder / "list.txt");
    }

    int Run(std::span<const StartMode> modes = {},
            std::optional<OtherWindow> other = std::nullopt)
    {
        return RunProgram(
            environment,
            [this, other](Environment& env) {
                auto made = std::make_unique<MadeWindow>(env);
                window = made.get();
                auto kept_window = std::make_unique<Kept>(std::move(made), kept);
                kept_window->other = other;
                return std::unique_ptr<ProgramWindow>(std::move(kept_window));
            },
            modes);
    }

    // The window the start owns and destroys, handing every call on to the one the test keeps.
    struct Kept : ProgramWindow {
        Kept(std::unique_ptr<MadeWindow> made, std::vector<std::unique_ptr<MadeWindow>>& keep)
            : window(*made)
        {
            keep.push_back(std::move(made));
        }
        MadeWindow& window;
        std::optional<OtherWindow> other;
        bool isChecked(Component c) const override { return window.isChecked(c); }
        void setChecked(Component c, bool v) override { window.setChecked(c, v); }
        std::string fieldText(Component c, Field f) const override { return window.fieldText(c, f); }
        void setFieldText(Component c, Field f, const std::string& t) override
        {
            window.setFieldText(c, f, t);
        }
        void setTabStop(Component c, Field f, bool t) override { window.setTabStop(c, f, t); }
        void focusField(Component c, Field f) override { window.focusField(c, f); }
        int selectedSource() const override { return window.selectedSource(); }
        std::string shiftText() const override { return window.shiftText(); }
        bool isTimeKindChecked(TimeKind k) const override { return window.isTimeKindChecked(k); }
        void setStartEnabled(bool e) override { window.setStartEnabled(e); }
        int selectedRow() const override { return window.selectedRow(); }
        void selectRow(int r) override { window.selectRow(r); }
        void focusPreviewList() override { window.focusPreviewList(); }
        void setAutoUpdatingCaption(const std::string& c) override
        {
            window.setAutoUpdatingCaption(c);
        }
        void showMessage(const std::string& t) override { window.showMessage(t); }
        void showErrorBox(const std::string& t) override { window.showErrorBox(t); }
        void endProgram() override { window.endProgram(); }
        void beep() override { window.beep(); }
        std::string focusedControl() const override { return window.focusedControl(); }
        bool isControlEnabled(const std::string& n) const override
        {
            return window.isControlEnabled(n);
        }
        void focusControl(const std::string& n) override { window.focusControl(n); }
        void clickControl(const std::string& n) override { window.clickControl(n); }
        FormBehaviour& behaviour() override { return window.behaviour(); }
        Size desktopSize() const override { return window.desktopSize(); }
        Rect workArea() const override { return window.workArea(); }
        Size windowSize() const override { return window.windowSize(); }
        Size minimumWindowSize() const override { return window.minimumWindowSize(); }
        void resizeWindow(Size s) override { window.resizeWindow(s); }
        std::optional<OtherWindow> otherWindow() const override { return other; }
        void showAt(Point p) override { window.showAt(p); }
        bool ended() const override { return window.ended(); }
        void runMessageLoop() override { window.runMessageLoop(); }
    };

    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::path folder;
    FakeEnvironment environment;
    std::vector<std::unique_ptr<MadeWindow>> kept;
    MadeWindow* window = nullptr;
};

TEST_F(ProgramStartTest, TheWindowOpensSizedFilledAndCentredThenTheLoopRuns)
{
    environment.arguments = {ListOf({"a.jpg", "b.jpg"}), Utf8(folder / "b.jpg")};
    EXPECT_EQ(Run(), 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->errors, Texts{});
    EXPECT_EQ(window->steps, (Texts{"resize", "show", "loop"}));
    EXPECT_EQ(window->size, (Size{700, 600})); // 70 % and 60 % of the 1000 × 1000 desktop
    EXPECT_EQ(window->shownAt, (Point{150, 150}));
    ASSERT_EQ(window->rows.count(), 2);
    EXPECT_EQ(window->rows.fileName(0), "a.jpg");
    EXPECT_EQ(window->selected, 1); // the second argument names the file to select
    EXPECT_TRUE(window->messages.empty());
}

TEST_F(ProgramStartTest, WhileAnotherWindowIsOpenTheNewOneOpensCascadedFromIt)
{
    environment.arguments = {ListOf({"a.jpg"})};
    EXPECT_EQ(Run({}, OtherWindow{{150, 150, 700, 600}, 30}), 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->steps, (Texts{"resize", "show", "loop"}));
    EXPECT_EQ(window->shownAt, (Point{180, 180}));
}

TEST_F(ProgramStartTest, WithoutAListFileTheProgramSaysSoAndEndsBeforeTheWindowShows)
{
    EXPECT_EQ(Run(), 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->steps, (Texts{"resize", "box"}));
    EXPECT_TRUE(window->endAsked);
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].rfind("List file not specified.", 0), 0u);
}

// What the start says and does for each command line, on each system: the no-list-file box
// tells how Kairon is started there, --help and --version answer on standard output on Linux
// only, and a list file named like an option is reached by its path.
TEST_F(ProgramStartTest, TheStartFitsEachSystemsCommandLine)
{
    const std::string windowsHint =
        " Make sure you have specified %UL in the Parameters: field of Kairon in the Button Bar "
        "or the Start Menu. Exiting.";
    const std::string linuxHint =
        " Start Kairon from your file manager (select the files and choose Kairon in the menu "
        "of the selection) or in a terminal with kairon-files FILE...; the README and man "
        "kairon say more. Exiting.";
    std::ofstream(folder / "--help") << Utf8(folder / "a.jpg") << "\n";
    std::ofstream(folder / "a.jpg") << "a";
    struct Case {
        const char* label;
        Platform system;
        Texts arguments;
        int exitCode;
        bool windowMade;
        std::string standardOutput; // "" when nothing is written
        Texts messages;
        int rows;
    };
    const Case cases[] = {
        {"no argument, Windows",
         Platform::Windows,
         {},
         0,
         true,
         "",
         {"List file not specified." + windowsHint},
         0},
        {"no argument, Linux",
         Platform::Linux,
         {},
         0,
         true,
         "",
         {"List file not specified." + linuxHint},
         0},
        {"--help, Linux", Platform::Linux, {"--help"}, 0, false, UsageText(), {}, 0},
        {"--version, Linux", Platform::Linux, {"--version"}, 0, false, VersionText(), {}, 0},
        // On Windows nothing is an option: --help names the list file as it always did.
        {"--help, Windows", Platform::Windows, {"--help"}, 0, true, "", {}, 1},
        {"--version, Windows",
         Platform::Windows,
         {"--version"},
         0,
         true,
         "",
         {"List file \"--version\" not found." + windowsHint},
         0},
        {"./--help, Linux", Platform::Linux, {"./--help"}, 0, true, "", {}, 1},
        {"a missing list file, Linux",
         Platform::Linux,
         {"gone.txt"},
         0,
         true,
         "",
         {"List file \"gone.txt\" not found." + linuxHint},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        environment.system = c.system;
        environment.arguments = c.arguments;
        environment.standardOutput.clear();
        environment.prunes.clear();
        window = nullptr;
        EXPECT_EQ(Run(), c.exitCode);
        EXPECT_EQ(environment.standardOutput, c.standardOutput);
        ASSERT_EQ(window != nullptr, c.windowMade);
        // An option ends the program before it touches the state folder.
        EXPECT_EQ(environment.prunes.size(), c.windowMade ? 1u : 0u);
        if (!window)
            continue;
        EXPECT_EQ(window->messages, c.messages);
        EXPECT_EQ(window->rows.count(), c.rows);
    }
    EXPECT_EQ(UsageText().rfind("Usage: kairon-files FILE...\n", 0), 0u);
    EXPECT_NE(UsageText().find("./--help"), std::string::npos);
    EXPECT_EQ(VersionText().rfind(std::string("Kairon ") + KAIRON_VERSION + "\n", 0), 0u);
    EXPECT_NE(VersionText().find("GPL-3.0-or-later"), std::string::npos);
    EXPECT_NE(VersionText().find("NO WARRANTY"), std::string::npos);
}

TEST_F(ProgramStartTest, NoReadableFileEndsTheProgramBeforeTheWindowShows)
{
    environment.arguments = {ListOf({})};
    std::ofstream(folder / "list.txt") << Utf8(folder / "gone.jpg") << "\n";
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(window->steps, (Texts{"resize", "box", "box"}));
    EXPECT_EQ(window->messages, (Texts{"Error opening gone.jpg", "No file could be added. Exiting."}));
}

// The first reading of a large selection, by a steady clock that moves on at every reading: a
// long one shows the window in its place as soon as its progress shows, the rows still empty,
// and fills it after; a short one shows it filled. A command line that is refused shows its
// box and no window; a list file that cannot be read shows its box before the window.
TEST_F(ProgramStartTest, ALongFirstReadingShowsTheWindowWithItsProgress)
{
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i)
        names.push_back("IMG_" + std::to_string(1000 + i) + ".jpg");
    const std::string list = ListOf(names);
    const Texts longReading{"resize", "show", "progress", "loop"};
    const OtherWindow other{{150, 150, 700, 600}, 30};
    struct Case {
        const char* name;
        int64_t clockStep; // milliseconds at each reading of the steady clock
        Texts arguments;
        std::optional<std::string> listFileError;
        std::optional<OtherWindow> other;
        Texts steps; // the window's steps, a run of progress shown as one
        int rowsWhenShown;
        Point shownAt;
    };
    const Case cases[] = {
        {"a short reading shows the window filled",
         0,
         {list},
         std::nullopt,
         std::nullopt,
         {"resize", "show", "loop"},
         300,
         {150, 150}},
        {"a long reading shows it as its progress begins",
         400,
         {list},
         std::nullopt,
         std::nullopt,
         longReading,
         0,
         {150, 150}},
        {"a long reading beside another window shows it cascaded",
         400,
         {list},
         std::nullopt,
         other,
         longReading,
         0,
         {180, 180}},
        {"a refused command line shows no window",
         400,
         {},
         std::nullopt,
         std::nullopt,
         {"resize", "box"},
         -1,
         {-1, -1}},
        {"a list file that cannot be read shows its box first",
         400,
         {list},
         "Cannot open file",
         std::nullopt,
         {"resize", "box", "show", "loop"},
         0,
         {150, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t now = 0;
        environment.steadyClock = [&now, step = c.clockStep] { return now += step; };
        environment.arguments = c.arguments;
        environment.listFileError = c.listFileError;
        EXPECT_EQ(Run({}, c.other), 0);
        ASSERT_NE(window, nullptr);
        Texts steps;
        for (const std::string& step : window->steps)
            if (steps.empty() || step != "progress" || steps.back() != step)
                steps.push_back(step);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(window->rowsWhenShown, c.rowsWhenShown);
        EXPECT_EQ(window->shownAt, c.shownAt);
        if (c.steps == longReading) {
            EXPECT_EQ(window->progress.front().rfind("Reading the dates: ", 0), 0u);
            EXPECT_EQ(window->progress.back(), "Reading the dates: 300 of 300 files");
            EXPECT_EQ(window->progressEnded, 1);
            EXPECT_EQ(window->rows.count(), 300);
        } else {
            EXPECT_EQ(window->progress, Texts{});
        }
    }
}

// Old journals: 101 Starts, all more than 30 days before the start's clock.
void WriteOldJournals(const std::string& folder, filetimes::ExactTime now)
{
    filetimes::Journal journal;
    std::string error;
    for (int i = 0; i < 101; ++i) {
        journal.started = {now.seconds - 40 * 86400 - i, 0};
        ASSERT_TRUE(filetimes::WriteJournal(folder, journal, &error)) << error;
    }
}

TEST_F(ProgramStartTest, OldJournalsArePrunedFirstWhateverTheArguments)
{
    WriteOldJournals(*environment.state, *environment.clock);
    EXPECT_EQ(Run(), 0); // no list file: the program ends at once, the journals are pruned
    EXPECT_EQ(environment.prunes.size(), 1u);
    EXPECT_EQ(filetimes::ListJournals(*environment.state).size(), 100u);
}

TEST_F(ProgramStartTest, TheRandomSpreadDrawsFromTheEnvironmentsSeed)
{
    const std::string list = ListOf({"a.jpg", "b.jpg", "c.jpg"});
    environment.arguments = {list};
    const auto spread = [this](uint32_t seed) {
        environment.seed = seed;
        Run();
        window->setFieldText(Component::Seconds, Field::Start, "0");
        window->setFieldText(Component::Seconds, Field::Increment, "59"); // checks Seconds
        window->behaviour().FormKeyPress(U'r');
        Texts dates;
        for (int i = 0; i < window->rows.count(); ++i)
            dates.push_back(window->rows[i].newDate);
        return dates;
    };
    const Texts first = spread(7);
    EXPECT_EQ(spread(7), first);
    EXPECT_NE(spread(8), first);
}

TEST_F(ProgramStartTest, AModeMayTakeTheStartOverOrRewriteItsArguments)
{
    const std::string list = ListOf({"a.jpg"});
    Texts seen;
    const StartMode server = [&](Environment&, StartupArguments& startup) -> std::optional<int> {
        seen.push_back(startup.arguments.empty() ? "" : startup.arguments[0]);
        if (!startup.arguments.empty() && startup.arguments[0] == "-serve")
            return 3;
        return std::nullopt;
    };
    const StartMode listMaker = [&](Environment&, StartupArguments& startup) {
        startup.arguments = {list};
        return std::optional<int>();
    };
    const StartMode modes[] = {server, listMaker};

    environment.arguments = {"-serve"};
    EXPECT_EQ(Run(modes), 3);
    EXPECT_EQ(window, nullptr); // no window is made
    EXPECT_EQ(environment.prunes.size(), 1u);

    environment.arguments = {"x.jpg"};
    EXPECT_EQ(Run(modes), 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->rows.count(), 1);
    EXPECT_EQ(seen, (Texts{"-serve", "x.jpg"}));
}

} // namespace
} // namespace kairon::behaviour
