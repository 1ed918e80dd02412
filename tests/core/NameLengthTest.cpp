#include "core/NameLength.h"

#include <gtest/gtest.h>

#include <string>

namespace kairon {
namespace {

TEST(PathLengthTest, BytesOnPosixUnitsOnWindows)
{
    // "a", e acute (2 bytes), the euro sign (3 bytes), G clef (4 bytes, 2 UTF-16 units).
    const std::string name = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E";
    EXPECT_EQ(PathLength(name, PathStyle::Posix), 10u);
    EXPECT_EQ(PathLength(name, PathStyle::Windows), 5u);
    EXPECT_EQ(PathLimit(PathStyle::Posix), 4095u);
    EXPECT_EQ(PathLimit(PathStyle::Windows), 32766u);
}

TEST(ShownNameTest, NamesWithinTheLimitStayWhole)
{
    const std::string kNames[] = {"", "a.txt", "/" + std::string(4094, 'x'),
                                  "<b>" + std::string(4088, 'x') + "</b>"};
    for (const std::string& name : kNames) {
        SCOPED_TRACE(name.size());
        EXPECT_EQ(ShownName(name, PathStyle::Posix), name);
    }
    const std::string windowsName = "C:\\" + std::string(32763, 'x');
    EXPECT_EQ(ShownName(windowsName, PathStyle::Windows), windowsName);
}

TEST(ShownNameTest, LongerNamesAreShortenedInTheMiddleWithTheirLength)
{
    const std::string head = "/start/" + std::string(113, 'h'); // 120 characters
    const std::string tail = std::string(115, 't') + "/end";    // 119 characters, after an x
    const struct {
        const char* name;
        std::string fullName;
        PathStyle style;
        std::string shown;
    } kCases[] = {
        {"one byte over the POSIX limit", head + std::string(4096 - 240, 'm') + "x" + tail,
         PathStyle::Posix, head + "\xE2\x80\xA6x" + tail + " (4096 characters)"},
        {"ten mebibytes", head + std::string(10 << 20, 'm') + "x" + tail, PathStyle::Posix,
         head + "\xE2\x80\xA6x" + tail + " (10486000 characters)"},
        {"one unit over the Windows limit", head + std::string(32767 - 240, 'm') + "x" + tail,
         PathStyle::Windows, head + "\xE2\x80\xA6x" + tail + " (32767 characters)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShownName(c.fullName, c.style), c.shown);
    }
}

TEST(ShownNameTest, CutsNeverSplitACharacter)
{
    // 2000 euro signs: 6000 bytes, too long for POSIX; each end keeps 120 whole signs.
    std::string euros;
    for (int i = 0; i < 2000; ++i)
        euros += "\xE2\x82\xAC";
    std::string kept;
    for (int i = 0; i < 120; ++i)
        kept += "\xE2\x82\xAC";
    EXPECT_EQ(ShownName(euros, PathStyle::Posix),
              kept + "\xE2\x80\xA6" + kept + " (2000 characters)");
}

} // namespace
} // namespace kairon
