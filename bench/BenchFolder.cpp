#include "BenchFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace kairon::bench {
namespace {

// 1995-01-01 to 2024-12-31 UTC: thirty years, both sides of many daylight-saving changes.
constexpr long long kFirstSecond = 788918400;
constexpr long long kLastSecond = 1735603200;

void MakeFile(const std::string& name, const struct timespec& lastWrite)
{
    const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot make " + name);
    ::close(fd);
    const struct timespec times[2] = {lastWrite, lastWrite};
    if (::utimensat(AT_FDCWD, name.c_str(), times, 0) != 0)
        throw std::runtime_error("cannot date " + name);
}

// A camera-like name: similar lengths, so that the widest name is not obvious.
std::string FileName(int index, std::mt19937_64& random)
{
    char name[64];
    const char* const kinds[] = {"IMG", "DSC", "photo", "scan", "holiday_picture"};
    std::snprintf(name, sizeof name, "%s_%06d_%04u.jpg", kinds[random() % 5], index,
                  static_cast<unsigned>(random() % 10000));
    return name;
}

} // namespace

BenchFolder::BenchFolder(int count)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kairon-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
    std::mt19937_64 random(static_cast<unsigned>(count));
    std::uniform_int_distribution<long long> seconds(kFirstSecond, kLastSecond);
    std::uniform_int_distribution<long> nanoseconds(0, 999999999);
    m_files.reserve(static_cast<size_t>(count));
    std::string list;
    for (int i = 0; i < count; ++i) {
        m_files.push_back(m_path + "/" + FileName(i, random));
        MakeFile(m_files.back(), {static_cast<time_t>(seconds(random)), nanoseconds(random)});
        list += m_files.back() + "\n";
    }
    m_listFile = m_path + "/list.txt";
    std::ofstream(m_listFile, std::ios::binary) << list;
}

BenchFolder::~BenchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace kairon::bench
