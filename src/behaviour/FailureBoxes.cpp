#include "behaviour/FailureBoxes.h"

#include <utility>

namespace kairon::behaviour {

FailureBoxes::FailureBoxes(std::function<void(const std::string&)> show,
                           std::function<bool(const std::string&)> showOrStop,
                           std::function<void(const std::string&)> showList)
    : m_show(std::move(show)), m_showOrStop(std::move(showOrStop)), m_showList(std::move(showList))
{
}

void FailureBoxes::report(const std::string& text)
{
    if (m_stopped) {
        if (m_listed.size() < kFailuresListed)
            m_listed.push_back(text);
        ++m_unshown;
        return;
    }
    // The first failure's box is the plain one: a pass with one failure looks as it always did.
    if (m_shown++ == 0)
        m_show(text);
    else
        m_stopped = m_showOrStop(text);
}

void FailureBoxes::finish()
{
    if (m_unshown == 0)
        return;
    const std::string text = UnshownFailuresText(m_listed, m_unshown);
    m_listed.clear();
    m_unshown = 0;
    m_showList(text);
}

std::string UnshownFailuresText(const std::vector<std::string>& listed, size_t unshown)
{
    std::string text = "Not shown in boxes of their own:";
    for (const std::string& line : listed)
        text += "\n" + line;
    if (unshown > listed.size())
        text += "\nand " + std::to_string(unshown - listed.size()) + " more";
    return text;
}

} // namespace kairon::behaviour
