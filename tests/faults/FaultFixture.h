#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filetimes/FileDates.h"
#include "support/FileFixture.h"

namespace kairon::filetimes {

using Texts = std::vector<std::string>;

using namespace support;

// What a file looks like from outside: its times, its kind and its bytes.
struct FileState {
    bool exists = false;
    mode_t mode = 0;
    struct timespec access {
    }, write{};
    std::string content;

    // A link's own last access moves whenever the system follows it, so a link is
    // compared by its target text and last write.
    friend bool operator==(const FileState& a, const FileState& b)
    {
        const bool sameAccess = S_ISLNK(a.mode) || (a.access.tv_sec == b.access.tv_sec &&
                                                    a.access.tv_nsec == b.access.tv_nsec);
        return a.exists == b.exists && a.mode == b.mode && sameAccess &&
               a.write.tv_sec == b.write.tv_sec && a.write.tv_nsec == b.write.tv_nsec &&
               a.content == b.content;
    }
};

// The state of the path itself (a link is not followed): its times, and the bytes of a
// file or the target text of a link.
inline FileState StateOf(const std::string& path)
{
    FileState state;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return state;
    state.exists = true;
    state.mode = info.st_mode;
    state.access = info.st_atim;
    state.write = info.st_mtim;
    if (S_ISLNK(info.st_mode))
        state.content = std::filesystem::read_symlink(path).string();
    if (S_ISREG(info.st_mode)) {
        // Read without touching the last-access time, which the tests watch.
        int fd = open(path.c_str(), O_RDONLY | O_NOATIME | O_CLOEXEC);
        if (fd < 0)
            fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        char buffer[65536];
        for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;)
            state.content.append(buffer, static_cast<size_t>(n));
        if (fd >= 0)
            close(fd);
    }
    return state;
}

inline void PrintTo(const FileState& s, std::ostream* out)
{
    if (!s.exists) {
        *out << "(missing)";
        return;
    }
    *out << "mode " << std::oct << s.mode << std::dec << ", access " << s.access.tv_sec << "."
         << s.access.tv_nsec << ", write " << s.write.tv_sec << "." << s.write.tv_nsec << ", "
         << s.content.size() << " bytes";
}

// A fresh folder per test, the current directory while the test runs; a test that hangs
// is ended by the alarm instead of holding up the whole run.
class FaultFixture : public TempFolderTest {
  protected:
    FaultFixture() : TempFolderTest("kairon-faults", MakeCurrent::Yes) {}

    void SetUp() override
    {
        alarm(60);
        TempFolderTest::SetUp();
    }
    void TearDown() override
    {
        TempFolderTest::TearDown();
        alarm(0);
    }

    // A file with content, last written and accessed at fixed times in 2010.
    static void MakeFile(const std::string& name, const std::string& content = "content")
    {
        std::ofstream(name, std::ios::binary) << content;
        SetOwnTimes(name, LocalSecond(2010, 1, 2, 3, 4, 5), LocalSecond(2010, 6, 7, 8, 9, 10));
    }
};

} // namespace kairon::filetimes
