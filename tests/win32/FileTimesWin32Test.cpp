#include "filetimes/FileTimes.h"
#include "filetimes/OpenFolders.h"
#include "filetimes/SystemCalls.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ListFile.h"
#include "support/Dates.h"
#include "win32/Win32Files.h"

// The Windows file layer on real files, in the zone Europe/Berlin (UTC+1, +2 in summer),
// which the test run gives wine.
namespace kairon::filetimes {
namespace {

using namespace win32test;
using support::Fields;

std::string Content(const std::string& name)
{
    std::string error;
    return ReadListFile(name, &error).value_or("unreadable: " + error);
}

class FileTimesWin32Test : public Win32FolderTest {
  protected:
    void SetUp() override
    {
        Win32FolderTest::SetUp();
        TIME_ZONE_INFORMATION zone;
        GetTimeZoneInformation(&zone);
        ASSERT_EQ(zone.Bias, -60) << "the tests need the zone Europe/Berlin (TZ for wine)";
        ASSERT_EQ(zone.DaylightBias, -60);
    }

    const Times kOld{Utc(2001, 2, 3, 4, 5, 6, 7), Utc(2002, 3, 4, 5, 6, 7, 8),
                     Utc(2003, 4, 5, 6, 7, 8, 9)};
};

const uint64_t kSummer = Utc(2015, 8, 9, 8, 11, 12); // 10:11:12 in Berlin

// The contract's tables (tests/filetimes/FileTimesTest.cpp) read and write the other times on
// both builds; the creation time is chosen here, where Windows can set it.
TEST_F(FileTimesWin32Test, WithTheCreationTimeChosenTheOthersAreWrittenAsChosen)
{
    const struct {
        const char* name;
        TimeKinds kinds;
        uint64_t access, write;
    } kCases[] = {
        {"creation only", {true, false, false}, kOld.access, kOld.write},
        {"all three", {true, true, true}, kSummer, kSummer},
    };
    // Wine on a Linux folder keeps no creation time: one written alone does not read back
    // and is refused (the file keeps its times); one written with the same earlier last write
    // reads back as that.
    const bool keepsCreation = KeepsCreationTime(folder());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MakeFile(L"f", kOld, "content that stays");
        const bool refused = c.kinds.creation && !c.kinds.lastWrite && !keepsCreation;
        ASSERT_EQ(WriteFileTimes("f", Fields(2015, 8, 9, 10, 11, 12), c.kinds),
                  refused ? WriteFailure::SetTime : WriteFailure::None);
        const Times after = TimesOf(Path(L"f"));
        EXPECT_EQ(after.access, c.access);
        EXPECT_EQ(after.write, c.write);
        EXPECT_EQ(Content("f"), "content that stays");
    }
}

TEST_F(FileTimesWin32Test, WritesTheCreationTimeOnlyWhenChosen)
{
    if (!KeepsCreationTime(folder()))
        GTEST_SKIP() << "this file system keeps no creation time of its own (wine on a Linux "
                        "folder reports another time), so it cannot be checked here";
    for (const bool chosen : {true, false}) {
        SCOPED_TRACE(chosen);
        MakeFile(L"f", kOld);
        ASSERT_EQ(WriteFileTimes("f", Fields(2015, 8, 9, 10, 11, 12), {chosen, false, true}),
                  WriteFailure::None);
        EXPECT_EQ(TimesOf(Path(L"f")).creation, chosen ? kSummer : kOld.creation);
    }
}

TEST_F(FileTimesWin32Test, WritesWhileAnotherProgramHoldsTheFileOpenForWriting)
{
    MakeFile(L"held", kOld);
    const HANDLE other = CreateFileW(Path(L"held").c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(WriteFileTimes("held", Fields(2015, 1, 2, 3, 4, 5), {}), WriteFailure::None);
    EXPECT_EQ(ReadFileDate("held").failure, ReadFailure::None);
    // The refresh asks for no sharing, so it cannot open a file that is held open.
    EXPECT_EQ(ReadFileDate("held", OpenFor::Write).failure, ReadFailure::Open);
    CloseHandle(other);
    EXPECT_EQ(TimesOf(Path(L"held")).write, Utc(2015, 1, 2, 2, 4, 5));
    EXPECT_EQ(ReadFileDate("held", OpenFor::Write).failure, ReadFailure::None);
}

TEST_F(FileTimesWin32Test, AFileHeldOpenWithoutSharingIsWrittenAndItsTimeReadBack)
{
    MakeFile(L"locked", kOld);
    const HANDLE other = CreateFileW(Path(L"locked").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    const auto plan = PlanFileWrite("locked", Fields(2015, 1, 2, 3, 4, 5), {});
    ASSERT_TRUE(plan.has_value());
    StoredTimes stored;
    EXPECT_EQ(WritePlannedTimes("locked", *plan, {}, &stored), WriteFailure::None);
    EXPECT_EQ(ReadFileDate("locked", OpenFor::Write).failure, ReadFailure::Open);
    // The refresh of a file just written shows what it holds, read back through the write's
    // handle, which opened it for its times alone.
    const FileDate written = RefreshedFileDate("locked", stored);
    EXPECT_EQ(written.failure, ReadFailure::None);
    EXPECT_EQ(written.local, Fields(2015, 1, 2, 3, 4, 5));
    CloseHandle(other);
    EXPECT_EQ(TimesOf(Path(L"locked")).write, Utc(2015, 1, 2, 2, 4, 5));
}

TEST_F(FileTimesWin32Test, APlanOfAFoldersFilesComesFromItsListingAndHoldsNoFileOpen)
{
    // The files of one folder, planned in one batch: each plan is what a look by opening the
    // file alone finds (its identity, two names of one file being one, and its times to the
    // 100 ns), and holds no file open; the write opens the file and writes it. The folder
    // named as a file, and a read-only file, fail the open test as a look's.
    ASSERT_TRUE(CreateDirectoryW(Path(L"sub").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(Path(L"sub\\folder").c_str(), nullptr));
    const Times other{Utc(2004, 5, 6, 7, 8, 9, 10), Utc(2005, 6, 7, 8, 9, 10, 11),
                      Utc(2006, 7, 8, 9, 10, 11, 12)};
    MakeFile(Path(L"sub\\a"), kOld);
    MakeFile(Path(L"sub\\b"), other);
    MakeFile(Path(L"sub\\readonly"), kOld);
    ASSERT_TRUE(SetFileAttributesW(Path(L"sub\\readonly").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CreateHardLinkW(Path(L"sub\\link").c_str(), Path(L"sub\\a").c_str(), nullptr));
    const std::vector<std::string> names = {"sub\\a", "sub\\b", "sub\\link", "sub\\folder",
                                            "sub\\readonly"};
    const OpenFolders batch(names.size(),
                            [&names](size_t i) -> const std::string& { return names[i]; });
    const TimeKinds all{true, true, true};
    std::vector<std::optional<PlannedWrite>> plans;
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        plans.push_back(PlanFileWrite(batch.file(i), all, PlatformCalls()));
        const auto alone = PlanFileWrite(names[i], all, PlatformCalls());
        ASSERT_EQ(plans[i].has_value(), alone.has_value());
        if (!alone)
            continue;
        EXPECT_EQ(plans[i]->held.get(), HeldFile::kNone);
        EXPECT_EQ(plans[i]->identity, alone->identity);
        EXPECT_EQ(plans[i]->before, alone->before);
        EXPECT_EQ(plans[i]->lastAccess, alone->lastAccess);
        EXPECT_EQ(plans[i]->lastWrite, alone->lastWrite);
    }
    EXPECT_FALSE(plans[3].has_value());
    EXPECT_FALSE(plans[4].has_value());
    EXPECT_EQ(plans[0]->identity, plans[2]->identity);
    EXPECT_NE(plans[0]->identity, plans[1]->identity);
    EXPECT_EQ(plans[1]->lastWrite, (ExactTime{1152349811, 12000000}));
    plans[1]->written = WrittenTimeOf(Fields(2015, 1, 2, 3, 4, 5), plans[1]->lastWrite);
    StoredTimes stored;
    ASSERT_EQ(WritePlannedTimes(batch.file(1), *plans[1], {}, &stored), WriteFailure::None);
    EXPECT_EQ(TimesOf(Path(L"sub\\b")).write, Utc(2015, 1, 2, 2, 4, 5));
    EXPECT_EQ(TimesOf(Path(L"sub\\b")).access, other.access);
    EXPECT_EQ(stored.lastWrite, *plans[1]->written);
}

TEST_F(FileTimesWin32Test, AFileIsPlannedFromItsFoldersListingHoweverTheListNamesIt)
{
    // Names of the current folder alone, and names spelled in another case than the folder
    // shows them (Windows names ignore case), are found in the listing too: each plan holds
    // no file open and is what opening the file finds, and its write reaches that file.
    ASSERT_TRUE(CreateDirectoryW(Path(L"sub").c_str(), nullptr));
    const struct {
        const char* name;    // as the list spells it
        const wchar_t* file; // as the folder shows it
        int day;             // the day of January 2015 written
    } kCases[] = {
        {"here", L"here", 2},
        {"Here.TXT", L"here.txt", 3},
        {"sub\\A.JPG", L"sub\\a.jpg", 4},
        {"sub\\b.jpg", L"sub\\b.jpg", 5},
        {"sub\\\xc3\x89t\xc3\xa9.jpg", L"sub\\\x00e9t\x00e9.jpg", 6}, // "Été" for "été"
    };
    std::vector<std::string> names;
    for (const auto& c : kCases) {
        MakeFile(Path(c.file), kOld);
        names.push_back(c.name);
    }
    const OpenFolders batch(names.size(),
                            [&names](size_t i) -> const std::string& { return names[i]; });
    const TimeKinds all{true, true, true};
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        auto plan = PlanFileWrite(batch.file(i), all, PlatformCalls());
        const auto alone = PlanFileWrite(names[i], all, PlatformCalls());
        ASSERT_TRUE(plan && alone);
        EXPECT_EQ(plan->held.get(), HeldFile::kNone);
        EXPECT_EQ(plan->identity, alone->identity);
        EXPECT_EQ(plan->before, alone->before);
        plan->written = WrittenTimeOf(Fields(2015, 1, kCases[i].day, 3, 4, 5), plan->lastWrite);
        StoredTimes stored;
        ASSERT_EQ(WritePlannedTimes(batch.file(i), *plan, {false, false, true}, &stored),
                  WriteFailure::None);
        EXPECT_EQ(TimesOf(Path(kCases[i].file)).write, Utc(2015, 1, kCases[i].day, 2, 4, 5));
        EXPECT_EQ(TimesOf(Path(kCases[i].file)).access, kOld.access);
    }
}

TEST_F(FileTimesWin32Test, AnExactWriteByALookReachesOnlyTheFileLookedAt)
{
    // Times given back by the look its folder's listing gave: the file is written exactly,
    // and a file put in another's place since its look (another index) keeps its times.
    ASSERT_TRUE(CreateDirectoryW(Path(L"sub").c_str(), nullptr));
    const Times other{Utc(2004, 5, 6, 7, 8, 9, 10), Utc(2005, 6, 7, 8, 9, 10, 11),
                      Utc(2006, 7, 8, 9, 10, 11, 12)};
    MakeFile(Path(L"sub\\kept"), kOld);
    MakeFile(Path(L"sub\\replaced"), kOld);
    const std::vector<std::string> names = {"sub\\kept", "sub\\replaced"};
    const OpenFolders batch(names.size(),
                            [&names](size_t i) -> const std::string& { return names[i]; });
    const TimeKinds all{true, true, true};
    const auto kept = PlanFileWrite(batch.file(0), all, PlatformCalls());
    const auto replaced = PlanFileWrite(batch.file(1), all, PlatformCalls());
    ASSERT_TRUE(kept && replaced);
    MakeFile(Path(L"sub\\new"), other);
    ASSERT_TRUE(MoveFileExW(Path(L"sub\\new").c_str(), Path(L"sub\\replaced").c_str(),
                            MOVEFILE_REPLACE_EXISTING));
    const ExactTimes given{std::nullopt, ExactTime{1136073600, 123000000},
                           ExactTime{1136160000, 456000000}}; // 2006-01-01 and 01-02, UTC
    EXPECT_EQ(WriteExactTimes(batch.file(1), *replaced, given), WriteFailure::Open);
    EXPECT_EQ(TimesOf(Path(L"sub\\replaced")).access, other.access);
    EXPECT_EQ(TimesOf(Path(L"sub\\replaced")).write, other.write);
    ASSERT_EQ(WriteExactTimes(batch.file(0), *kept, given), WriteFailure::None);
    const Times written = TimesOf(Path(L"sub\\kept"));
    EXPECT_EQ(written.access, Utc(2006, 1, 1, 0, 0, 0, 123));
    EXPECT_EQ(written.write, Utc(2006, 1, 2, 0, 0, 0, 456));
}

TEST_F(FileTimesWin32Test, ADateTheFileSystemCannotHoldFailsAndChangesNothing)
{
    // Wine on ext4 moves dates before 1901-12-13 20:45:52 UTC there without an error, FAT
    // anything before 1980; NTFS holds them. Whatever the file system, the result tells the
    // truth: written and held, or refused with every time as it was.
    for (const DateFields& date : {Fields(1901, 12, 1, 12, 0, 0), Fields(1601, 1, 3, 12, 0, 0)}) {
        SCOPED_TRACE(date.year);
        MakeFile(L"f", kOld);
        const WriteFailure failure = WriteFileTimes("f", date, {true, true, true});
        const Times after = TimesOf(Path(L"f"));
        const uint64_t utc = Utc(date.year, date.month, date.day, date.hour - 1, 0, 0);
        if (failure == WriteFailure::None) {
            EXPECT_EQ(after.write, utc);
            EXPECT_EQ(after.access, utc);
        } else {
            EXPECT_EQ(failure, WriteFailure::SetTime);
            EXPECT_EQ(after.write, kOld.write);
            EXPECT_EQ(after.access, kOld.access);
        }
    }
}

TEST_F(FileTimesWin32Test, AReadOnlyFileIsNeitherWrittenNorOpenedForTheRefresh)
{
    MakeFile(L"readonly", kOld);
    ASSERT_TRUE(SetFileAttributesW(Path(L"readonly").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(WriteFileTimes("readonly", Fields(2015, 1, 2, 3, 4, 5), {true, true, true}),
              WriteFailure::Open);
    EXPECT_EQ(ReadFileDate("readonly", OpenFor::Write).failure, ReadFailure::Open);
    EXPECT_EQ(ReadFileDate("readonly").failure, ReadFailure::None);
    const Times after = TimesOf(Path(L"readonly"));
    EXPECT_EQ(after.access, kOld.access);
    EXPECT_EQ(after.write, kOld.write);
    EXPECT_NE(GetFileAttributesW(Path(L"readonly").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(FileTimesWin32Test, NamesLongerThanMaxPathWork)
{
    // Three folders of 100 characters: the file's full path is well over MAX_PATH.
    const std::string segment(100, 'd');
    std::string relative;
    for (int depth = 0; depth < 3; ++depth) {
        relative += segment + "\\";
        const std::wstring made = L"\\\\?\\" + folder() + L"\\" + Wide(relative);
        ASSERT_TRUE(CreateDirectoryW(made.c_str(), nullptr));
    }
    const std::string relativeName = relative + "long \xC3\xA9.txt";
    const std::wstring full = L"\\\\?\\" + folder() + L"\\" + Wide(relativeName);
    ASSERT_GT(full.size(), size_t{MAX_PATH});
    MakeFile(full, kOld, "long");

    const std::string absoluteName = Utf8(folder()) + "\\" + relativeName;
    for (const std::string& name : {relativeName, absoluteName}) {
        SCOPED_TRACE(name.size());
        EXPECT_TRUE(FileExists(name));
        EXPECT_EQ(Content(name), "long");
        EXPECT_EQ(ReadFileDate(name).failure, ReadFailure::None);
        EXPECT_EQ(ReadFileDate(name, OpenFor::Write).failure, ReadFailure::None);
        ASSERT_EQ(WriteFileTimes(name, Fields(2015, 1, 2, 3, 4, 5), {}), WriteFailure::None);
        EXPECT_EQ(TimesOf(full).write, Utc(2015, 1, 2, 2, 4, 5));
        EXPECT_EQ(ReadBaseDate(name), Fields(2015, 1, 2, 3, 4, 5));
    }
}

// The test's folder as seen through the administrative share of its drive.
std::wstring ThroughShare(const std::wstring& path)
{
    return L"\\\\localhost\\" + path.substr(0, 1) + L"$" + path.substr(2);
}

TEST_F(FileTimesWin32Test, NamesOnAShareWork)
{
    MakeFile(L"shared.txt", kOld, "shared");
    const std::wstring share = ThroughShare(Path(L"shared.txt"));
    if (GetFileAttributesW(share.c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no share \\\\localhost\\C$ here (the wine test run maps one)";
    const std::string name = Utf8(share);
    EXPECT_TRUE(FileExists(name));
    EXPECT_EQ(ReadFileDate(name).failure, ReadFailure::None);
    ASSERT_EQ(WriteFileTimes(name, Fields(2015, 1, 2, 3, 4, 5), {}), WriteFailure::None);
    EXPECT_EQ(TimesOf(Path(L"shared.txt")).write, Utc(2015, 1, 2, 2, 4, 5));

    // A long name on the share takes the UNC form of the long-path prefix.
    const std::string segment(120, 's');
    ASSERT_TRUE(CreateDirectoryW(Path(Wide(segment)).c_str(), nullptr));
    ASSERT_TRUE(
        CreateDirectoryW((L"\\\\?\\" + Path(Wide(segment + "\\" + segment))).c_str(), nullptr));
    const std::wstring deep = Path(Wide(segment + "\\" + segment + "\\f.txt"));
    MakeFile(L"\\\\?\\" + deep, kOld);
    const std::string deepShared = Utf8(ThroughShare(deep));
    EXPECT_TRUE(FileExists(deepShared));
    EXPECT_EQ(WriteFileTimes(deepShared, Fields(2015, 1, 2, 3, 4, 5), {}), WriteFailure::None);
    EXPECT_EQ(TimesOf(L"\\\\?\\" + deep).write, Utc(2015, 1, 2, 2, 4, 5));
}

TEST_F(FileTimesWin32Test, AListFileInTheAnsiCodePageNamesItsFiles)
{
    const std::wstring name = L"caf\u00E9.txt";
    BOOL lost = FALSE;
    char ansi[64];
    const int length =
        WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, ansi, sizeof ansi, nullptr, &lost);
    if (length <= 0 || lost)
        GTEST_SKIP() << "the ANSI code page " << GetACP() << " has no \u00E9";
    MakeFile(Path(name), kOld);
    const std::string listBytes = std::string(ansi) + "\r\nplain.txt\r\n";
    ASSERT_NE(listBytes.find('\xE9'), std::string::npos) << "code page " << GetACP();

    EXPECT_EQ(SystemCodePageText(listBytes), "caf\xC3\xA9.txt\r\nplain.txt\r\n");
    const auto entries = DecodeListFile(listBytes, &SystemCodePageText);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], "caf\xC3\xA9.txt");
    EXPECT_EQ(ReadFileDate(entries[0]).failure, ReadFailure::None);
    // Read as UTF-8, the same bytes would have named no file.
    EXPECT_EQ(ReadFileDate(DecodeListFile(listBytes)[0]).failure, ReadFailure::Open);
}

TEST_F(FileTimesWin32Test, ReadListFileNamesTheFullPathOnFailure)
{
    std::string error;
    EXPECT_EQ(ReadListFile("missing.tmp", &error), std::nullopt);
    EXPECT_EQ(error.rfind("Cannot open file \"" + Utf8(Path(L"missing.tmp")) + "\". ", 0), 0u)
        << error;
    EXPECT_GT(error.size(), Utf8(Path(L"missing.tmp")).size() + 20) << "no system text";
}

TEST_F(FileTimesWin32Test, CurrentDirectoryAndProgramPath)
{
    EXPECT_EQ(CurrentDirectory(), Utf8(folder()));
    const std::string program = ProgramPath();
    EXPECT_EQ(program.substr(program.size() - 4), ".exe");
    EXPECT_TRUE(FileExists(program));
    EXPECT_FALSE(CreationTimeLimited());
}

} // namespace
} // namespace kairon::filetimes
