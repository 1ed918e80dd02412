/*
 * Runs batches through a FilePool on real threads and checks the order, the error handling and the
 * nesting of inOrder. The first callback does the work and may overlap with itself, so what it
 * counts in is atomic. The second takes the results by index and fills plain vectors, which relies
 * on its calls not overlapping. A pool outlives a batch, so the tests also start further batches
 * on the same one.
 */
#include "filetimes/FilePool.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kairon::filetimes {
namespace {

// Work that takes a little while, so that the helpers and the caller really overlap.
void Pause(size_t i)
{
    // Sleeping at indices divisible by 7 lets neighbours finish out of order, for instance 8
    // before 7.
    if (i % 7 == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}

TEST(FilePoolTest, UseSeesEveryIndexInOrderAfterItsWork)
{
    for (int threads : {0, 1, 3}) {
        SCOPED_TRACE(threads);
        FilePool pool(threads);
        for (size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{1000}}) {
            SCOPED_TRACE(count);
            std::vector<std::atomic<int>> worked(count);
            std::vector<size_t> used;
            bool workedBeforeUse = true;
            pool.inOrder(
                count,
                [&](size_t i) {
                    Pause(i);
                    worked[i].fetch_add(1);
                },
                [&](size_t i) {
                    // The flag is combined with its earlier value, so one index used too early
                    // keeps it false to the end.
                    workedBeforeUse = workedBeforeUse && worked[i].load() == 1;
                    used.push_back(i);
                });
            EXPECT_TRUE(workedBeforeUse);
            std::vector<size_t> expected(count);
            for (size_t i = 0; i < count; ++i)
                expected[i] = i;
            EXPECT_EQ(used, expected);
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(worked[i].load(), 1) << i;
        }
    }
}

TEST(FilePoolTest, AnErrorInUseEndsTheBatchWithNoWorkLeftRunning)
{
    FilePool pool(3);
    constexpr size_t kCount = 5000;
    std::atomic<int> running{0};
    std::atomic<size_t> works{0};
    std::vector<size_t> used;
    try {
        pool.inOrder(
            kCount,
            [&](size_t i) {
                running.fetch_add(1);
                Pause(i);
                works.fetch_add(1);
                running.fetch_sub(1);
            },
            [&](size_t i) {
                // Indices 0 to 39 are used before the throw, hence the 40 entries expected below.
                if (i == 40)
                    throw std::runtime_error("row 40");
                used.push_back(i);
            });
        ADD_FAILURE() << "the error was swallowed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "row 40");
    }
    // The callbacks hold references to locals of this test, so inOrder must wait for running work
    // before the error leaves it.
    EXPECT_EQ(running.load(), 0);
    EXPECT_EQ(used.size(), 40u);
    EXPECT_LT(works.load(), kCount); // the rest was dropped, not worked through
    const size_t afterwards = works.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(works.load(), afterwards);

    // The pool serves the next batch in full.
    std::atomic<size_t> second{0};
    pool.parallelFor(kCount, [&](size_t) { second.fetch_add(1); });
    EXPECT_EQ(second.load(), kCount);
}

TEST(FilePoolTest, ABatchStartedFromInsideUseRunsOnTheCaller)
{
    // A modal box inside use() runs the event loop, which may start another pass.
    FilePool pool(2);
    // Filled by the nested batch while the outer one is still at index 3; the outer one must
    // complete its 600 all the same.
    std::vector<size_t> inner;
    std::atomic<size_t> outerWorks{0};
    pool.inOrder(
        600, [&](size_t) { outerWorks.fetch_add(1); },
        [&](size_t i) {
            if (i == 3)
                pool.inOrder(
                    500, [](size_t j) { Pause(j); }, [&](size_t j) { inner.push_back(j); });
        });
    ASSERT_EQ(inner.size(), 500u);
    EXPECT_EQ(inner.front(), 0u);
    EXPECT_EQ(inner.back(), 499u);
    EXPECT_EQ(outerWorks.load(), 600u);
}

} // namespace
} // namespace kairon::filetimes
