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

namespace kairon::filetimes {

using Texts = std::vector<std::string>;

inline FormatSettings SlashFormat()
{
    FormatSettings format;
    format.shortDateFormat = "yyyy/mm/dd";
    format.dateSeparator = "/";
    format.timeSeparator = ":";
    format.decimalSeparator = ".";
    return format;
}

// The UTC second of a local wall-clock time, by the zone rules at that date.
inline time_t LocalSecond(int year, int month, int day, int hour, int minute, int second)
{
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return mktime(&t);
}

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

inline void SetTimes(const std::string& path, time_t access, time_t write)
{
    struct timespec times[2]{};
    times[0].tv_sec = access;
    times[1].tv_sec = write;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A fresh folder per test, the current directory while the test runs; a test that hangs
// is ended by the alarm instead of holding up the whole run.
class FaultFixture : public ::testing::Test {
  protected:
    void SetUp() override
    {
        alarm(60);
        m_previous = std::filesystem::current_path();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kairon-faults-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        std::filesystem::current_path(m_folder);
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_previous);
        std::error_code ignored;
        std::filesystem::permissions(m_folder, std::filesystem::perms::all, ignored);
        std::filesystem::remove_all(m_folder, ignored);
        alarm(0);
    }

    const std::filesystem::path& folder() const { return m_folder; }

    // A file with content, last written and accessed at fixed times in 2010.
    static void MakeFile(const std::string& name, const std::string& content = "content")
    {
        std::ofstream(name, std::ios::binary) << content;
        SetTimes(name, LocalSecond(2010, 1, 2, 3, 4, 5), LocalSecond(2010, 6, 7, 8, 9, 10));
    }

    ReportFailure Reporter()
    {
        return [this](const std::string& text) { reports.push_back(text); };
    }

    Texts reports;

  private:
    std::filesystem::path m_previous;
    std::filesystem::path m_folder;
};

} // namespace kairon::filetimes
