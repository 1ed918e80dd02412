/*
 * Runs the console stream and the restore command against real Windows handles and files. The
 * stream tests push UTF-8 through WriteThrough one char at a time, then read a pipe or a console
 * screen buffer back to see what arrived. The command tests go through RestoreWin32Test::Run,
 * which calls RunRestore in this process on the test's own folder and keeps both outputs for the
 * checks. Dates are checked as local time, which must follow Berlin's rules.
 */
#include "restore/RestoreCommand.h"

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filetimes/FileDates.h"
#include "filetimes/Journal.h"
#include "filetimes/JournalDetail.h"
#include "restore/ConsoleStream.h"
#include "support/Dates.h"
#include "win32/Win32Files.h"

// kairon-restore on Windows: its text in a console, a pipe and a file, its usage, its
// times, and a Start that named one file twice.
namespace kairon::restore {
namespace {

using namespace win32test;
using Texts = std::vector<std::string>;

// In UTF-8 the three characters take 2, 3 and 4 bytes, 18 for the whole name; in UTF-16 the emoji
// needs a surrogate pair, which makes 13 units.
const std::string kCafe = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80.txt"; // é, €, an emoji

// What the stream writes into a handle, flushed as the program ends.
void WriteThrough(HANDLE handle, const std::string& text)
{
    // Destroying a std::ostream does not flush it, so the tests count on the end of buffer to hand
    // over what it still holds. It is declared first because out points at it.
    ConsoleStreamBuf buffer(handle);
    std::ostream out(&buffer);
    // Piece by piece, so that a character can arrive cut in two.
    for (const char c : text)
        out << c;
}

TEST(ConsoleStreamWin32Test, APipeAndAFileGetTheUtf8AsItStands)
{
    HANDLE read = nullptr, write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
    EXPECT_FALSE(ConsoleStreamBuf(write).console());
    WriteThrough(write, kCafe + "\n" + kCafe);
    // With the write end closed, reading an empty pipe fails at once instead of waiting for ever.
    // The 37 bytes expected fit the 256 asked for, and the newline must stay one byte.
    CloseHandle(write);
    std::string bytes(256, '\0');
    DWORD count = 0;
    ReadFile(read, bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr);
    CloseHandle(read);
    bytes.resize(count);
    EXPECT_EQ(bytes, kCafe + "\n" + kCafe);
}

TEST(ConsoleStreamWin32Test, AConsoleGetsWideText)
{
    if (GetConsoleWindow() == nullptr && !AllocConsole())
        GTEST_SKIP() << "no console can be made here";
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO before{};
    if (console == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(console, &before))
        GTEST_SKIP() << "no console screen buffer here";
    // Its code page cannot show the name: only wide text shows it.
    SetConsoleOutputCP(437);
    EXPECT_TRUE(ConsoleStreamBuf(console).console());
    WriteThrough(console, kCafe + "\n");
    const std::wstring expected = Wide(kCafe);
    std::wstring shown(expected.size(), L'\0');
    DWORD count = 0;
    ASSERT_TRUE(ReadConsoleOutputCharacterW(console, shown.data(),
                                            static_cast<DWORD>(shown.size()),
                                            {0, before.dwCursorPosition.Y}, &count));
    shown.resize(count);
    // Only the seven single units before the emoji are compared; how a surrogate pair fills the
    // cells depends on the console.
    EXPECT_EQ(shown.substr(0, 7), L"caf\u00E9 \u20AC ");
    CloseHandle(console);
}

class RestoreWin32Test : public Win32FolderTest {
  protected:
    // Each call replaces out and err, so a test checks them before it calls Run again.
    int Run(const Texts& arguments)
    {
        std::ostringstream outText, errText;
        const int code =
            RunRestore(arguments, Utf8(folder()), filetimes::CurrentTime(), outText, errText);
        out = outText.str();
        err = errText.str();
        return code;
    }
    std::string out, err;
};

TEST_F(RestoreWin32Test, SlashQuestionMarkAndDashHShowTheUsage)
{
    for (const char* asking : {"/?", "-h", "--help"}) {
        SCOPED_TRACE(asking);
        EXPECT_EQ(Run({asking}), 0);
        EXPECT_EQ(out.rfind("Usage: kairon-restore", 0), 0u) << out;
        EXPECT_EQ(err, "");
    }
}

TEST_F(RestoreWin32Test, JournalsAreListedInLocalTimeWithTheZone)
{
    // One moment lies in standard time and one in summer time, so using today's offset for both
    // would get one of them wrong.
    filetimes::Journal winter{{1704450612, 0}, Utf8(folder()), {}};
    filetimes::Journal summer{{1719829812, 0}, Utf8(folder()), {}};
    std::string error;
    ASSERT_TRUE(filetimes::WriteJournal(Utf8(folder()), winter, &error)) << error;
    ASSERT_TRUE(filetimes::WriteJournal(Utf8(folder()), summer, &error)) << error;
    EXPECT_EQ(Run({}), 0);
    // 2024-01-05 10:30:12 and 2024-07-01 10:30:12 UTC in Berlin.
    EXPECT_NE(out.find("  2024-01-05 11:30:12 UTC+01:00  0 files"), std::string::npos) << out;
    EXPECT_NE(out.find("  2024-07-01 12:30:12 UTC+02:00  0 files"), std::string::npos) << out;
}

TEST_F(RestoreWin32Test, AStartThatNamedOneFileTwiceIsTakenBackAsOneFile)
{
    const Times old{Utc(2012, 3, 4, 4, 6, 7), Utc(2012, 3, 4, 4, 6, 7), Utc(2012, 3, 4, 4, 6, 7)};
    MakeFile(Path(L"twice.txt"), old);
    MakeFile(Path(L"once.txt"), old);
    // The second row for twice.txt finds the date set by the first on disk, not the original.
    // Restoring must still end at old and not at 2015/08/09.
    std::vector<PreviewRow> named = {{"twice.txt", "", "2015/08/09 10:11:12"},
                                     {"once.txt", "", "2015/08/09 10:11:12"},
                                     {"twice.txt", "", "2016/01/01 00:00:00"}};
    PreviewRows rows;
    rows.assign(std::move(named));
    std::string journal;
    Texts reports;
    filetimes::ApplyDates(
        rows, [] { return filetimes::TimeKinds{}; }, support::SlashFormat(), 2024,
        {Utf8(folder()), filetimes::CurrentTime(), filetimes::CurrentDirectory()},
        [&reports](const std::string& text) { reports.push_back(text); }, &journal);
    ASSERT_EQ(reports, Texts{});
    // The last row stands: midnight on 2016-01-01 at UTC+1 is 23:00 UTC the day before.
    ASSERT_EQ(TimesOf(Path(L"twice.txt")).write, Utc(2015, 12, 31, 23, 0, 0));

    EXPECT_EQ(Run({"--dry-run", journal}), 0);
    const std::string twice = Utf8(Path(L"twice.txt")), once = Utf8(Path(L"once.txt"));
    EXPECT_EQ(out, "Would restore " + twice + "\nWould restore " + once +
                       "\nNothing was changed (dry run).\n");
    EXPECT_EQ(Run({journal}), 0);
    EXPECT_EQ(out, "2 restored, 0 already as before, 0 left as they are, 0 could not be restored.\n");
    EXPECT_EQ(TimesOf(Path(L"twice.txt")), old);
    EXPECT_EQ(TimesOf(Path(L"once.txt")), old);
}

} // namespace
} // namespace kairon::restore
