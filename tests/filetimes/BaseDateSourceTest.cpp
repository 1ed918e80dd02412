#include "filetimes/BaseDateSource.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filetimes/FileDates.h"
#include "support/Dates.h"
#include "support/SystemFiles.h"
#include "support/TempFolder.h"

// Where base dates come from, on real files on both builds (natively and under wine): the
// media files made by Debian's tools (tests/media, whose dates exiftool read), their names,
// and the other times of a file, in the zone Europe/Berlin the test run gives.
namespace kairon {

void PrintTo(const DateFields& f, std::ostream* os)
{
    *os << f.year << '-' << f.month << '-' << f.day << ' ' << f.hour << ':' << f.minute << ':'
        << f.second;
}

namespace filetimes {
namespace {

using support::Fields;
using support::UtcSecond;

class BaseDateSourceTest : public support::TempFolderTest {
  protected:
    BaseDateSourceTest() : TempFolderTest("kairon-sources", MakeCurrent::No) {}

    // A copy of a media file of the tests under a name of the test's own.
    std::string Media(const std::string& file, const std::string& as)
    {
        const std::string path = Path(as);
        std::filesystem::copy_file(std::filesystem::path(KAIRON_MEDIA_DIR) / "files" / file, path);
        return path;
    }

    // Every row's New date as a pass from the source with no component checked makes it.
    std::vector<std::string> NewDates(BaseDateFrom from, const std::vector<std::string>& names,
                                      KeptBaseDates* kept = nullptr)
    {
        PreviewRows rows;
        std::vector<PreviewRow> made;
        for (const std::string& name : names)
            made.push_back({name, "", ""});
        rows.assign(std::move(made));
        const FormatSettings format = support::SlashFormat();
        std::vector<std::string> texts;
        ReadBaseDatesAheadFrom(
            from, rows,
            [&format](int, DateTimeValue base) { return FormatPreviewDate(base, format); },
            [&texts](int, std::string& text) { texts.push_back(text); }, PlatformCalls(), kept);
        return texts;
    }
};

TEST_F(BaseDateSourceTest, TheDateTakenIsTheOneExiftoolReadsInLocalTime)
{
    // exiftool: 2019:07:04 12:34:56 +02:00 (Berlin's summer), 2020:02:29 23:59:59 -05:30,
    // 2020:05:06 07:08:09 UTC, and none.
    const std::vector<std::string> names = {
        Media("photo.jpg", "a.jpg"), Media("created-only.jpg", "b.jpg"),
        Media("movie.mp4", "c.mp4"), Media("no-date.jpg", "d.jpg")};
    EXPECT_EQ(NewDates(BaseDateFrom::DateTaken, names),
              (std::vector<std::string>{"2019/07/04 12:34:56", "2020/03/01 06:29:59",
                                        "2020/05/06 09:08:09", "no date taken"}));
}

TEST_F(BaseDateSourceTest, TheDateInTheNameIsTheFilesOwnNameNotItsFolders)
{
    std::filesystem::create_directory(Path("IMG_20010101_010101"));
    const std::vector<std::string> names = {
        Media("no-date.jpg", "IMG_20190704_123456.jpg"),
        Media("no-date.jpg", "IMG_20010101_010101/holiday.jpg")};
    EXPECT_EQ(NewDates(BaseDateFrom::DateInName, names),
              (std::vector<std::string>{"2019/07/04 12:34:56", "no date in the name"}));
}

TEST_F(BaseDateSourceTest, AFilesMetadataIsReadOncePerWindow)
{
    const std::string name = Media("photo.jpg", "kept.jpg");
    KeptBaseDates kept;
    EXPECT_EQ(NewDates(BaseDateFrom::DateTaken, {name}, &kept)[0], "2019/07/04 12:34:56");
    // The file's metadata changes: the window keeps what it read, a new one reads it again.
    std::filesystem::remove(name);
    Media("no-date.jpg", "kept.jpg");
    EXPECT_EQ(NewDates(BaseDateFrom::DateTaken, {name}, &kept)[0], "2019/07/04 12:34:56");
    EXPECT_EQ(NewDates(BaseDateFrom::DateTaken, {name})[0], "no date taken");
    // The file's times are read afresh each time: Start may have changed them.
    support::SetHeld(name, support::At(UtcSecond(2010, 1, 2, 3, 4, 5)),
                     support::At(UtcSecond(2010, 1, 2, 3, 4, 5)));
    EXPECT_EQ(NewDates(BaseDateFrom::LastAccess, {name}, &kept)[0], "2010/01/02 04:04:05");
    support::SetHeld(name, support::At(UtcSecond(2011, 1, 2, 3, 4, 7)),
                     support::At(UtcSecond(2011, 1, 2, 3, 4, 7)));
    EXPECT_EQ(NewDates(BaseDateFrom::LastAccess, {name}, &kept)[0], "2011/01/02 04:04:07");
}

TEST_F(BaseDateSourceTest, AFileWithoutADateStopsALastWritePassAndIsARowOfTheOthers)
{
    const std::string missing = Path("missing.jpg");
    EXPECT_THROW(ReadBaseDateFrom(BaseDateFrom::LastWrite, missing), EConvertError);
    const struct {
        BaseDateFrom from;
        const char* text;
    } kCases[] = {
        {BaseDateFrom::Creation, "no creation time"},
        {BaseDateFrom::LastAccess, "no last access time"},
        {BaseDateFrom::DateTaken, "no date taken"},
        {BaseDateFrom::DateInName, "no date in the name"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NewDates(c.from, {missing}), std::vector<std::string>{c.text});
        EXPECT_EQ(SourceWithoutDate(c.text), &SourceOf(c.from));
    }
    EXPECT_EQ(SourceWithoutDate("2019/07/04 12:34:56"), nullptr);
    EXPECT_EQ(SourceWithoutDate(kInvalidDateEncode), nullptr);
}

TEST(LocalDateOfTest, ADateWithAnOffsetIsShownByTheMachinesClock)
{
    const struct {
        const char* name;
        FoundDate found;
        std::optional<DateFields> local;
    } kCases[] = {
        {"no offset: as it stands",
         {Fields(2019, 7, 4, 12, 34, 56), std::nullopt},
         Fields(2019, 7, 4, 12, 34, 56)},
        {"UTC in winter", {Fields(2019, 1, 15, 12, 0, 0), 0}, Fields(2019, 1, 15, 13, 0, 0)},
        {"Berlin's own summer offset",
         {Fields(2019, 7, 4, 12, 34, 56), 120},
         Fields(2019, 7, 4, 12, 34, 56)},
        {"west of UTC, into the next day",
         {Fields(2020, 2, 29, 23, 59, 59), -330},
         Fields(2020, 3, 1, 6, 29, 59)},
        {"the millisecond dropped",
         {Fields(2019, 7, 4, 12, 34, 56, 789), std::nullopt},
         Fields(2019, 7, 4, 12, 34, 56)},
        {"no such day", {Fields(2019, 2, 29, 0, 0, 0), std::nullopt}, std::nullopt},
        {"hour 24", {Fields(2019, 2, 28, 24, 0, 0), 0}, std::nullopt},
        {"before 1601", {Fields(1600, 12, 31, 0, 0, 0), std::nullopt}, std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LocalDateOf(c.found), c.local);
    }
}

} // namespace
} // namespace filetimes
} // namespace kairon
