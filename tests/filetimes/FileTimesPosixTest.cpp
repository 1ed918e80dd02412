/*
 * Checks the file layer against a real POSIX file system: fixture files get known old times, a
 * call of the layer reads or writes them, and stat, extended attributes or a second call of the
 * layer tell what really happened. The zone is set to Europe/Berlin once for the suite, and the
 * expected UTC seconds are worked out from it. Several tests change state of the whole process,
 * such as the current directory, the environment or a pending alarm, so the order of steps within
 * them matters. Writes go either straight through WriteFileTimes or through a plan that
 * WritePlannedTimes carries out.
 */
#include "filetimes/FileTimes.h"
#include "filetimes/SystemCalls.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "filetimes/OpenFolders.h"
#include "support/FileFixture.h"

namespace kairon {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// DateFields; without it a failed comparison would print raw bytes.
void PrintTo(const DateFields& f, std::ostream* os)
{
    *os << f.year << '-' << f.month << '-' << f.day << ' ' << f.hour << ':' << f.minute << ':'
        << f.second << '.' << f.millisecond;
}

namespace filetimes {
namespace {

// The POSIX file layer's own cases: links, FIFOs, modes, other users, attributes, locales and
// texts of the C library, none of which the Windows build has. The cases both builds share
// are in FileTimesTest.cpp.

using namespace std::string_literals;
using namespace support;

// Times set on every fixture file first, so that any change shows.
const struct timespec kOldAccess = Time(UtcSecond(2015, 5, 6, 7, 8, 9), 111222333);
// In Berlin this is 10:09:10, two hours ahead in June. The fraction does not end in zeros, so a
// time cut to microseconds or to 100 ns would show.
const struct timespec kOldWrite = Time(UtcSecond(2016, 6, 7, 8, 9, 10), 444555666);

// Fixture whose helpers make entries in a temporary folder and return their full paths. Files and
// folders start at the two old times, while a link keeps the times of its making unless a test
// sets them.
class FileTimesPosixTest : public TempFolderTest {
  protected:
    FileTimesPosixTest() : TempFolderTest("kairon-filetimes", MakeCurrent::No) {}

    static void SetUpTestSuite()
    {
        // tzset makes the C library take up the new TZ; localtime_r is not required to look at the
        // variable by itself.
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }

    std::string dir() const { return folder().string(); }
    std::string Path(const std::string& name) const { return dir() + "/" + name; }

    // A file with the given content and mode whose times are kOldAccess and kOldWrite.
    std::string MakeFile(const std::string& name, const std::string& content = "some text\r\n",
                         mode_t mode = 0644)
    {
        // The order matters: the temporary stream writes and closes at the end of its statement,
        // and a write after SetOwnTimes would move the last-write time again.
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << content;
        // chmod sets the mode exactly, whereas the mode given to a newly created file is cut by
        // the umask.
        EXPECT_EQ(chmod(path.c_str(), mode), 0);
        SetOwnTimes(path, kOldAccess, kOldWrite);
        return path;
    }

    std::string MakeFolder(const std::string& name)
    {
        // The times go on last here too, but a file made inside the folder later moves the
        // folder's last write again.
        const std::string path = Path(name);
        EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
        SetOwnTimes(path, kOldAccess, kOldWrite);
        return path;
    }

    std::string MakeLink(const std::string& name, const std::string& target)
    {
        // The target is stored as given and need not exist. A relative one is resolved from the
        // folder of the link, not from the current directory.
        const std::string path = Path(name);
        EXPECT_EQ(symlink(target.c_str(), path.c_str()), 0);
        return path;
    }
};

TEST_F(FileTimesPosixTest, ReadBaseDateFollowsLinksAndRefusesFolders)
{
    const std::string target = MakeFile("target.txt");
    const std::string link = MakeLink("link", "target.txt"); // relative to the link's folder
    // The link itself gets times in 2001, so a read that stopped at the link would give that year
    // instead of the target's 2016.
    SetOwnTimes(link, Time(UtcSecond(2001, 1, 1, 0, 0, 0)), Time(UtcSecond(2001, 1, 1, 0, 0, 0)));
    EXPECT_EQ(ReadBaseDate(link), Fields(2016, 6, 7, 10, 9, 10));

    EXPECT_EQ(ReadBaseDate(Path("missing.txt")), std::nullopt);
    EXPECT_EQ(ReadBaseDate(MakeFolder("folder")), std::nullopt);
    EXPECT_EQ(ReadBaseDate(MakeLink("to-folder", Path("folder"))), std::nullopt);
    const std::string dangling = MakeLink("dangling", Path("missing.txt"));
    EXPECT_EQ(ReadBaseDate(dangling), std::nullopt);
    // ReadBaseDate gives no reason for an empty result; ReadFileDate tells that a dangling link
    // already fails at the open.
    EXPECT_EQ(ReadFileDate(dangling).failure, ReadFailure::Open);
}

TEST_F(FileTimesPosixTest, AFifoInTheListNeverBlocks)
{
    const std::string fifo = Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    alarm(10); // a blocking open ends the test run instead of hanging it

    // No process holds the other end of the FIFO. A plain open for reading would wait for one, and
    // a non-blocking open for writing only would fail with ENXIO, so both results need a way round
    // that.
    EXPECT_EQ(ReadFileDate(fifo, OpenFor::Read).failure, ReadFailure::None);
    EXPECT_EQ(ReadFileDate(fifo, OpenFor::Write).failure, ReadFailure::None);
    EXPECT_TRUE(ReadBaseDate(fifo).has_value());
    EXPECT_EQ(WriteFileTimes(fifo, Fields(2020, 2, 2, 2, 2, 2), {}), WriteFailure::None);
    // Berlin is one hour ahead in February, so 02:02:02 local is 01:02:02 UTC.
    EXPECT_EQ(Ns(StatOf(fifo).st_mtim), Ns(Time(UtcSecond(2020, 2, 2, 1, 2, 2))));
    std::string error;
    EXPECT_EQ(ReadListFile(fifo, &error), std::nullopt);
    // rfind with position 0 tests for a prefix and leaves the reason that follows open.
    EXPECT_EQ(error.rfind("Cannot open file \"" + fifo + "\". ", 0), 0u) << error;

    // Cancels the pending SIGALRM, which would otherwise end the process during a later test.
    alarm(0);
}

// The times to the nanosecond, the content and the kinds are FileTimesTest's; here the mode.
TEST_F(FileTimesPosixTest, WritingTheTimesLeavesTheModeAsItWas)
{
    // The default kinds mean last write alone; the second set adds the last access, so both ways
    // of writing are covered.
    for (const TimeKinds kinds : {TimeKinds{}, TimeKinds{false, true, true}}) {
        const std::string path = MakeFile("file.txt", "content", 0640);
        EXPECT_EQ(WriteFileTimes(path, Fields(2021, 3, 10, 8, 9, 10), kinds), WriteFailure::None);
        // The mask removes the file type bits. 0640 differs from the fixture's default 0644, so a
        // mode put back to a usual value would show.
        EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
    }
}

// The creation time that the file system of path shows as an attribute (ntfs-3g, SMB), in
// 100 ns units since 1601; nullopt where it shows none.
std::optional<uint64_t> CreationAttribute(const std::string& path)
{
    for (const char* attribute : {"system.ntfs_crtime", "user.cifs.creationtime"}) {
        unsigned char bytes[8];
        // getxattr returns the number of bytes stored, or -1 if the attribute is missing or does
        // not fit, so anything but 8 moves on to the next name.
        if (getxattr(path.c_str(), attribute, bytes, sizeof bytes) != 8)
            continue;
        uint64_t value = 0;
        // The bytes are little-endian, so the loop starts with the highest: 01 02 followed by six
        // zeros gives 0x0201, which is 513.
        for (int i = 7; i >= 0; --i)
            value = value << 8 | bytes[i];
        return value;
    }
    return std::nullopt;
}

// Which outcome is right depends on the file system, so the test writes first and then asks
// whether a creation time is shown. Without one the write as a whole must fail, and the two times
// that could have been set must stay untouched.
TEST_F(FileTimesPosixTest, CreationTimeIsWrittenWithTheOthersOrNothingChanges)
{
    const std::string path = MakeFile("file.txt");
    const time_t written = UtcSecond(2021, 3, 10, 7, 9, 10);
    const WriteFailure result =
        WriteFileTimes(path, Fields(2021, 3, 10, 8, 9, 10), TimeKinds{true, true, true});
    const struct stat after = StatOf(path);
    const std::optional<uint64_t> creation = CreationAttribute(path);
    if (!creation) {
        EXPECT_EQ(result, WriteFailure::SetTime);
        EXPECT_EQ(Ns(after.st_atim), Ns(kOldAccess));
        EXPECT_EQ(Ns(after.st_mtim), Ns(kOldWrite));
        // With size 0 listxattr returns the length of the names it would list, so 0 means that the
        // file has no attributes.
        EXPECT_EQ(listxattr(path.c_str(), nullptr, 0), 0) << "an attribute was left behind";
    } else {
        EXPECT_EQ(result, WriteFailure::None);
        EXPECT_EQ(Ns(after.st_atim), Ns(Time(written)));
        EXPECT_EQ(Ns(after.st_mtim), Ns(Time(written)));
        // 11644473600 seconds lie between the start of 1601 and the start of 1970, and a second
        // has 10000000 units of 100 ns.
        EXPECT_EQ(*creation, (static_cast<uint64_t>(written) + 11644473600u) * 10000000u);
    }
}

// Windows keeps no zone rules before the first year it has rules for, so only the POSIX
// build reads a year before daylight saving as it was.
TEST_F(FileTimesPosixTest, AYearWithoutDaylightSavingIsWrittenByItsOwnRules)
{
    const std::string path = MakeFile("file.txt");
    ASSERT_EQ(WriteFileTimes(path, Fields(1960, 6, 1, 12, 0, 0), {}), WriteFailure::None);
    // Berlin kept UTC+1 through the summer of 1960, so noon is 11:00 UTC; today's summer rule
    // would give 10:00. The second count is negative here, as it lies before 1970.
    EXPECT_EQ(Ns(StatOf(path).st_mtim), Ns(Time(UtcSecond(1960, 6, 1, 11, 0, 0))));
    const FileDate back = ReadFileDate(path, OpenFor::Write);
    EXPECT_EQ(back.failure, ReadFailure::None);
    EXPECT_EQ(back.local, Fields(1960, 6, 1, 12, 0, 0));
}

// A child process with the rights of "nobody" checks what an ordinary user may not do.
TEST_F(FileTimesPosixTest, AnOrdinaryUserMayNotChangeOrOpenWhatIsNotTheirs)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to create files that belong to another user";
    // The other user must be able to pass through the folder. Otherwise the opens would fail there
    // and tell nothing about the modes of the files.
    ASSERT_EQ(chmod(dir().c_str(), 0755), 0);
    // Mode 0666 lets others open the file for writing, but setting a chosen time takes the owner
    // or root. The failure must therefore be SetTime and not Open.
    const std::string others = MakeFile("others.txt", "x", 0666);
    const std::string privateFile = MakeFile("private.txt", "x", 0600);
    const std::string shared = MakeFile("shared.txt", "x", 0644);

    // A failed expectation in the child would not reach the parent's test result, so the child
    // reports by its exit status alone.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user is no longer root, setgid would be refused.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(100);
        // One bit for each check, 1 to 16, so a full pass exits with 31 and cannot be mistaken for
        // the 100 above.
        int passed = 0;
        passed |= (WriteFileTimes(others, Fields(2020, 1, 1, 0, 0, 0), {}) == WriteFailure::SetTime)
                  << 0;
        passed |= (ReadFileDate(privateFile).failure == ReadFailure::Open) << 1;
        passed |= (ReadFileDate(shared, OpenFor::Write).failure == ReadFailure::Open) << 2;
        passed |= (ReadFileDate(shared, OpenFor::Read).failure == ReadFailure::None) << 3;
        passed |= (ReadFileDate(others, OpenFor::Write).failure == ReadFailure::None) << 4;
        // _exit skips destructors and exit handlers, so the child neither tears down the fixture
        // it shares with the parent nor flushes copied output buffers.
        _exit(passed);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const int passed = WEXITSTATUS(status);
    // This must come before the bit tests, since 100 is 64 + 32 + 4 and would read as one check
    // passed.
    ASSERT_NE(passed, 100) << "could not become nobody";
    EXPECT_TRUE(passed & 1) << "writing the times of another user's file is no SetTime failure";
    EXPECT_TRUE(passed & 2) << "a file the user may not read opens";
    EXPECT_TRUE(passed & 4) << "a file the user may not write opens for writing";
    EXPECT_TRUE(passed & 8) << "a readable file does not open for reading";
    EXPECT_TRUE(passed & 16) << "a writable file does not open for writing";
    EXPECT_EQ(Ns(StatOf(others).st_mtim), Ns(kOldWrite));
    EXPECT_EQ(Ns(StatOf(others).st_atim), Ns(kOldAccess));
}

TEST_F(FileTimesPosixTest, FileExistsCountsFilesAndLinksToFilesOnly)
{
    const std::string file = MakeFile("file.txt");
    const std::string folder = MakeFolder("folder");
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
    // Links count by their target, and what is not a folder exists, a FIFO included. The trailing
    // slash and the empty name must give false as well.
    const struct {
        const char* name;
        std::string path;
        bool exists;
    } kCases[] = {
        {"file", file, true},
        {"folder", folder, false},
        {"folder with a trailing slash", folder + "/", false},
        {"fifo", Path("fifo"), true},
        {"link to a file", MakeLink("to-file", file), true},
        {"link to a folder", MakeLink("to-folder", folder), false},
        {"dangling link", MakeLink("dangling", Path("missing.txt")), false},
        {"missing", Path("missing.txt"), false},
        {"empty name", "", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileExists(c.path), c.exists);
    }
}

// The C library's own text of the failure follows the full path.
TEST_F(FileTimesPosixTest, ReadListFileNamesTheFullPathAndTheReason)
{
    // The relative case needs this folder as the current one; its message must then be the same as
    // that of the absolute name, with the "./" gone.
    std::filesystem::current_path(dir());
    std::string error;
    const struct {
        const char* name;
        std::string path;
        std::string message;
    } kCases[] = {
        {"relative name", "./missing.txt",
         "Cannot open file \"" + dir() + "/missing.txt\". No such file or directory"},
        {"absolute name", Path("missing.txt"),
         "Cannot open file \"" + dir() + "/missing.txt\". No such file or directory"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Emptied before each case so that a message left by the case before cannot satisfy the
        // comparison.
        error.clear();
        EXPECT_EQ(ReadListFile(c.path, &error), std::nullopt);
        EXPECT_EQ(error, c.message);
    }
}

TEST_F(FileTimesPosixTest, CurrentDirectoryAndProgramPathAreAbsolute)
{
    MakeFolder("folder");
    MakeLink("link", Path("folder"));
    // The folder is entered through the link, yet the system reports the directory itself, so the
    // expected path is the link's target.
    std::filesystem::current_path(Path("link"));
    EXPECT_EQ(CurrentDirectory(), Path("folder"));
    const std::string program = ProgramPath();
    EXPECT_EQ(program.front(), '/');
    // Ties the test to the name of its executable: renaming the build target means changing this
    // text.
    EXPECT_EQ(std::filesystem::path(program).filename(), "FileTimesPosixTest");
    EXPECT_TRUE(FileExists(program));
}

// Started from a folder that was removed: the list's full names stay as they are, so
// every file can still be opened, and a relative one is not turned into one under "/".
TEST_F(FileTimesPosixTest, ARemovedCurrentFolderLeavesNamesAsTheListGivesThem)
{
    const std::string file = MakeFile("a.txt");
    const std::string gone = MakeFolder("gone");
    std::filesystem::current_path(gone);
    // POSIX systems such as Linux let a process stay in a folder that was removed; asking for its
    // path then fails, which CurrentDirectory reports as an empty text.
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    EXPECT_EQ(CurrentDirectory(), "");
    // The entry to preselect is the first file, hence index 0 below. The name under the removed
    // folder stays in the list although nothing can be opened there.
    const FileListBuild built = BuildFileList({file, "sub/b.txt", gone + "/c.txt"}, ProgramPath(),
                                              true, file, CurrentDirectory, kPathStyle);
    EXPECT_EQ(built.entries, (std::vector<std::string>{file, "sub/b.txt", gone + "/c.txt"}));
    EXPECT_EQ(built.preselectIndex, 0);
    EXPECT_EQ(ReadFileDate(built.entries[0]).failure, ReadFailure::None);
}

TEST_F(FileTimesPosixTest, RegionalSettingsComeFromTheUsersLocale)
{
    // The locale is compiled into the temporary folder, so the test needs no Finnish locale
    // installed, just the localedef tool and its sources.
    const std::string build =
        "localedef -i fi_FI -f UTF-8 " + dir() + "/fi_FI.UTF-8 >/dev/null 2>&1";
    if (std::system(build.c_str()) != 0)
        GTEST_SKIP() << "localedef cannot build the Finnish locale here";
    // The expected date formats come from the strftime patterns of the two locales through
    // ApplyStrftimeDateFormat; the other fields are compared with literal texts.
    FormatSettings finnishDate, englishDate;
    ApplyStrftimeDateFormat("%d.%m.%Y", finnishDate);
    ApplyStrftimeDateFormat("%m/%d/%y", englishDate);
    const struct {
        const char* locale;
        FormatSettings date;
        const char *timeSeparator, *decimalSeparator, *january, *shortJune;
    } kCases[] = {
        {"fi_FI.UTF-8", finnishDate, ".", ",", "tammikuu", "kesä"},
        {"xx_NONE.UTF-8", englishDate, ":", ".", "January", "Jun"}, // unknown: the C locale
    };
    // glibc looks for compiled locales in the folder that LOCPATH names, so it must be set before
    // the settings are read.
    setenv("LOCPATH", dir().c_str(), 1);
    const char* oldLcAll = getenv("LC_ALL");
    // Copied, because a later setenv may invalidate the pointer that getenv returned. The pointer
    // itself is used afterwards just to tell an unset variable from an empty one.
    const std::string savedLcAll = oldLcAll ? oldLcAll : "";
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.locale);
        // LC_ALL overrides LANG and the single categories, so the environment of the test run has
        // no influence.
        setenv("LC_ALL", c.locale, 1);
        const FormatSettings s = RegionalFormatSettings();
        EXPECT_EQ(s.shortDateFormat, c.date.shortDateFormat);
        EXPECT_EQ(s.dateSeparator, c.date.dateSeparator);
        EXPECT_EQ(s.timeSeparator, c.timeSeparator);
        EXPECT_EQ(s.decimalSeparator, c.decimalSeparator);
        EXPECT_EQ(s.timeAMString, "AM");
        EXPECT_EQ(s.timePMString, "PM");
        EXPECT_EQ(s.longMonthNames[0], c.january);
        EXPECT_EQ(s.shortMonthNames[5], c.shortJune);
        EXPECT_EQ(s.longTimeFormat, "hh:mm:ss");
        EXPECT_EQ(s.twoDigitYearCenturyWindow, 50);
    }
    unsetenv("LOCPATH");
    if (oldLcAll)
        setenv("LC_ALL", savedLcAll.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

// Each file of a batch named within its folder, held open once, is read, planned and written
// as by its whole name: in the folder given, in a folder further down, through a link, in the
// current directory, missing, in a folder that cannot be opened, and a folder itself.
TEST_F(FileTimesPosixTest, FilesNamedWithinTheirOpenFoldersActAsByTheirWholeNames)
{
    // The folder has to exist before the list below creates sub/b.txt in it.
    MakeFolder("sub");
    const std::vector<std::string> names = {
        MakeFile("a.txt"),
        MakeFile("sub/b.txt"),
        MakeLink("link", Path("a.txt")),
        std::filesystem::relative(MakeFile("c.txt")).string(),
        Path("missing.txt"),
        Path("no-folder/x.txt"),
        Path("sub"),
        "/",
    };
    const OpenFolders folders(names.size(),
                              [&names](size_t i) -> const std::string& { return names[i]; });
    const DateFields local = Fields(2021, 3, 10, 8, 9, 10);
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const FileName file = folders.file(i);
        EXPECT_EQ(file.whole(), names[i]);
        for (const OpenFor openFor : {OpenFor::Read, OpenFor::Write}) {
            // The call by whole name is the yardstick: the two results must agree, whether the
            // file opens or not.
            const FileDate byFolder = ReadFileDate(file, openFor),
                           byName = ReadFileDate(names[i], openFor);
            EXPECT_EQ(byFolder.failure, byName.failure);
            EXPECT_EQ(byFolder.local, byName.local);
        }
        EXPECT_EQ(ReadBaseDate(file), ReadBaseDate(names[i]));
        const auto plan = PlanFileWrite(file, local, {});
        // Checked before the skip below, so a name that can be planned one way and not the other
        // fails instead of being passed over.
        ASSERT_EQ(plan.has_value(), PlanFileWrite(names[i], local, {}).has_value());
        if (!plan)
            continue;
        StoredTimes stored;
        ASSERT_EQ(WritePlannedTimes(file, *plan, {}, &stored), WriteFailure::None);
        struct stat target {};
        // stat follows the link, so its row looks at a.txt, which is written a second time through
        // the link.
        ASSERT_EQ(stat(names[i].c_str(), &target), 0); // a link's target
        EXPECT_EQ(Ns(target.st_mtim), Ns(Time(LocalSecond(local))));
    }
}

// What WritePlannedTimes says the file stored is what the file holds after it, whether it is
// known without a look (a time every file system keeps, written through an open folder on a
// local disk) or read back from the file.
TEST_F(FileTimesPosixTest, WritePlannedTimesTellsWhatTheFileStored)
{
    const struct {
        const char* name;
        TimeKinds kinds;
        DateFields local;
    } kCases[] = {
        {"last write", TimeKinds{}, Fields(2021, 3, 10, 8, 9, 10)},
        {"last access only", TimeKinds{false, true, false}, Fields(2021, 3, 10, 8, 9, 10)},
        {"both", TimeKinds{false, true, true}, Fields(2001, 12, 31, 23, 59, 59)},
        {"before 1980, read back", TimeKinds{false, true, true}, Fields(1975, 6, 1, 12, 0, 0)},
    };
    const std::vector<std::string> names = {MakeFile("file.txt")};
    const OpenFolders folders(1, [&names](size_t i) -> const std::string& { return names[i]; });
    for (const auto& c : kCases) {
        for (const bool throughFolder : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (throughFolder ? ", open folder" : ", whole name"));
            // The old times are put back before each run, so the second way cannot pass on what
            // the first one wrote.
            SetOwnTimes(names[0], kOldAccess, kOldWrite);
            const FileName file = throughFolder ? folders.file(0) : FileName(names[0]);
            const auto plan = PlanFileWrite(file, c.local, c.kinds);
            ASSERT_TRUE(plan && plan->written);
            StoredTimes stored;
            ASSERT_EQ(WritePlannedTimes(file, *plan, c.kinds, &stored), WriteFailure::None);
            const struct stat after = StatOf(names[0]);
            // A kind that was not chosen must keep its old time to the nanosecond, 444555666
            // included.
            EXPECT_EQ(Ns(after.st_mtim),
                      Ns(Time(c.kinds.lastWrite ? LocalSecond(c.local) : kOldWrite.tv_sec,
                              c.kinds.lastWrite ? 0 : kOldWrite.tv_nsec)));
            const ExactTime lastWrite{after.st_mtim.tv_sec,
                                      static_cast<uint32_t>(after.st_mtim.tv_nsec)};
            const ExactTime lastAccess{after.st_atim.tv_sec,
                                       static_cast<uint32_t>(after.st_atim.tv_nsec)};
            // The last write is reported even if it was not chosen, while the fields of chosen
            // stay empty for kinds left out.
            EXPECT_EQ(stored.lastWrite, lastWrite);
            EXPECT_EQ(stored.chosen.lastWrite,
                      c.kinds.lastWrite ? std::optional(lastWrite) : std::nullopt);
            EXPECT_EQ(stored.chosen.lastAccess,
                      c.kinds.lastAccess ? std::optional(lastAccess) : std::nullopt);
            EXPECT_EQ(stored.chosen.creation, std::nullopt);
            // RefreshedFileDate works from the stored times, and its result must match a fresh
            // read of the file.
            const FileDate refreshed = RefreshedFileDate(file, stored);
            const FileDate read = ReadFileDate(names[0], OpenFor::Write);
            EXPECT_EQ(refreshed.failure, read.failure);
            EXPECT_EQ(refreshed.local, read.local);
        }
    }
}

} // namespace
} // namespace filetimes
} // namespace kairon
