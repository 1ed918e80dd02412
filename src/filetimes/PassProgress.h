#pragma once

#include <cstddef>
#include <functional>

// How far a pass over many files has come, as the file layer tells it.
namespace kairon::filetimes {

// What a pass does with its files: reads their dates, or writes them (Start's writes and a
// take-back's).
enum class PassStage { Read, Write };

// Told on the thread that runs the pass (the window's), never on a helper thread: `done` of
// `total` files are through the stage.
using ReportProgress = std::function<void(PassStage stage, size_t done, size_t total)>;

// Hands a pass's count of files done to its ReportProgress every few files and at the last,
// so that a pass of 100,000 files makes a few thousand calls, not one per file.
class ProgressTicks {
  public:
    static constexpr size_t kEvery = 64;

    ProgressTicks(const ReportProgress& report, PassStage stage, size_t total)
        : m_report(report), m_stage(stage), m_total(total)
    {
    }
    // `done` files are through; called with 1, 2, ... total in turn.
    void done(size_t done) const
    {
        if (m_report && (done % kEvery == 0 || done == m_total))
            m_report(m_stage, done, m_total);
    }

  private:
    const ReportProgress& m_report;
    PassStage m_stage;
    size_t m_total;
};

} // namespace kairon::filetimes
