/*
 * Runs the restore command on journals that real Starts wrote, and checks its exit code, its
 * printed text and the last write of the files. Each Run replaces `out` and `err`, so they must be
 * checked before the next one. The command ends with 0 when it listed the journals or gave back
 * what was left, and with 1 when a file failed or no journal could be taken back. File modes, a
 * tab in a name and the password database tie these tests to POSIX.
 */
#include "restore/RestoreCommand.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filetimes/FileDates.h"
#include "filetimes/Journal.h"
#include "filetimes/JournalDetail.h"
#include "support/FileFixture.h"
#include "support/RestoreCommandFolder.h"

namespace kairon::restore {
namespace {

using namespace filetimes;
using namespace support;
using Texts = std::vector<std::string>;

class RestoreCommandPosixTest : public RestoreCommandFolder {
  protected:
    void MakeFile(const std::string& name)
    {
        // The unnamed stream is closed at the end of this statement. Were it still open, its
        // content would be written after SetTimes and move the last write to now. The differing
        // years and nanoseconds reveal swapped times or a lost fraction.
        std::ofstream(name) << name;
        SetTimes(name, Time(LocalSecond(2011, 1, 1, 0, 0, 0), 11),
                 Time(LocalSecond(2012, 1, 1, 0, 0, 0), 12));
    }
};

// Seconds and nanoseconds as a pair, which can be compared with ==, unlike a timespec.
std::pair<int64_t, long> LastWrite(const std::string& name)
{
    return Ns(StatOf(name).st_mtim);
}

TEST_F(RestoreCommandPosixTest, APartlyTakenBackStartIsRetriedByLast)
{
    for (const char* name : {"a", "locked", "c"})
        MakeFile(name);
    const auto original = LastWrite("locked");
    const std::string journal = Start({"a", "locked", "c"}, "2015/01/01 00:00:00");
    // Locked only after Start, which had to be able to write the file for the journal to record
    // it.
    ASSERT_EQ(chmod("locked", 0444), 0);
    EXPECT_EQ(Run({"last"}), 1);
    // Leaves out the first line and compares the rest exactly.
    EXPECT_EQ(out.substr(out.find('\n') + 1),
              "2 restored, 0 already as before, 0 left as they are, 1 could not be restored.\n"
              "Partly taken back: \"kairon-restore last\" tries the files that could not be "
              "restored again.\n");
    EXPECT_EQ(Run({}), 0);
    EXPECT_NE(out.find("3 files  last write  partly taken back\n"), std::string::npos) << out;

    // The cause fixed, `last` finds the same Start and gives back what is left.
    ASSERT_EQ(chmod("locked", 0644), 0);
    EXPECT_EQ(Run({"last"}), 0);
    // The two files given back by the first run now count as already as before, so the sum is
    // again three: 1 + 2.
    EXPECT_EQ(out, "1 restored, 2 already as before, 0 left as they are, 0 could not be "
                   "restored.\n");
    EXPECT_EQ(LastWrite("locked"), original);
    EXPECT_TRUE(IsTakenBack(journal));
    EXPECT_EQ(Run({"last"}), 1);
    EXPECT_EQ(err, "Every journal in " + stateFolder() + " has been taken back already.\n");
}

TEST_F(RestoreCommandPosixTest, LastSkipsJournalsNeverCompleted)
{
    MakeFile("a");
    const auto original = LastWrite("a");
    const std::string real = Start({"a"}, "2015/01/01 00:00:00");
    const auto afterReal = LastWrite("a");
    // A later Start cut off while its journal was written, in the middle of a name ...
    MakeFile("IMG_10.jpg");
    const std::string cut = Start({"IMG_10.jpg"}, "2016/01/01 00:00:00");
    // What remains of the last line has lost its line break, and that is how reading notices the
    // cut; a shortened name alone could pass for a whole one.
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 6);
    // ... and one whose Start recorded that it changed no file.
    Journal nothing = *ReadJournal(real, &err);
    // About 31 years later than the real Start, which makes this the newest journal, the first
    // that `last` comes to.
    nothing.started.seconds += 1'000'000'000;
    for (auto& entry : nothing.entries)
        entry.stored.reset();
    std::string error;
    const auto unchanged = WriteJournal(stateFolder(), nothing, &error);
    // The record of stored times is what tells a Start that finished without changing a file from
    // one that was killed; for the latter the journal alone would be judged.
    ASSERT_TRUE(unchanged && WriteStoredTimes(*unchanged, nothing, &error)) << error;
    ASSERT_EQ(LastWrite("a"), afterReal);

    EXPECT_EQ(Run({"last"}), 0) << err;
    const auto name = [](const std::string& path) {
        return std::filesystem::path(path).filename().string();
    };
    // Newest first: both unusable journals are named with their reason, then the oldest one is
    // taken back.
    EXPECT_EQ(out, "Skipped " + name(*unchanged) + ": its Start changed no file.\n" +
                       "Skipped " + name(cut) +
                       ": The last line of the journal has no line break; it was not written "
                       "to its end.\n" +
                       "1 restored, 0 already as before, 0 left as they are, 0 could not be "
                       "restored.\n");
    EXPECT_EQ(LastWrite("a"), original);
    // The two skipped journals are still not taken back, so the message differs from the one for a
    // folder where every journal has been.
    EXPECT_EQ(Run({"last"}), 1);
    EXPECT_NE(err.find("is left to take back"), std::string::npos) << err;
}

TEST_F(RestoreCommandPosixTest, NamesArePrintedSoThatEachStandsForOneName)
{
    // A '%' of a name is escaped as well, or "tab%09here" would print as a tab's escape.
    for (const char* name : {"tab%09here", "tab\there"})
        MakeFile(name);
    const std::string journal = Start({"tab%09here", "tab\there"}, "2015/01/01 00:00:00");
    // With the files gone, the take-back fails on both and has to print their names.
    for (const char* name : {"tab%09here", "tab\there"})
        ASSERT_EQ(unlink(name), 0);
    EXPECT_EQ(Run({journal}), 1);
    const std::string here = folder().string() + "/";
    // The first name's '%' becomes "%25", giving "tab%2509here"; the second name's tab becomes
    // "%09", giving "tab%09here". Without the first step both lines would be the same.
    EXPECT_NE(out.find("Error opening " + here + "tab%2509here\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Error opening " + here + "tab%09here\n"), std::string::npos) << out;
}

TEST_F(RestoreCommandPosixTest, WithoutJournalsOrAFolderItSaysSo)
{
    EXPECT_EQ(Run({"last"}), 1);
    EXPECT_EQ(err, "No journals in " + stateFolder() + ".\n");

    std::ostringstream outText, errText;
    // Called directly in order to hand over an empty state folder.
    EXPECT_EQ(RunRestore({"last"}, "", CurrentTime(), outText, errText), 1);
    EXPECT_EQ(errText.str().rfind("There is no folder for Kairon's journals: ", 0), 0u)
        << errText.str();

    // Neither variable set: the home folder of the password database.
    const std::string home = getenv("HOME") ? getenv("HOME") : "";
    const std::string state = getenv("XDG_STATE_HOME") ? getenv("XDG_STATE_HOME") : "";
    unsetenv("HOME");
    unsetenv("XDG_STATE_HOME");
    const std::string found = StateFolder();
    // Put back before the checks, since a failed ASSERT leaves the test at once and later tests
    // would run without a home folder.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    const struct passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(found, std::string(user->pw_dir) + "/.local/state/kairon");
}

} // namespace
} // namespace kairon::restore
