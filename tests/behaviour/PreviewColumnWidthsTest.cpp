#include "behaviour/PreviewColumnWidths.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kairon::behaviour {
namespace {

// A font in which every character is 7 pixels wide but "W", which is 12; every call counted.
struct CountingFont {
    std::vector<std::string> measured;
    PreviewColumnWidths::Measure measure()
    {
        return [this](const std::string& text) {
            measured.push_back(text);
            int width = 0;
            for (const char c : text)
                width += c == 'W' ? 12 : 7;
            return width;
        };
    }
};

std::vector<PreviewRow> DatedRows(int count, const std::string& date)
{
    std::vector<PreviewRow> rows;
    for (int i = 0; i < count; ++i) {
        std::string text = date;
        text[text.size() - 1] = static_cast<char>('0' + i % 10);
        rows.push_back({"file" + std::to_string(i) + ".jpg", text, text});
    }
    return rows;
}

TEST(PreviewColumnWidthsTest, EachDateShapeIsMeasuredOnce)
{
    PreviewRows rows;
    rows.assign(DatedRows(1000, "01/02/2020 03:04:05"));
    CountingFont font;
    PreviewColumnWidths widths;
    widths.fit(rows, false, true, true, font.measure());
    EXPECT_EQ(font.measured.size(), 1u);
    EXPECT_EQ(widths.width(1), 19 * 7);
    EXPECT_EQ(widths.width(2), 19 * 7);

    // A longer shape widens its column alone; the other keeps its width when not asked.
    rows.setNewDate(500, "12/31/2020 03:04:05 W");
    widths.fit(rows, false, false, true, font.measure());
    EXPECT_EQ(font.measured.size(), 2u);
    EXPECT_EQ(widths.width(2), 20 * 7 + 12);
    EXPECT_EQ(widths.width(1), 19 * 7);

    // Another font: every shape is measured again.
    widths.forgetShapes();
    widths.fit(rows, false, true, true, font.measure());
    EXPECT_EQ(font.measured.size(), 4u);
}

TEST(PreviewColumnWidthsTest, TheWidestNameIsFoundAmongTheLongest)
{
    std::vector<PreviewRow> many;
    for (int i = 0; i < 1000; ++i)
        many.push_back({std::string(100 + i % 7, 'a'), "d", "d"});
    many[321].fileName = std::string(90, 'W'); // shorter than most, but the widest
    many[654].fileName = std::string(110, 'a');
    PreviewRows rows;
    rows.assign(many);
    CountingFont font;
    PreviewColumnWidths widths;
    widths.fit(rows, true, false, false, font.measure());
    EXPECT_EQ(font.measured.size(), 256u);
    // Every name is at least 3/4 as long as the longest, so only the 256 longest are
    // measured, and the wide name of 90 characters is not among them.
    EXPECT_EQ(widths.width(0), 110 * 7);

    rows.assign({{"short", "d", "d"}, {std::string(9, 'W'), "d", "d"}, {"a bit longer", "d", "d"}});
    font.measured.clear();
    widths.fit(rows, true, false, false, font.measure());
    EXPECT_EQ(widths.width(0), 9 * 12);
    EXPECT_EQ(font.measured.size(), 2u); // "short" is under 3/4 of the longest
}

} // namespace
} // namespace kairon::behaviour
