#include "Floors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string_view>
#include <thread>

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

// Runs call(i) for every file, the files shared among one thread per core.
template <class Call> long long OnAllCores(size_t count, Call&& call)
{
    const size_t threads = std::max(1u, std::thread::hardware_concurrency());
    std::atomic<long long> sum = 0;
    std::vector<std::thread> running;
    for (size_t t = 0; t < threads; ++t)
        running.emplace_back([&, t] {
            long long own = 0;
            for (size_t i = count * t / threads; i < count * (t + 1) / threads; ++i)
                own += call(i);
            sum += own;
        });
    for (std::thread& thread : running)
        thread.join();
    return sum;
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

long long StatThenSetOnAllCores(const std::vector<std::string>& names,
                                const std::vector<struct timespec>& lastWrites)
{
    long long sum = OnAllCores(names.size(), [&](size_t i) { return StatTime(names[i].c_str()); });
    sum += OnAllCores(names.size(), [&](size_t i) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, lastWrites[i]};
        return static_cast<long long>(::utimensat(AT_FDCWD, names[i].c_str(), times, 0));
    });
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
