#include "filetimes/FileDates.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "support/FileFixture.h"

// A FIFO in the list: POSIX only, as Windows has no FIFO that a list file can name (Start's
// other cases are FileDatesTest's, on both builds).
namespace kairon::filetimes {
namespace {

using namespace support;

const FormatSettings kFormat = SlashFormat();
constexpr int kCurrentYear = 2024;

class FileDatesPosixTest : public TempFolderTest {
  protected:
    FileDatesPosixTest() : TempFolderTest("kairon-dates", MakeCurrent::Yes) {}

    JournalPlace Journals() const { return {stateFolder(), CurrentTime(), CurrentDirectory()}; }

    void MakeFile(const std::string& name, struct timespec write, struct timespec access)
    {
        std::ofstream(name, std::ios::binary) << "content";
        SetTimes(name, access, write);
    }
};

std::function<TimeKinds()> Kinds(TimeKinds kinds)
{
    return [kinds] { return kinds; };
}

TEST_F(FileDatesPosixTest, AFifoInTheListDoesNotHang)
{
    const struct timespec oldTime = Time(LocalSecond(2012, 3, 4, 5, 6, 7));
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    SetTimes("pipe", oldTime, oldTime);
    MakeFile("after", oldTime, oldTime);
    // A hang ends the test process instead of the run.
    alarm(20);
    const FilledRows filled = FillPreviewRows({"pipe", "after"}, 0, kFormat, Reporter());
    PreviewRows rows;
    rows.assign(filled.rows);
    for (int i = 0; i < rows.count(); ++i)
        rows.setNewDate(i, "2015/08/09 10:11:12");
    ApplyDates(rows, Kinds({}), kFormat, kCurrentYear, Journals(), Reporter());
    alarm(0);
    ASSERT_GE(rows.count(), 1);
    EXPECT_EQ(rows.fileName(rows.count() - 1), "after");
    EXPECT_EQ(rows[rows.count() - 1].oldDate, "2015/08/09 10:11:12");
    EXPECT_EQ(StatOf("after").st_mtim.tv_sec, LocalSecond(2015, 8, 9, 10, 11, 12));
}

} // namespace
} // namespace kairon::filetimes
