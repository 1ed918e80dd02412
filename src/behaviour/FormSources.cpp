#include "behaviour/FormBehaviour.h"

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

FormBehaviour::LeftRows FormBehaviour::leftWithoutDate() const
{
    LeftRows left{};
    for (int i = 0; i < m_rows.count(); ++i)
        if (const filetimes::BaseDateSource* source =
                filetimes::SourceWithoutDate(m_rows[i].newDate))
            ++left[static_cast<size_t>(source->from)];
    return left;
}

void FormBehaviour::showLeftWithoutDate(const LeftRows& left)
{
    // In the order of the sources' table, each reason once.
    std::vector<std::pair<std::string, int>> reasons;
    for (size_t from = 0; from < left.size(); ++from)
        if (left[from] > 0)
            reasons.emplace_back(filetimes::kBaseDateSources[from].noDate, left[from]);
    if (!reasons.empty())
        showBox(LeftWithoutDateText(reasons));
}

} // namespace kairon::behaviour
