#include "Floors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

namespace kairon::bench {
namespace {

std::string ReadAll(const std::string& path)
{
    std::string content;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return content;
    char buffer[65536];
    ssize_t count;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, static_cast<size_t>(count));
    ::close(fd);
    return content;
}

long long StatTime(const char* name)
{
    struct stat info;
    return ::stat(name, &info) == 0 ? info.st_mtim.tv_sec : -1;
}

} // namespace

long long ReadListAndStat(const std::string& listFile)
{
    const std::string content = ReadAll(listFile);
    std::vector<std::string> names;
    std::string_view rest = content;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        names.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return StatEach(names);
}

long long StatEach(const std::vector<std::string>& names)
{
    long long sum = 0;
    for (const std::string& name : names)
        sum += StatTime(name.c_str());
    return sum;
}

long long SetTimesAndStat(const std::vector<std::string>& names,
                          const std::vector<struct timespec>& lastWrites)
{
    long long sum = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, lastWrites[i]};
        sum += ::utimensat(AT_FDCWD, names[i].c_str(), times, 0);
        sum += StatTime(names[i].c_str());
    }
    return sum;
}

std::vector<struct timespec> LastWriteTimes(const std::vector<std::string>& names)
{
    std::vector<struct timespec> times;
    times.reserve(names.size());
    for (const std::string& name : names) {
        struct stat info {};
        ::stat(name.c_str(), &info);
        times.push_back(info.st_mtim);
    }
    return times;
}

} // namespace kairon::bench
