#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The boxes of one pass's per-file failures (a Start, a take-back): each failure in a box of
// its own until the user chooses to see no more of them; the rest are listed once, in one
// box, when the pass ends.
namespace kairon::behaviour {

// How many of the failures not shown one by one the closing box names; the others are
// counted ("and N more").
inline constexpr size_t kFailuresListed = 20;

class FailureBoxes {
  public:
    // show(text) shows the first failure's box; showOrStop(text) a later one's, which
    // offers to show no more, true when the user chose that; showList(text) the closing box.
    FailureBoxes(std::function<void(const std::string&)> show,
                 std::function<bool(const std::string&)> showOrStop,
                 std::function<void(const std::string&)> showList);

    // One failure of the pass.
    void report(const std::string& text);

    // Shows the failures not shown one by one, if any, in one box (once).
    void finish();

  private:
    std::function<void(const std::string&)> m_show;
    std::function<bool(const std::string&)> m_showOrStop;
    std::function<void(const std::string&)> m_showList;
    size_t m_shown = 0;
    bool m_stopped = false;
    std::vector<std::string> m_listed; // the first kFailuresListed not shown
    size_t m_unshown = 0;
};

// The closing box's text: the failures not shown one by one (the first of them, then how
// many more), one a line.
std::string UnshownFailuresText(const std::vector<std::string>& listed, size_t unshown);

} // namespace kairon::behaviour
