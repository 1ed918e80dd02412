#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "behaviour/GuardedView.h"
#include "filetimes/PassProgress.h"

// When a long pass over the files shows how far it has come, and what it shows.
namespace kairon::behaviour {

// The text of a pass's progress: "Setting the dates: 1200 of 10000 files".
std::string ProgressText(filetimes::PassStage stage, size_t done, size_t total);

// The progress of one action (Start, a take-back, the first reading of the list), from its
// beginning to its end. Nothing is shown while the action is young: a pass that ends within
// kShowAfter is never seen; after that the window shows how far it has come (which also
// repaints it) at most every kEvery, and the last word is taken away at the end.
class PassProgress {
  public:
    static constexpr int64_t kShowAfterMs = 1000;
    static constexpr int64_t kEveryMs = 100;

    // The action begins now, by the clock (milliseconds). beforeShown, when given, runs once
    // just before the first progress shows: the window that is not on the screen yet shows
    // itself there.
    PassProgress(GuardedView& view, std::function<int64_t()> clock,
                 std::function<void()> beforeShown = {});
    // Ends the window's progress when it was shown.
    ~PassProgress();
    PassProgress(const PassProgress&) = delete;
    PassProgress& operator=(const PassProgress&) = delete;

    // The pass's word on how far it has come (a ReportProgress).
    void report(filetimes::PassStage stage, size_t done, size_t total);
    // A ReportProgress that hands its words to this object.
    filetimes::ReportProgress reporter();
    bool shown() const { return m_shown; }

  private:
    GuardedView& m_view;
    std::function<int64_t()> m_clock;
    std::function<void()> m_beforeShown;
    int64_t m_begun;
    int64_t m_lastShown = 0;
    bool m_shown = false;
};

} // namespace kairon::behaviour
