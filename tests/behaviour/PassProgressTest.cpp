/*
 * Drives PassProgress with a clock held in a local variable and compares the texts that reach the
 * view with those expected, then checks the wording by itself. Each case builds a new view and a
 * new progress, sets the clock before every report, and reads the results only after the progress
 * has been destroyed.
 */
#include "behaviour/PassProgress.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/FakeWindow.h"

// When a long pass shows how far it has come, by a clock the test moves.
namespace kairon::behaviour {
namespace {

using filetimes::PassStage;
using support::FakeView;
using Texts = std::vector<std::string>;

// Both limits are inclusive: 999 ms shows nothing and 1000 ms does, and after a text at 1200 the
// one at 1299 is dropped while the one at 1300 is shown.
TEST(PassProgressTest, ShownOnlyOnceTheActionIsLongAndThenAtMostEveryTenthOfASecond)
{
    struct Report {
        int64_t at; // the clock, in milliseconds since the action began
        size_t done;
    };
    const struct {
        const char* name;
        std::vector<Report> reports;
        Texts shown;
    } kCases[] = {
        {"a pass within a second shows nothing", {{0, 64}, {500, 128}, {999, 200}}, {}},
        {"after a second, the first word is shown at once",
         {{400, 64}, {1000, 128}, {1050, 192}, {1100, 200}},
         {"Setting the dates: 128 of 200 files", "Setting the dates: 200 of 200 files"}},
        {"words closer than a tenth of a second are dropped",
         {{1200, 64}, {1210, 128}, {1299, 192}, {1300, 200}},
         {"Setting the dates: 64 of 200 files", "Setting the dates: 200 of 200 files"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeView view;
        GuardedView guarded(view);
        // Not zero, so elapsed time has to be counted from the start of the action: the report at
        // 500 reads 5500 on the clock and must still count as half a second.
        int64_t now = 5000; // the action begins here
        {
            PassProgress progress(guarded, [&now] { return now; });
            const filetimes::ReportProgress report = progress.reporter();
            for (const Report& r : c.reports) {
                now = 5000 + r.at;
                report(PassStage::Write, r.done, 200);
            }
        }
        EXPECT_EQ(view.progress, c.shown);
        // The display is ended once if anything was shown, and not at all if it never appeared.
        EXPECT_EQ(view.progressEnded, c.shown.empty() ? 0 : 1);
    }
}

TEST(PassProgressTest, TheTextSaysWhatThePassDoes)
{
    EXPECT_EQ(ProgressText(PassStage::Read, 3, 10000), "Reading the dates: 3 of 10000 files");
    EXPECT_EQ(ProgressText(PassStage::Write, 10000, 10000),
              "Setting the dates: 10000 of 10000 files");
}

} // namespace
} // namespace kairon::behaviour
