#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/PreviewRows.h"

namespace kairon::behaviour {

// The width of the widest text of each preview column ("Filename", "Old date", "New date"),
// measured by the window's font, cheaply enough for 100,000 rows: names are measured only
// among the longest few, and a date text's width is measured once per shape (its digits
// as 0), since digits share one width in the fonts in use.
class PreviewColumnWidths {
  public:
    // The width of a text in the window's font, in pixels.
    using Measure = std::function<int(const std::string& text)>;

    // Measures again the columns asked for; the others keep their widths.
    void fit(const PreviewRows& rows, bool names, bool oldDates, bool newDates,
             const Measure& measure);

    // Forgets the widths of the date shapes measured so far (the font has changed).
    void forgetShapes() { m_shapeWidths.clear(); }

    // The width of the widest text of column 0, 1 or 2.
    int width(int column) const { return m_widths[static_cast<size_t>(column)]; }

  private:
    int dateWidth(const std::string& text, const Measure& measure);

    struct ShapeWidth {
        std::string shape;
        int width;
    };

    std::array<int, 3> m_widths{};
    std::vector<ShapeWidth> m_shapeWidths;
};

// The rows whose names are measured: those at least 3/4 as long as the longest, and of
// them only the longest few (measuring every name of a long list is slow).
std::vector<int> NamesToMeasure(const PreviewRows& rows);

} // namespace kairon::behaviour
