/*
 * Pins down how names on the command line become a list file: single functions judge a name, write
 * its line and find the folder shared by several lines, and HandOver::take joins these steps on
 * the real file system. On success take swaps the arguments for the path of one list file, which
 * lasts as long as the HandOver object, and moves the process to the common folder. On refusal it
 * returns false and raises one message box. The fixture catches those boxes through a replaced
 * handler, so a test can check both what was said and that nothing was said.
 */
#include "win32/HandOver.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win32/FilesAsArguments.h"
#include "win32/MessageBoxes.h"
#include "win32/PrivateListFile.h"
#include "win32/Win32Files.h"

// Files handed over by name (kairon.exe --files FILE...): which names can be files, the
// list file's line of each, and the private list file that the program then starts on.
namespace kairon::win32 {
namespace {

using win32test::Utf8;
using win32test::Wide;

// Reads raw UTF-16 code units, byte order mark included, up to 65536 of them; a longer file would
// be cut off there. If the file can't be opened, the expectation fails and the result is an empty
// string, since read stays 0.
std::wstring ReadWide(const std::wstring& path)
{
    // Sharing only for reading makes this open fail while another handle has the file open for
    // writing, so the list must already be written and closed.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    std::wstring text(1 << 16, L'\0');
    DWORD read = 0;
    ReadFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &read, nullptr);
    CloseHandle(file);
    text.resize(read / sizeof(wchar_t));
    return text;
}

TEST(HandOverWin32Test, OnlyWhatCanBeAFileNameIsTaken)
{
    // Position decides for two characters: a colon passes only as the second character after a
    // letter, so "1:\a.jpg" fails, and a question mark passes only inside the leading "\\?\",
    // which needs something after it.
    const struct {
        const char* name;
        std::wstring text;
        bool file;
    } kCases[] = {
        {"full path", L"C:\\Photos\\a b.jpg", true},
        {"relative name", L"a.jpg", true},
        {"share", L"\\\\server\\share\\a.jpg", true},
        {"long-path prefix", L"\\\\?\\C:\\Photos\\a.jpg", true},
        {"letters outside ASCII", L"\u00C9lodie \u65E5\u672C.jpg", true},
        {"apostrophe and typographic quotes", L"Mum's \u201Cbest\u201D\\c.jpg", true},
        {"empty", L"", false},
        {"pattern the shell did not expand", L"*.jpg", false},
        {"question mark", L"IMG_?.jpg", false},
        {"straight double quote", L"Mum's \"best\"\\c.jpg", false},
        {"angle bracket", L"a<b.jpg", false},
        {"pipe", L"a|b.jpg", false},
        {"line break", L"a\nb.jpg", false},
        {"tab", L"a\tb.jpg", false},
        {"colon past the drive", L"C:\\a:b.jpg", false},
        {"colon without a drive letter", L"1:\\a.jpg", false},
        {"prefix alone", L"\\\\?\\", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CanBeFileName(c.text), c.file);
        // The good name comes first, so a check that stopped at the first name would miss the bad
        // one.
        EXPECT_EQ(RefusalOf({L"C:\\ok.jpg", c.text}).empty(), c.file);
    }
    EXPECT_NE(RefusalOf({L"*.jpg"}).find("*.jpg"), std::string::npos);
    EXPECT_EQ(RefusalOf({}).rfind("No file given.", 0), 0u);
}

TEST(HandOverWin32Test, TheCommonFolderHoldsEveryLine)
{
    // Lines are compared by whole folders, not by characters: "C:\ab\x.jpg" and "C:\abc\y.jpg"
    // both begin with "C:\ab", but the last shared backslash leaves "C:\". A line ending in a
    // backslash is an item itself, so its parent is the answer. Where letter case differs, the
    // first line's spelling is kept.
    const struct {
        const char* name;
        std::vector<std::wstring> lines;
        std::wstring common;
    } kCases[] = {
        {"one folder", {L"C:\\a\\b\\x.jpg", L"C:\\a\\b\\y.jpg"}, L"C:\\a\\b\\"},
        {"two subfolders", {L"C:\\a\\b\\x.jpg", L"C:\\a\\c\\d\\y.jpg"}, L"C:\\a\\"},
        {"a folder is in its parent", {L"C:\\a\\b\\"}, L"C:\\a\\"},
        {"a file and the folder beside it", {L"C:\\a\\b\\", L"C:\\a\\x.jpg"}, L"C:\\a\\"},
        {"letter case does not count", {L"C:\\Photos\\x.jpg", L"c:\\photos\\y.jpg"}, L"C:\\Photos\\"},
        {"a like beginning is no folder", {L"C:\\ab\\x.jpg", L"C:\\abc\\y.jpg"}, L"C:\\"},
        {"files in the root", {L"C:\\x.jpg", L"C:\\y.jpg"}, L"C:\\"},
        {"two drives share none", {L"C:\\a\\x.jpg", L"D:\\a\\y.jpg"}, L""},
        {"a network share", {L"\\\\server\\share\\a\\x.jpg", L"\\\\server\\share\\a\\y.jpg"}, L"\\\\server\\share\\a\\"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CommonFolder(c.lines), c.common);
    }
}

class HandOverFolderTest : public win32test::Win32FolderTest {
  protected:
    void SetUp() override
    {
        Win32FolderTest::SetUp();
        // The handler captures this, so TearDown must put the former one back before the fixture
        // is destroyed.
        m_former = SetMessageBoxHandler(
            [this](const MessageBoxRequest& box) { boxes.push_back(box.text); });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(m_former);
        Win32FolderTest::TearDown();
    }
    void Make(const std::wstring& name)
    {
        const uint64_t may = win32test::Utc(2003, 5, 20, 6, 0, 0);
        win32test::MakeFile(Path(name), {may, may, may});
    }

    // Texts of the boxes raised so far, in order.
    std::vector<std::string> boxes;

  private:
    MessageBoxHandler m_former;
};

TEST_F(HandOverFolderTest, ListLinesAreFullLongPathsAndFoldersEndWithABackslash)
{
    Make(L"a long file name.jpg");
    ASSERT_TRUE(CreateDirectoryW(Path(L"a folder").c_str(), nullptr));
    EXPECT_EQ(ListLineFor(L"a long file name.jpg"), Path(L"a long file name.jpg"));
    EXPECT_EQ(ListLineFor(L"a folder"), Path(L"a folder\\"));
    EXPECT_EQ(ListLineFor(L".\\a folder\\..\\a long file name.jpg"), Path(L"a long file name.jpg"));
    // A file that is not there keeps its full path; the window reports it.
    EXPECT_EQ(ListLineFor(L"gone.jpg"), Path(L"gone.jpg"));

    // A volume may keep no short names; the call then gives back the long path and there is
    // nothing to compare.
    wchar_t shortName[MAX_PATH] = L"";
    if (GetShortPathNameW(Path(L"a long file name.jpg").c_str(), shortName, MAX_PATH) &&
        std::wstring(shortName) != Path(L"a long file name.jpg")) {
        EXPECT_EQ(ListLineFor(shortName), Path(L"a long file name.jpg"));
    }

    // Past 260 characters.
    std::wstring deep = L"";
    // Three names of 100 characters with their backslashes add 303 characters to the test folder's
    // path. Creating such folders needs the "\\?\" prefix, yet the expected line has none.
    for (int i = 0; i < 3; ++i) {
        deep += std::wstring(100, static_cast<wchar_t>(L'a' + i)) + L"\\";
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + Path(deep)).c_str(), nullptr));
    }
    // The backslash is cut off before the call, so it can come back only if the path is recognised
    // as a folder even at this length.
    EXPECT_EQ(ListLineFor(Path(deep.substr(0, deep.size() - 1))), Path(deep));
}

TEST_F(HandOverFolderTest, FilesAsArgumentsBecomeAPrivateListFileRemovedAtTheEnd)
{
    Make(L"a b.jpg");
    Make(L"\u00C9lodie \u00C4\u00D6\u00FC \u65E5\u672C.jpg");
    ASSERT_TRUE(CreateDirectoryW(Path(L"sub").c_str(), nullptr));
    std::vector<std::string> arguments{"--files", "a b.jpg",
                                       Utf8(Path(L"\u00C9lodie \u00C4\u00D6\u00FC \u65E5\u672C.jpg")),
                                       "sub"};
    // Declared outside the block because the path is still needed after handOver is destroyed.
    std::wstring list;
    {
        HandOver handOver;
        ASSERT_TRUE(handOver.take(arguments));
        ASSERT_EQ(arguments.size(), 1u);
        list = Wide(arguments[0]);
        // The file starts with a byte order mark, and every line, the last too, ends with CR LF.
        // The order is that of the arguments.
        EXPECT_EQ(ReadWide(list),
                  L"\xFEFF" + Path(L"a b.jpg") + L"\r\n" +
                      Path(L"\u00C9lodie \u00C4\u00D6\u00FC \u65E5\u672C.jpg") + L"\r\n" +
                      Path(L"sub\\") + L"\r\n");
    }
    EXPECT_EQ(GetFileAttributesW(list.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(boxes, std::vector<std::string>{});
}

// Send To starts the program in its install folder; the names then show relative to the
// folder that holds the selection, not as "..\..\Documents\t\c.jpg".
TEST_F(HandOverFolderTest, FilesAsArgumentsStartInTheFolderThatHoldsThem)
{
    for (const wchar_t* folder : {L"Programs", L"Documents", L"Documents\\t", L"Documents\\u"})
        ASSERT_TRUE(CreateDirectoryW(Path(folder).c_str(), nullptr));
    Make(L"Documents\\t\\c.jpg");
    Make(L"Documents\\u\\d.jpg");
    ASSERT_TRUE(SetCurrentDirectoryW(Path(L"Programs").c_str()));
    std::vector<std::string> arguments{"--files", Utf8(Path(L"Documents\\t\\c.jpg")),
                                       Utf8(Path(L"Documents\\u\\d.jpg"))};
    HandOver handOver;
    ASSERT_TRUE(handOver.take(arguments));
    wchar_t current[MAX_PATH + 1] = L"";
    GetCurrentDirectoryW(MAX_PATH + 1, current);
    EXPECT_EQ(std::wstring(current), Path(L"Documents"));
    EXPECT_EQ(boxes, std::vector<std::string>{});
}

TEST_F(HandOverFolderTest, WhatCannotBeAFileIsRefusedWithABox)
{
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* box;
    } kCases[] = {
        {"no file", {"--files"}, "No file given."},
        {"a pattern", {"--files", "a.jpg", "*.jpg"}, "This cannot be the name of a file: *.jpg"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        std::vector<std::string> arguments = c.arguments;
        HandOver handOver;
        EXPECT_FALSE(handOver.take(arguments));
        ASSERT_EQ(boxes.size(), 1u);
        // Only the beginning is compared, so the box may say more after it.
        EXPECT_EQ(boxes[0].rfind(c.box, 0), 0u) << boxes[0];
    }
}

TEST_F(HandOverFolderTest, AListFileAndOtherArgumentsAreLeftAsTheyStand)
{
    // Here take returns true without doing anything, so the caller carries on. "--files.lst" shows
    // that the switch must match as a whole, not just as a beginning.
    for (std::vector<std::string> arguments :
         {std::vector<std::string>{}, {"list.tmp"}, {"list.tmp", "a.jpg"}, {"--files.lst"},
          {"-Embedding", "x"}}) {
        const auto before = arguments;
        HandOver handOver;
        EXPECT_TRUE(handOver.take(arguments));
        EXPECT_EQ(arguments, before);
    }
    EXPECT_EQ(boxes, std::vector<std::string>{});
}

} // namespace
} // namespace kairon::win32
