#include "filetimes/TakeBack.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filetimes/FileDates.h"
#include "filetimes/JournalDetail.h"
#include "restore/RestoreCommand.h"
#include "support/Dates.h"
#include "support/SystemFiles.h"
#include "support/TakeBackFolder.h"

// Taking back a Start that was killed halfway: POSIX only, since it needs fork and SIGKILL to
// end a Start at a chosen file (the other take-back cases are TakeBackTest's, on both builds).
namespace kairon::filetimes {
namespace {

using namespace support;
using Texts = std::vector<std::string>;

class TakeBackPosixTest : public TakeBackFolderTest {};

TEST_F(TakeBackPosixTest, AStartKilledHalfwayIsTakenBackByTheRestoreCommand)
{
    // The child's Start is killed when it reports the missing fourth file, after three
    // files were written and before the rest.
    const Texts names = {"a", "b\nc", "d", "missing", "e", "f"};
    MakeFiles(names);
    RemoveFile("missing");
    const auto before = HeldByAll({"a", "b\nc", "d", "e", "f"});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        StartOnFiles(names, "2015/08/09 10:11:12", {false, true, true}, stateFolder(),
                     [](const std::string&) { raise(SIGKILL); });
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const ExactTime written = At(UtcSecond(2015, 8, 9, 8, 11, 12));
    EXPECT_EQ(HeldBy("d").write, written);
    EXPECT_EQ(HeldBy("e"), before.at("e"));

    std::ostringstream out, err;
    EXPECT_EQ(restore::RunRestore({"last"}, stateFolder(), CurrentTime(), out, err), 0)
        << out.str() << err.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(), "3 restored, 2 already as before, 0 left as they are, 0 could not be restored.\n");
    EXPECT_EQ(HeldByAll({"a", "b\nc", "d", "e", "f"}), before);
}

} // namespace
} // namespace kairon::filetimes
