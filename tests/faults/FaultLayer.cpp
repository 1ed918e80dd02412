// A fault layer below the program: a file system that applies new file times and then
// reports an input/output error. utimensat does its work and then fails with EIO when the
// last component of the path equals the environment variable KAIRON_FAULT_EIO.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

const char* LastComponent(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

} // namespace

extern "C" {

// Lets a test see that the layer stands between the program and the system.
int kairon_fault_layer_active()
{
    return 1;
}

int utimensat(int dirfd, const char* path, const struct timespec times[2], int flags) __THROW
{
    using Utimensat = int (*)(int, const char*, const struct timespec*, int);
    static const auto next = reinterpret_cast<Utimensat>(dlsym(RTLD_NEXT, "utimensat"));
    if (next == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    const int result = next(dirfd, path, times, flags);
    const char* failing = std::getenv("KAIRON_FAULT_EIO");
    if (result == 0 && path != nullptr && failing != nullptr &&
        std::strcmp(LastComponent(path), failing) == 0) {
        errno = EIO;
        return -1;
    }
    return result;
}

} // extern "C"
