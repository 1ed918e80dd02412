#include "filetimes/FileDates.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filetimes/TakeBack.h"
#include "support/Dates.h"
#include "win32/Win32Files.h"

// Start's two passes on real Windows files, in the zone Europe/Berlin.
namespace kairon::filetimes {
namespace {

using namespace win32test;
using Texts = std::vector<std::string>;

const FormatSettings kFormat = support::SlashFormat();
const Times kOld{Utc(2012, 3, 4, 4, 6, 7, 42), Utc(2012, 3, 4, 4, 6, 7, 42),
                 Utc(2012, 3, 4, 4, 6, 7, 42)};

class FileDatesWin32Test : public Win32FolderTest {
  protected:
    PreviewRows RowsOf(const std::vector<std::pair<std::string, std::string>>& namesAndDates)
    {
        std::vector<PreviewRow> rows;
        for (const auto& [name, date] : namesAndDates)
            rows.push_back({name, "old " + name, date});
        PreviewRows result;
        result.assign(std::move(rows));
        return result;
    }

    // Takes the journal's Start back; each file not taken back becomes a report.
    auto TakeBack(const std::string& journal, std::string* error)
    {
        return TakeBackJournal(
            journal, CurrentTime(),
            [&](const RestoreReport&, const JournalEntry& entry, const std::string&) {
                reports.push_back("not taken back: " + entry.name);
            },
            error);
    }
};

Texts OldDates(const PreviewRows& rows)
{
    Texts texts;
    for (int i = 0; i < rows.count(); ++i)
        texts.push_back(rows[i].oldDate);
    return texts;
}

TEST_F(FileDatesWin32Test, ApplyDatesWritesAndRefreshesAndReportsAReadOnlyFileTwice)
{
    for (const wchar_t* name : {L"a", L"readonly", L"gone", L"d"})
        MakeFile(Path(name), kOld);
    ASSERT_TRUE(SetFileAttributesW(Path(L"readonly").c_str(), FILE_ATTRIBUTE_READONLY));
    PreviewRows rows = RowsOf({{"a", "2015/08/09 10:11:12"},
                               {"readonly", "2015/08/09 10:11:12"},
                               {"gone", "2015/08/09 10:11:12"},
                               {"d", "2016/01/01 00:00:00"}});
    ASSERT_TRUE(DeleteFileW(Path(L"gone").c_str()));
    ApplyDates(
        rows, [] { return TimeKinds{}; }, kFormat, 2024,
        {"state", CurrentTime(), CurrentDirectory()}, Reporter());

    EXPECT_EQ(reports, (Texts{"Error opening readonly", "Error opening gone",
                              "Error opening readonly", "Error opening gone"}));
    EXPECT_EQ(OldDates(rows),
              (Texts{"2015/08/09 10:11:12", "old readonly", "old gone", "2016/01/01 00:00:00"}));
    EXPECT_EQ(TimesOf(Path(L"a")).write, Utc(2015, 8, 9, 8, 11, 12));
    EXPECT_EQ(TimesOf(Path(L"a")).access, kOld.access);
    EXPECT_EQ(TimesOf(Path(L"readonly")).write, kOld.write);
    EXPECT_EQ(TimesOf(Path(L"d")).write, Utc(2015, 12, 31, 23, 0, 0));
}

TEST_F(FileDatesWin32Test, StartNeverCallsAChangedFileFailed)
{
    // One file another program holds open without sharing: written, and refreshed with
    // what it now holds. One dated before what this file system may hold: refused, as
    // the file system says, with its times as they were.
    for (const wchar_t* name : {L"locked", L"ancient"})
        MakeFile(Path(name), kOld);
    const HANDLE other = CreateFileW(Path(L"locked").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    PreviewRows rows = RowsOf({{"locked", "2015/08/09 10:11:12"}, {"ancient", "1901/12/01 12:00:00"}});
    ApplyDates(
        rows, [] { return TimeKinds{}; }, kFormat, 2024,
        {"state", CurrentTime(), CurrentDirectory()}, Reporter());
    CloseHandle(other);
    EXPECT_EQ(TimesOf(Path(L"locked")).write, Utc(2015, 8, 9, 8, 11, 12));
    const bool ancientHeld = TimesOf(Path(L"ancient")).write == Utc(1901, 12, 1, 11, 0, 0);
    if (ancientHeld) {
        EXPECT_EQ(reports, Texts{});
        EXPECT_EQ(OldDates(rows), (Texts{"2015/08/09 10:11:12", "1901/12/01 12:00:00"}));
    } else {
        EXPECT_EQ(reports, (Texts{"Error setting time of ancient"}));
        EXPECT_EQ(OldDates(rows), (Texts{"2015/08/09 10:11:12", "2012/03/04 05:06:07"}));
        EXPECT_EQ(TimesOf(Path(L"ancient")), kOld);
    }
}

TEST_F(FileDatesWin32Test, StartOnAFoldersFilesKeepsEachLooksRulesAndIsTakenBackExactly)
{
    // Many files of one folder, which Start plans from the folder's listing: the read-only
    // file and the folder are reported, the file held open without sharing is written, two
    // names of one file keep the last row's date, and Ctrl+Z gives every file back the times
    // the journal recorded, to the 100 ns.
    ASSERT_TRUE(CreateDirectoryW(Path(L"sub").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(Path(L"sub\\folder").c_str(), nullptr));
    for (const wchar_t* name : {L"sub\\a", L"sub\\readonly", L"sub\\locked", L"sub\\b"})
        MakeFile(Path(name), kOld);
    ASSERT_TRUE(SetFileAttributesW(Path(L"sub\\readonly").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CreateHardLinkW(Path(L"sub\\link").c_str(), Path(L"sub\\a").c_str(), nullptr));
    const HANDLE other = CreateFileW(Path(L"sub\\locked").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    PreviewRows rows = RowsOf({{"sub\\a", "2015/08/09 10:11:12"},
                               {"sub\\readonly", "2015/08/09 10:11:12"},
                               {"sub\\folder", "2015/08/09 10:11:12"},
                               {"sub\\locked", "2015/08/09 10:11:12"},
                               {"sub\\link", "2016/01/01 00:00:00"},
                               {"sub\\b", "2015/08/09 10:11:12"}});
    std::string journal;
    ApplyDates(
        rows, [] { return TimeKinds{}; }, kFormat, 2024,
        {"state", CurrentTime(), CurrentDirectory()}, Reporter(), &journal);
    CloseHandle(other);
    EXPECT_EQ(reports, (Texts{"Error opening sub\\readonly", "Error opening sub\\folder",
                              "Error opening sub\\readonly", "Error opening sub\\folder"}));
    const uint64_t august = Utc(2015, 8, 9, 8, 11, 12);
    EXPECT_EQ(TimesOf(Path(L"sub\\a")).write, Utc(2015, 12, 31, 23, 0, 0));
    EXPECT_EQ(TimesOf(Path(L"sub\\locked")).write, august);
    EXPECT_EQ(TimesOf(Path(L"sub\\b")).write, august);
    EXPECT_EQ(TimesOf(Path(L"sub\\readonly")), kOld);
    ASSERT_FALSE(journal.empty());
    reports.clear();
    std::string error;
    const auto counts = TakeBack(journal, &error);
    ASSERT_TRUE(counts) << error;
    EXPECT_EQ(reports, Texts{});
    for (const wchar_t* name : {L"sub\\a", L"sub\\locked", L"sub\\b"})
        EXPECT_EQ(TimesOf(Path(name)), kOld) << Utf8(name);
    // The refresh after it reads the folder's listing as it stands after the writes.
    RefreshOldDates(rows, kFormat, Reporter());
    EXPECT_EQ(reports, Texts{"Error opening sub\\folder"});
    const std::string old = "2012/03/04 05:06:07";
    EXPECT_EQ(OldDates(rows), (Texts{old, old, "old sub\\folder", old, old, old}));
}

TEST_F(FileDatesWin32Test, TakeBackRefreshShowsTheDatesOfAFileHeldOpenWithoutSharing)
{
    // Ctrl+Z gives the file back its times through a handle that passes any share mode;
    // the refresh after it reads them without opening the file, never "Error opening".
    MakeFile(Path(L"locked"), kOld);
    PreviewRows rows = RowsOf({{"locked", "2015/08/09 10:11:12"}});
    std::string journal;
    ApplyDates(
        rows, [] { return TimeKinds{}; }, kFormat, 2024,
        {"state", CurrentTime(), CurrentDirectory()}, Reporter(),
        &journal);
    ASSERT_FALSE(journal.empty());
    const HANDLE other = CreateFileW(Path(L"locked").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    std::string error;
    const auto counts = TakeBack(journal, &error);
    RefreshOldDates(rows, kFormat, Reporter());
    CloseHandle(other);
    ASSERT_TRUE(counts) << error;
    EXPECT_EQ(reports, Texts{});
    EXPECT_EQ(TimesOf(Path(L"locked")), kOld);
    EXPECT_EQ(OldDates(rows), Texts{"2012/03/04 05:06:07"});
}

TEST_F(FileDatesWin32Test, FillPreviewRowsShowsLocalTimesAndDropsWhatCannotBeRead)
{
    MakeFile(Path(L"summer"), {kOld.creation, kOld.access, Utc(2019, 7, 15, 10, 0, 0, 999)});
    MakeFile(Path(L"winter"), {kOld.creation, kOld.access, Utc(2019, 1, 15, 11, 0, 0)});
    ASSERT_TRUE(CreateDirectoryW(Path(L"folder").c_str(), nullptr));
    const FilledRows filled =
        FillPreviewRows({"summer", "folder", "winter"}, 2, kFormat, Reporter());
    EXPECT_EQ(reports, Texts{"Error opening folder"});
    ASSERT_EQ(filled.rows.size(), 2u);
    EXPECT_EQ(filled.rows[0].oldDate, "2019/07/15 12:00:00");
    EXPECT_EQ(filled.rows[1].oldDate, "2019/01/15 12:00:00");
    EXPECT_EQ(filled.rows[1].newDate, filled.rows[1].oldDate);
    EXPECT_EQ(filled.selectedRow, 1);
}

} // namespace
} // namespace kairon::filetimes
