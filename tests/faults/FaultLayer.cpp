// A fault layer below the program: a file system that applies new file times and then
// reports an input/output error. utimensat does its work and then fails with EIO when the
// last component of the path (of the file a handle holds, for an empty path) equals the
// environment variable KAIRON_FAULT_EIO.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* LastComponent(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// The last component of the file utimensat names: the path's, or for an empty path with
// AT_EMPTY_PATH that of the file the handle holds (in *held).
const char* NamedFile(int dirfd, const char* path, int flags, char (&held)[4096])
{
    if (path == nullptr || path[0] != '\0' || (flags & AT_EMPTY_PATH) == 0)
        return path != nullptr ? LastComponent(path) : "";
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    const ssize_t length = readlink(link, held, sizeof held - 1);
    held[length > 0 ? length : 0] = '\0';
    return LastComponent(held);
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
    char held[4096];
    if (result == 0 && failing != nullptr &&
        std::strcmp(NamedFile(dirfd, path, flags, held), failing) == 0) {
        errno = EIO;
        return -1;
    }
    return result;
}

} // extern "C"
