#include "behaviour/PreviewColumnWidths.h"

#include <algorithm>

namespace kairon::behaviour {
namespace {

// The widest name is looked for among at most this many of the longest names.
constexpr size_t kNamesMeasured = 256;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string Shape(std::string text)
{
    std::replace_if(text.begin(), text.end(), IsDigit, '0');
    return text;
}

// True when text has the shape, compared without making the text's shape.
bool HasShape(const std::string& text, const std::string& shape)
{
    if (text.size() != shape.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != shape[i] && !(IsDigit(text[i]) && shape[i] == '0'))
            return false;
    return true;
}

} // namespace

std::vector<int> NamesToMeasure(const PreviewRows& rows)
{
    size_t longest = 0;
    for (int i = 0; i < rows.count(); ++i)
        longest = std::max(longest, rows.fileName(i).size());
    std::vector<int> chosen;
    for (int i = 0; i < rows.count(); ++i)
        if (rows.fileName(i).size() * 4 >= longest * 3)
            chosen.push_back(i);
    if (chosen.size() > kNamesMeasured) {
        const auto longer = [&rows](int a, int b) {
            return rows.fileName(a).size() > rows.fileName(b).size();
        };
        std::nth_element(chosen.begin(), chosen.begin() + kNamesMeasured, chosen.end(), longer);
        chosen.resize(kNamesMeasured);
    }
    return chosen;
}

void PreviewColumnWidths::fit(const PreviewRows& rows, bool names, bool oldDates, bool newDates,
                              const Measure& measure)
{
    if (names) {
        m_widths[0] = 0;
        for (const int i : NamesToMeasure(rows))
            m_widths[0] = std::max(m_widths[0], measure(rows.fileName(i)));
    }
    int oldWidest = 0;
    int newWidest = 0;
    for (int i = 0; i < rows.count() && (oldDates || newDates); ++i) {
        if (oldDates)
            oldWidest = std::max(oldWidest, dateWidth(rows[i].oldDate, measure));
        if (newDates)
            newWidest = std::max(newWidest, dateWidth(rows[i].newDate, measure));
    }
    if (oldDates)
        m_widths[1] = oldWidest;
    if (newDates)
        m_widths[2] = newWidest;
}

int PreviewColumnWidths::dateWidth(const std::string& text, const Measure& measure)
{
    // Few shapes occur, and the one found last is nearly always the next one's too.
    for (auto it = m_shapeWidths.rbegin(); it != m_shapeWidths.rend(); ++it) {
        if (!HasShape(text, it->shape))
            continue;
        if (it != m_shapeWidths.rbegin())
            std::iter_swap(it, m_shapeWidths.rbegin());
        return m_shapeWidths.back().width;
    }
    const int width = measure(text);
    m_shapeWidths.push_back({Shape(text), width});
    return width;
}

} // namespace kairon::behaviour
