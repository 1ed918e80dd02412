// The rules by which a write judges what it reads back, and the take-back what a file holds
// against what it stored for Start: each file system's own way of keeping a time.
#include <gtest/gtest.h>

#include "filetimes/FileTimeRules.h"

namespace kairon::filetimes {
namespace {

constexpr int64_t kWritten = 1462380797; // an odd second, 2016-05-04 16:53:17 UTC
constexpr uint32_t kMs = 1'000'000;      // nanoseconds

// A whole second unless a fraction is given.
ExactTime At(int64_t seconds, uint32_t nanoseconds = 0)
{
    return {seconds, nanoseconds};
}

TEST(FileTimeRulesTest, AReadBackHoldsWhatWasAskedAsTheFileSystemKeepsIt)
{
    const ExactTime written = At(kWritten);
    // Integer division drops the 60797 seconds since midnight UTC and leaves 1462320000, the day
    // that FAT keeps of a last access.
    const int64_t midnight = kWritten / 86400 * 86400;
    // The times stand in the order creation, last access, last write, and an empty one in asked is
    // not judged. StartsSecond accepts the even second just below, 1462380796 for 1462380797, and
    // midnight for a last access but not for a last write. Exact accepts no rounding, so 123456700
    // ns held as 0 fails.
    const struct {
        const char* name;
        ExactTimes asked, held;
        ReadBackRule rule;
        bool holds;
    } kCases[] = {
        {"as written", {written, written, written}, {written, written, written},
         ReadBackRule::StartsSecond, true},
        {"FAT's even second below", {{}, {}, written}, {{}, {}, At(kWritten - 1)},
         ReadBackRule::StartsSecond, true},
        {"FAT's day of a last access", {{}, written, {}}, {{}, At(midnight), {}},
         ReadBackRule::StartsSecond, true},
        {"two seconds below is not held", {{}, {}, written}, {{}, {}, At(kWritten - 2)},
         ReadBackRule::StartsSecond, false},
        {"a last write at the day is not held", {{}, {}, written}, {{}, {}, At(midnight)},
         ReadBackRule::StartsSecond, false},
        {"the old time left by a driver that stored nothing", {{}, {}, written},
         {{}, written, At(1797543986)}, ReadBackRule::StartsSecond, false},
        {"a year moved to the end of a range", {{}, {}, At(4102444800)},
         {{}, {}, At(2147483647)}, ReadBackRule::StartsSecond, false},
        {"a creation time the file system does not keep", {written, {}, written},
         {{}, written, written}, ReadBackRule::StartsSecond, false},
        {"a kind not asked for is not judged", {{}, {}, written}, {At(5), At(7), written},
         ReadBackRule::StartsSecond, true},
        {"a time given back exactly", {{}, At(kWritten, 123456700), {}},
         {{}, At(kWritten, 123456700), {}}, ReadBackRule::Exact, true},
        {"a time given back rounded is not given back", {{}, {}, At(kWritten, 123456700)},
         {{}, {}, At(kWritten)}, ReadBackRule::Exact, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The asked times go first: swapped, a kind that was not asked for would be judged as if
        // it had been.
        EXPECT_EQ(HoldsAsked(c.asked, c.held, c.rule), c.holds);
    }
}

TEST(FileTimeRulesTest, ATimeIsKeptAsStoredToTheStepOfItsFileSystem)
{
    // A coarser held time counts as kept if it lies on a step of a file system: 120 ms for 123 ms
    // does, 5 ns for 9 ns does not. For a last access the start of the day counts too, but
    // kWritten - 3601 is 15:53:16 of that day, neither midnight nor the even second just below,
    // and so is another time.
    const struct {
        const char* name;
        ExactTime held, stored;
        bool lastAccess, kept;
    } kCases[] = {
        {"the same time", At(kWritten, 5), At(kWritten, 5), false, true},
        {"exFAT's even second of a last access after a remount", At(kWritten - 1),
         At(kWritten), true, true},
        {"exFAT's 10 ms", At(kWritten, 120 * kMs), At(kWritten, 123 * kMs), false, true},
        {"a time between steps is another time", At(kWritten, 5), At(kWritten, 9), false,
         false},
        {"two seconds below is another time", At(kWritten - 2), At(kWritten), false, false},
        {"a later time is another time", At(kWritten + 1), At(kWritten), false, false},
        {"FAT's day of a last access", At(kWritten / 86400 * 86400), At(kWritten), true, true},
        {"the day of a last write is another time", At(kWritten / 86400 * 86400),
         At(kWritten), false, false},
        {"a last access a day before is another time", At(kWritten / 86400 * 86400 - 86400),
         At(kWritten), true, false},
        {"a last access at an odd second that day is another time", At(kWritten - 3601),
         At(kWritten), true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The lastAccess flag alone separates the two rows whose held time is that day's midnight:
        // kept with true, another time with false.
        EXPECT_EQ(KeptAsStored(c.held, c.stored, c.lastAccess), c.kept);
    }
}

} // namespace
} // namespace kairon::filetimes
