#include "behaviour/PassProgress.h"

#include <utility>

namespace kairon::behaviour {

std::string ProgressText(filetimes::PassStage stage, size_t done, size_t total)
{
    const char* doing =
        stage == filetimes::PassStage::Write ? "Setting the dates: " : "Reading the dates: ";
    return doing + std::to_string(done) + " of " + std::to_string(total) + " files";
}

PassProgress::PassProgress(GuardedView& view, std::function<int64_t()> clock,
                           std::function<void()> beforeShown)
    : m_view(view), m_clock(std::move(clock)), m_beforeShown(std::move(beforeShown)),
      m_begun(m_clock())
{
}

PassProgress::~PassProgress()
{
    if (m_shown)
        m_view.endProgress();
}

void PassProgress::report(filetimes::PassStage stage, size_t done, size_t total)
{
    const int64_t now = m_clock();
    if (now - m_begun < kShowAfterMs)
        return;
    if (m_shown && now - m_lastShown < kEveryMs)
        return;
    if (!m_shown && m_beforeShown)
        m_beforeShown();
    m_shown = true;
    m_lastShown = now;
    m_view.showProgress(ProgressText(stage, done, total), done, total);
}

filetimes::ReportProgress PassProgress::reporter()
{
    return [this](filetimes::PassStage stage, size_t done, size_t total) {
        report(stage, done, total);
    };
}

} // namespace kairon::behaviour
