// Files that change between the preview and Start, entries that are no plain file, a
// read-only file system and a file of another user: each file gets its message or its
// times, nothing hangs, and no file outside the list changes but a link's target.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include "FaultFixture.h"
#include "core/Recoding.h"

namespace kairon::filetimes {
namespace {

// Shared by Preview and Start, so the dates a test puts into the rows are written and read back in
// one and the same format.
const FormatSettings kFormat = SlashFormat();
constexpr int kCurrentYear = 2024;
constexpr const char* kNewDate = "2001/02/03 04:05:06";
// The last-write time the previewed files carry, as a row shows it. A refused file's row must
// still show it after Start.
constexpr const char* kOldDate = "2010/06/07 08:09:10";

// What Start is expected to do to the entry that changed.
enum class Outcome {
    Refused,      // its messages, and the path stays exactly as the change left it
    Written,      // the path's own times take the New date
    TargetWritten // a link: its target takes the New date, the link itself stays
};

// Each test makes its files, calls Preview, changes something if the case needs it, takes StateOf
// snapshots and then calls Start. Reporter() collects messages in reports, which the tests clear
// between steps so that each check sees only its own step's messages.
class FileChangesTest : public FaultFixture {
  protected:
    // Fills the preview from entries, puts kNewDate into every New date and returns the rows.
    PreviewRows Preview(const std::vector<std::string>& entries)
    {
        PreviewRows rows;
        rows.assign(FillPreviewRows(entries, 0, kFormat, Reporter()).rows);
        for (int i = 0; i < rows.count(); ++i)
            rows.setNewDate(i, kNewDate);
        return rows;
    }

    void Start(PreviewRows& rows)
    {
        // The default TimeKinds goes with ExpectWritten: the last-write time is written and the
        // last access stays. A test that wants other kinds cannot use this helper.
        ApplyDates(
            rows, [] { return TimeKinds{}; }, kFormat, kCurrentYear, {stateFolder(), CurrentTime(), CurrentDirectory()},
            Reporter());
    }

    // Only the last-write time took the New date; the content and last access stay.
    static void ExpectWritten(const std::string& path, const FileState& before)
    {
        // The state before serves only for what must stay, the access second and the content. The
        // expected write time is kNewDate spelled out as numbers, so the two must be changed
        // together.
        const FileState after = StateOf(path);
        EXPECT_EQ(after.write.tv_sec, LocalSecond(2001, 2, 3, 4, 5, 6)) << path;
        EXPECT_EQ(after.write.tv_nsec, 0) << path;
        EXPECT_EQ(after.access.tv_sec, before.access.tv_sec) << path;
        EXPECT_EQ(after.content, before.content) << path;
    }
};

TEST_F(FileChangesTest, ChangeBetweenPreviewAndStart)
{
    // The changes use relative names and so act in the current folder. Those that put another kind
    // of entry at the path remove the old one first, because create_directory, create_symlink and
    // mkfifo do not replace an existing file.
    const struct {
        const char* name;
        const char* entry; // the list's middle entry, the one that changes
        std::function<void()> change;
        Outcome outcome;
    } kCases[] = {
        {"deleted", "victim", [] { std::filesystem::remove("victim"); }, Outcome::Refused},
        {"renamed", "victim", [] { std::filesystem::rename("victim", "moved"); }, Outcome::Refused},
        {"replaced by a folder", "victim",
         [] {
             std::filesystem::remove("victim");
             std::filesystem::create_directory("victim");
         },
         Outcome::Refused},
        {"replaced by another file", "victim",
         [] {
             // The rename puts a different file under the old name. Written therefore means that
             // Start goes by what the path names now, not by the file the preview saw.
             MakeFile("fresh", "other bytes");
             std::filesystem::rename("fresh", "victim");
         },
         Outcome::Written},
        {"replaced by a link to a file outside the list", "victim",
         [] {
             std::filesystem::remove("victim");
             std::filesystem::create_symlink("outside", "victim");
         },
         Outcome::TargetWritten},
        {"replaced by a dangling link", "victim",
         [] {
             std::filesystem::remove("victim");
             std::filesystem::create_symlink("nowhere", "victim");
         },
         Outcome::Refused},
        {"replaced by a link to itself", "victim",
         [] {
             std::filesystem::remove("victim");
             std::filesystem::create_symlink("victim", "victim");
         },
         Outcome::Refused},
        {"replaced by a FIFO", "victim",
         [] {
             // Opening a FIFO the ordinary way waits for a process at its other end, and there is
             // none here. A Start that did so would hang in this case.
             std::filesystem::remove("victim");
             ASSERT_EQ(mkfifo("victim", 0644), 0);
         },
         Outcome::Written},
        {"its folder replaced by a file", "sub/victim",
         [] {
             // The path now runs through a plain file, so it cannot be resolved at all, unlike a
             // name that is merely missing from its folder.
             std::filesystem::remove_all("sub");
             MakeFile("sub");
         },
         Outcome::Refused},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an empty folder, since the one before may have left a link, a
        // FIFO or a folder under these names. A link is removed itself, not what it points to.
        for (const auto& item : std::filesystem::directory_iterator(folder()))
            std::filesystem::remove_all(item.path());
        std::filesystem::create_directory("sub");
        for (const char* name : {"a", "victim", "sub/victim", "c", "outside", "decoy"})
            MakeFile(name, std::string("bytes of ") + name);
        reports.clear();
        PreviewRows rows = Preview({"a", c.entry, "c"});
        ASSERT_EQ(rows.count(), 3);
        ASSERT_TRUE(reports.empty());

        // The change comes after the preview but before the snapshots. A refused entry is thus
        // compared with what the change left at the path, not with the file that was previewed.
        c.change();
        std::map<std::string, FileState> before;
        // Names that do not exist in a case are recorded as well, so a file that Start wrongly
        // creates shows up as a difference. The entry may repeat a name of the list; the map keeps
        // one state for it.
        for (const char* name :
             {"a", "c", c.entry, "outside", "decoy", "moved", "sub", "sub/victim", "victim"})
            before[name] = StateOf(name);
        Start(rows);

        // A refused entry is reported twice by one Start, with the same text. The entry is the
        // middle one, so the checks of a and c show that the run goes on past it.
        const std::string refused = kErrorOpening + std::string(c.entry);
        EXPECT_EQ(reports, (c.outcome == Outcome::Refused ? Texts{refused, refused} : Texts{}));
        ExpectWritten("a", before["a"]);
        ExpectWritten("c", before["c"]);
        EXPECT_EQ(rows[0].oldDate, kNewDate);
        // After Start the row shows the time now found through the path. For a link that is its
        // target's new time, although the link's own times did not move.
        EXPECT_EQ(rows[1].oldDate, c.outcome == Outcome::Refused ? kOldDate : kNewDate);
        EXPECT_EQ(rows[2].oldDate, kNewDate);
        for (const auto& [name, state] : before) {
            if (name == "a" || name == "c")
                continue;
            // For the link to "outside", the target must take the New date while "victim", the
            // link itself, goes to the comparison below. In the renamed case "moved" goes there
            // too: Start must not follow the file to its new name.
            const bool written = (name == c.entry && c.outcome == Outcome::Written) ||
                                 (name == "outside" && c.outcome == Outcome::TargetWritten);
            if (written) {
                ExpectWritten(name, state);
            } else {
                EXPECT_EQ(StateOf(name), state) << name << " changed";
            }
        }
    }
}

// A socket at path, left bound so that it stays a socket in the folder.
int MakeSocket(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zeroed and one byte is held back, so the name always ends in a NUL. The field
    // is short, about a hundred bytes, which a relative name fits easily.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // No call follows the failing one, so errno still holds its reason when the caller prints it.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return -1;
    return fd;
}

TEST_F(FileChangesTest, EntriesThatAreNoPlainFile)
{
    // The character device that /dev/null is, made here so that the machine's own node
    // keeps its times: an entry that names a device gets its times like any file.
    const bool haveDevice = mknod("null-device", S_IFCHR | 0666, makedev(1, 3)) == 0;
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    const int socketFd = MakeSocket("socket");
    ASSERT_GE(socketFd, 0) << std::strerror(errno);
    std::filesystem::create_symlink("nowhere", "dangling");
    std::filesystem::create_symlink("loop", "loop");
    MakeFile("a");
    MakeFile("c");
    MakeFile("decoy");
    // Newly made nodes carry the current time, so they get fixed ones: last access first, then
    // last write, which equals kOldDate. The existence check passes over the device where mknod
    // was refused.
    for (const char* node : {"fifo", "socket", "null-device"})
        if (std::filesystem::exists(std::filesystem::symlink_status(node)))
            SetOwnTimes(node, LocalSecond(2010, 1, 2, 3, 4, 5), LocalSecond(2010, 6, 7, 8, 9, 10));

    const struct {
        const char* name;
        const char* entry;
        // True when the preview gives the entry a row; false when it reports the entry once and
        // leaves it out.
        bool kept;
    } kCases[] = {
        {"a FIFO", "fifo", true},
        {"a socket", "socket", true},
        {"a device", "null-device", true},
        {"a dangling link", "dangling", false},
        {"a link loop", "loop", false},
        {"a path through a file", "a/x", false},
        {"a path through a FIFO", "fifo/x", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.entry) == "null-device" && !haveDevice) {
            std::printf("skipped: no device node may be made here\n");
            continue;
        }
        // Start wrote both files in the case before. Without the reset they would already hold the
        // New date, and a Start that did nothing would pass.
        SetOwnTimes("a", LocalSecond(2010, 1, 2, 3, 4, 5), LocalSecond(2010, 6, 7, 8, 9, 10));
        SetOwnTimes("c", LocalSecond(2010, 1, 2, 3, 4, 5), LocalSecond(2010, 6, 7, 8, 9, 10));
        const FileState decoy = StateOf("decoy");
        const FileState entry = StateOf(c.entry);
        reports.clear();
        PreviewRows rows = Preview({"a", c.entry, "c"});
        EXPECT_EQ(reports, c.kept ? Texts{} : Texts{kErrorOpening + std::string(c.entry)});
        ASSERT_EQ(rows.count(), c.kept ? 3 : 2);
        // Without its row, c moves up to index 1, so that index stands for the entry only when it
        // was kept.
        if (c.kept) {
            EXPECT_EQ(rows[1].oldDate, kOldDate);
        }

        // The preview's own message is dropped here. Start works from the rows alone, so an entry
        // that got none must not be reported again.
        reports.clear();
        Start(rows);
        EXPECT_TRUE(reports.empty()) << reports.front();
        for (int i = 0; i < rows.count(); ++i)
            EXPECT_EQ(rows[i].oldDate, kNewDate) << rows.fileName(i);
        if (c.kept) {
            ExpectWritten(c.entry, entry);
        } else {
            EXPECT_EQ(StateOf(c.entry), entry);
        }
        EXPECT_EQ(StateOf("decoy"), decoy);
    }
    close(socketFd);
}

TEST_F(FileChangesTest, DateTheFileSystemCannotHold)
{
    // ext4 keeps times from 1901-12-13 to 2446-05-10 only and moves any other time to the
    // nearer end without an error. A date outside is written exactly, or refused with its
    // message and the file left as it was: never silently replaced by another date.
    const struct {
        const char* name;
        const char* newDate;
        time_t second;
    } kCases[] = {
        {"before 1901", "1850/06/15 12:00:00", LocalSecond(1850, 6, 15, 12, 0, 0)},
        {"after 2446", "2500/01/01 00:00:00", LocalSecond(2500, 1, 1, 0, 0, 0)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Made afresh for each case, because the first may have left "far" with a date in 1850
        // while the second again expects kOldDate.
        MakeFile("a");
        MakeFile("far");
        reports.clear();
        PreviewRows rows = Preview({"a", "far"});
        // Only the second row gets the extreme date; "a" keeps kNewDate and shows that a refusal
        // does not spoil its neighbour.
        rows.setNewDate(1, c.newDate);
        const FileState a = StateOf("a"), far = StateOf("far");
        Start(rows);
        ExpectWritten("a", a);
        const FileState now = StateOf("far");
        // Both outcomes are accepted because the file system under the test folder decides. If
        // 1850 were moved to 1901 with no message, the seconds would differ and the check would
        // fail.
        if (reports.empty()) {
            EXPECT_EQ(now.write.tv_sec, c.second) << "written as another date, without a message";
            EXPECT_EQ(rows[1].oldDate, c.newDate);
        } else {
            EXPECT_EQ(reports, (Texts{"Error setting time of far"}));
            EXPECT_EQ(now, far);
            EXPECT_EQ(rows[1].oldDate, kOldDate);
        }
    }
}

// Only the days are switched on, so the rest of a date comes from the file: 2010/06/07 08:09:10 in
// the first row becomes 2010/06/01 08:09:10.
class Sequence : public ComponentSettings {
  public:
    ComponentSetting setting(Component component) const override
    {
        return component == Component::Days ? ComponentSetting{true, 1, 1} : ComponentSetting{};
    }
};

TEST_F(FileChangesTest, APassMeetsAFileDeletedAfterThePreview)
{
    for (const char* name : {"a", "b", "c"})
        MakeFile(name);
    PreviewRows rows = Preview({"a", "b", "c"});
    // A date that neither the files nor the pass can produce, so a row still showing it was not
    // touched.
    for (int i = 0; i < rows.count(); ++i)
        rows.setNewDate(i, "1999/09/09 09:09:09");
    std::filesystem::remove("b");

    const Sequence settings;
    const BaseDateReader reader = ReadBaseDateValue;
    try {
        RecomputePreview(rows, {settings, reader, kFormat}, true);
        FAIL() << "the pass went past the deleted file";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Invalid argument to date encode");
    }
    // The pass stops at the deleted file and undoes nothing: the first row keeps its computed
    // date, the failing row and the one after it keep what they had.
    EXPECT_EQ(rows[0].newDate, "2010/06/01 08:09:10");
    EXPECT_EQ(rows[1].newDate, "1999/09/09 09:09:09");
    EXPECT_EQ(rows[2].newDate, "1999/09/09 09:09:09");
}

// The private flag matters: mounts in the new namespace may still be shared with the old one, and
// the tmpfs would then appear there too. The process stays in its new namespace afterwards.
TEST_F(FileChangesTest, ReadOnlyFileSystem)
{
    // A mount of our own, in a mount namespace of our own, so that nothing else sees it.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no mount namespace of our own here: " << std::strerror(errno);
    std::filesystem::create_directory("ro");
    if (mount("tmpfs", "ro", "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no tmpfs may be mounted here: " << std::strerror(errno);
    MakeFile("ro/a");
    MakeFile("ro/b");
    MakeFile("c");
    PreviewRows rows = Preview({"ro/a", "c", "ro/b"});
    ASSERT_EQ(rows.count(), 3);
    // Read-only comes last, since the files must first be made and previewed. The remount is
    // refused while any file there is open for writing.
    ASSERT_EQ(mount(nullptr, "ro", nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    const FileState a = StateOf("ro/a"), b = StateOf("ro/b"), c = StateOf("c");

    Start(rows);
    // The order a, b, a, b shows two rounds over the rows, not two tries per file. A case with one
    // refused row cannot tell these apart.
    EXPECT_EQ(reports, (Texts{"Error opening ro/a", "Error opening ro/b", "Error opening ro/a",
                              "Error opening ro/b"}));
    EXPECT_EQ(StateOf("ro/a"), a);
    EXPECT_EQ(StateOf("ro/b"), b);
    ExpectWritten("c", c);
    EXPECT_EQ(rows[0].oldDate, kOldDate);
    EXPECT_EQ(rows[1].oldDate, kNewDate);
    EXPECT_EQ(rows[2].oldDate, kOldDate);
    // A folder that is a mount point cannot be removed, so the mount has to go before the test
    // folder is cleaned up.
    umount2("ro", MNT_DETACH);
}

TEST_F(FileChangesTest, FileOfAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    constexpr uid_t kNobody = 65534;
    // Once the child has given up root it is neither owner nor group of this folder, and needs the
    // rights for others to work in it.
    std::filesystem::permissions(folder(), std::filesystem::perms::all);
    for (const char* name : {"mine", "theirs", "mine too"})
        MakeFile(name);
    ASSERT_EQ(chown("mine", kNobody, kNobody), 0);
    ASSERT_EQ(chown("mine too", kNobody, kNobody), 0);
    std::map<std::string, FileState> before;
    for (const char* name : {"mine", "theirs", "mine too"})
        before[name] = StateOf(name);

    // The preview and Start run in a child that has become nobody; its reports come back
    // through a pipe, one per line.
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    // A root process that calls setuid cannot return to root, so the switch is made in a child and
    // the remaining tests keep their rights.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(channel[0]);
        // The order is fixed: after setuid the process may no longer change its groups. Clearing
        // the extra groups keeps root's from lending the child access.
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(3);
        PreviewRows rows = Preview({"mine", "theirs", "mine too"});
        Start(rows);
        std::string text = std::to_string(rows.count()) + "\n";
        for (const auto& r : reports)
            text += r + "\n";
        const bool sent = write(channel[1], text.data(), text.size()) == ssize_t(text.size());
        // _exit leaves at once, so the child neither runs the fixture's cleanup nor goes on with
        // the parent's tests. Status 3 means the switch of user failed, 4 that the report was not
        // fully sent.
        _exit(sent ? 0 : 4);
    }
    // While the parent holds its own copy of the write end, the read loop below would never see
    // the end of the data.
    close(channel[1]);
    std::string received;
    char buffer[512];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        received.append(buffer, static_cast<size_t>(n));
    close(channel[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    // The count of 3 shows that the other user's file still gets a row in the preview; only Start
    // is refused.
    EXPECT_EQ(received, "3\nError opening theirs\nError opening theirs\n");
    ExpectWritten("mine", before["mine"]);
    ExpectWritten("mine too", before["mine too"]);
    EXPECT_EQ(StateOf("theirs"), before["theirs"]);
}

} // namespace
} // namespace kairon::filetimes
