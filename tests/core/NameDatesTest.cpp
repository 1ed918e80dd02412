/*
 * Checks DateInName, which reads a date, and a time if there is one, out of a file name alone. A
 * single table pairs names with the local date expected, or with none where the name fits no known
 * pattern or its numbers are no real date. Near misses stand beside the accepted forms, so a
 * pattern made looser should show up as a failure here.
 */
#include "core/MediaDates.h"

#include <gtest/gtest.h>

#include <optional>

namespace kairon {
namespace {

// The time defaults to midnight for names that carry just a day, such as IMG-20200101-WA0003.jpg.
// There is no UTC offset, because a name does not tell its time zone.
FoundDate Local(uint16_t year, uint16_t month, uint16_t day, uint16_t hour = 0, uint16_t minute = 0,
                uint16_t second = 0)
{
    return FoundDate{{year, month, day, hour, minute, second, 0}, std::nullopt};
}

TEST(DateInNameTest, NamesOfCamerasPhonesMessengersAndScreenshotTools)
{
    // Digits have to fit exactly: PXL names may add three for milliseconds, which are dropped, but
    // one extra digit after an IMG time means no date. With AM or PM the hour runs from 1 to 12,
    // so 4 PM is 16, 12 AM is 0, and 13 PM is refused. Years start at 1601, and February 29 passes
    // in 2020 but not in 2019. E2 80 AF is a narrow no-break space; its literal is split because
    // the "A" of "AM" would be read as a hex digit.
    const struct {
        const char* name;
        std::optional<FoundDate> date;
    } kCases[] = {
        {"IMG_20190704_123456.jpg", Local(2019, 7, 4, 12, 34, 56)},
        {"img_20190704_123456.JPG", Local(2019, 7, 4, 12, 34, 56)},
        {"IMG_20190704_123456_HDR.jpg", Local(2019, 7, 4, 12, 34, 56)},
        {"IMG_20190704_123456~2.jpg", Local(2019, 7, 4, 12, 34, 56)},
        {"VID_20200229_235959.mp4", Local(2020, 2, 29, 23, 59, 59)},
        {"PXL_20230405_101112345.jpg", Local(2023, 4, 5, 10, 11, 12)},
        {"PXL_20230405_101112345.MP.jpg", Local(2023, 4, 5, 10, 11, 12)},
        {"20190704_123456.jpg", Local(2019, 7, 4, 12, 34, 56)},
        {"20190704_123456(0).jpg", Local(2019, 7, 4, 12, 34, 56)},
        {"2019-07-04 12.34.56.jpg", Local(2019, 7, 4, 12, 34, 56)},
        {"2019-07-04 12.34.56-1.jpg", Local(2019, 7, 4, 12, 34, 56)},
        {"Screenshot_2021-02-03-04-05-06.png", Local(2021, 2, 3, 4, 5, 6)},
        {"Screenshot_2021-02-03-04-05-06-123_com.android.chrome.png", Local(2021, 2, 3, 4, 5, 6)},
        {"Screenshot_20210203-040506.png", Local(2021, 2, 3, 4, 5, 6)},
        {"Screenshot 2021-02-03 at 04.05.06.png", Local(2021, 2, 3, 4, 5, 6)},
        {"Screenshot 2021-02-03 at 4.05.06 PM.png", Local(2021, 2, 3, 16, 5, 6)},
        {"Screenshot 2021-02-03 at 12.05.06\xE2\x80\xAF"
         "AM.png",
         Local(2021, 2, 3, 0, 5, 6)},
        {"Screen Shot 2021-02-03 at 04.05.06.png", Local(2021, 2, 3, 4, 5, 6)},
        {"Screen Shot 2021-02-03 at 12.05.06 PM.png", Local(2021, 2, 3, 12, 5, 6)},
        {"IMG-20200101-WA0003.jpg", Local(2020, 1, 1)},
        {"VID-20200101-WA0003.mp4", Local(2020, 1, 1)},
        {"WhatsApp Image 2021-02-03 at 04.05.06.jpeg", Local(2021, 2, 3, 4, 5, 6)},
        {"WhatsApp Image 2021-02-03 at 04.05.06 (1).jpeg", Local(2021, 2, 3, 4, 5, 6)},
        {"WhatsApp Video 2021-02-03 at 4.05.06 PM.mp4", Local(2021, 2, 3, 16, 5, 6)},
        {"signal-2021-02-03-040506.jpg", Local(2021, 2, 3, 4, 5, 6)},
        {"signal-2021-02-03-04-05-06-123.jpg", Local(2021, 2, 3, 4, 5, 6)},
        {"IMG_99991231_235959.jpg", Local(9999, 12, 31, 23, 59, 59)},
        {"IMG_16010101_000000.jpg", Local(1601, 1, 1)},
        // Names no pattern fits.
        {"", std::nullopt},
        {"holiday.jpg", std::nullopt},
        {"IMG_1234.JPG", std::nullopt},
        {"DSC_20190704_123456.jpg", std::nullopt},
        {"report 20190704.pdf", std::nullopt},
        {"invoice-20190704_123456.pdf", std::nullopt},
        {"IMG_2019070_123456.jpg", std::nullopt},
        {"IMG_20190704_12345.jpg", std::nullopt},
        {"20190704_1234567.jpg", std::nullopt},
        {"201907041234567890.bin", std::nullopt},
        {"IMG_20190704_1234560.jpg", std::nullopt},
        {"IMG-20200101-WA00031.jpg", std::nullopt},
        {"Screenshot 2021-02-03 at 13.05.06 PM.png", std::nullopt},
        {"Screenshot 2021-02-03 at 0.05.06 AM.png", std::nullopt},
        // Invalid dates and times are none.
        {"IMG_20191304_123456.jpg", std::nullopt},
        {"IMG_20190230_123456.jpg", std::nullopt},
        {"IMG_20190229_123456.jpg", std::nullopt},
        {"IMG_20190704_243456.jpg", std::nullopt},
        {"IMG_20190704_126056.jpg", std::nullopt},
        {"IMG_20190704_123460.jpg", std::nullopt},
        {"IMG_00000000_000000.jpg", std::nullopt},
        {"IMG_16001231_235959.jpg", std::nullopt},
        {"2019-00-04 12.34.56.jpg", std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DateInName(c.name), c.date);
    }
}

} // namespace
} // namespace kairon
