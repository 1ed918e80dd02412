#include "behaviour/FormBehaviour.h"

#include <map>

#include "core/ShiftAmount.h"

// Where the window's base dates come from and the shift they are moved by.
namespace kairon::behaviour {

void FormBehaviour::DatesFromChange()
{
    react([this] {
        const int item = m_view.selectedSource();
        const bool known =
            item >= 0 && static_cast<size_t>(item) < filetimes::kBaseDateSources.size();
        m_baseDateFrom = known ? filetimes::kBaseDateSources[static_cast<size_t>(item)].from
                               : filetimes::BaseDateFrom::LastWrite;
        RecomputePreview();
    });
}

void FormBehaviour::ShiftByChange()
{
    react([this] {
        // A text that is no amount shifts nothing, as a Start field that holds no number
        // counts as its least value; the field refuses the characters no amount has.
        m_shift = ReadShiftAmount(m_view.shiftText()).value_or(0);
        RecomputePreview();
    });
}

DateTimeValue FormBehaviour::shifted(DateTimeValue base) const
{
    return m_shift == 0 ? base : AddMilliseconds(base, m_shift);
}

std::string LeftWithoutDateText(const std::vector<std::pair<std::string, int>>& reasons)
{
    int total = 0;
    for (const auto& reason : reasons)
        total += reason.second;
    std::string text = "Start left " + std::to_string(total) +
                       (total == 1 ? " file as it was: " : " files as they were: ");
    for (size_t i = 0; i < reasons.size(); ++i) {
        text += (i > 0 ? ", " : "") + reasons[i].first;
        if (reasons.size() > 1)
            text += " (" + std::to_string(reasons[i].second) + ")";
    }
    return text + ".";
}

void FormBehaviour::showLeftWithoutDate(const std::vector<std::string>& newDatesBefore)
{
    // In the order of the sources' table, each reason once.
    std::map<size_t, int> counts;
    for (const std::string& newDate : newDatesBefore)
        if (const filetimes::BaseDateSource* source = filetimes::SourceWithoutDate(newDate))
            ++counts[static_cast<size_t>(source->from)];
    if (counts.empty())
        return;
    std::vector<std::pair<std::string, int>> reasons;
    for (const auto& [from, count] : counts)
        reasons.emplace_back(filetimes::kBaseDateSources[from].noDate, count);
    showBox(LeftWithoutDateText(reasons));
}

} // namespace kairon::behaviour
