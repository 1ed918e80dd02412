#include "support/SystemFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <ctime>
#include <fstream>

#include <gtest/gtest.h>

namespace kairon::support {
namespace {

struct timespec TimespecOf(ExactTime time)
{
    struct timespec value {};
    value.tv_sec = static_cast<time_t>(time.seconds);
    value.tv_nsec = static_cast<long>(time.nanoseconds);
    return value;
}

ExactTime ExactOf(const struct timespec& time)
{
    return {static_cast<int64_t>(time.tv_sec), static_cast<uint32_t>(time.tv_nsec)};
}

} // namespace

Held HeldBy(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return {ExactOf(info.st_atim), ExactOf(info.st_mtim)};
}

void SetHeld(const std::string& path, ExactTime access, ExactTime write)
{
    const struct timespec times[2] = {TimespecOf(access), TimespecOf(write)};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

void MakeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    ASSERT_TRUE(out.good()) << path;
}

void MakeReadOnly(const std::string& path)
{
    ASSERT_EQ(chmod(path.c_str(), 0444), 0) << path;
}

void RemoveFile(const std::string& path)
{
    ASSERT_EQ(unlink(path.c_str()), 0) << path;
}

int64_t LocalSecondOf(int year, int month, int day, int hour, int minute, int second)
{
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&t));
}

DateFields LocalFieldsOf(int64_t utcSecond)
{
    const auto second = static_cast<time_t>(utcSecond);
    struct tm t {};
    EXPECT_NE(localtime_r(&second, &t), nullptr);
    const auto u = [](int v) { return static_cast<uint16_t>(v); };
    return {u(t.tm_year + 1900), u(t.tm_mon + 1), u(t.tm_mday), u(t.tm_hour), u(t.tm_min),
            u(t.tm_sec), 0};
}

ExactTime Kept(ExactTime time)
{
    return time;
}

bool CreationTimeWritable(const std::string& path, bool)
{
    unsigned char value[8];
    return getxattr(path.c_str(), "system.ntfs_crtime", value, sizeof value) == 8;
}

char PathSeparator()
{
    return '/';
}

} // namespace kairon::support
