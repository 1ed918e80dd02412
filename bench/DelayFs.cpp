// A network share on the local disk: a FUSE file system that passes every call through to
// a source folder and waits a fixed time (default 1 ms) before each metadata call, as a
// round trip to a file server would. The kernel keeps nothing cached, so every stat, access
// test and time change is such a round trip.
// Usage: kairon_delayfs [--delay-us=N] SOURCE MOUNTPOINT [fuse options]
// It mounts and goes into the background; `fusermount3 -u MOUNTPOINT` (or umount) ends it.
#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int g_source = -1;         // the source folder, opened once
useconds_t g_delay = 1000; // microseconds before each metadata call

// The path below the source folder: "." for the root, else without the leading slash.
const char* Relative(const char* path)
{
    return path[1] == '\0' ? "." : path + 1;
}

int Result(int returned)
{
    return returned < 0 ? -errno : returned;
}

// The round trip to the server.
void RoundTrip()
{
    if (g_delay > 0)
        usleep(g_delay);
}

void* Init(fuse_conn_info*, fuse_config* config)
{
    // Nothing cached in the kernel: each call reaches the server, like an uncached share.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->use_ino = 1;
    return nullptr;
}

int GetAttr(const char* path, struct stat* info, fuse_file_info* file)
{
    RoundTrip();
    if (file != nullptr)
        return Result(fstat(static_cast<int>(file->fh), info));
    return Result(fstatat(g_source, Relative(path), info, AT_SYMLINK_NOFOLLOW));
}

int Access(const char* path, int mask)
{
    RoundTrip();
    return Result(faccessat(g_source, Relative(path), mask, 0));
}

int ReadLink(const char* path, char* buffer, size_t size)
{
    RoundTrip();
    const ssize_t length = readlinkat(g_source, Relative(path), buffer, size - 1);
    if (length < 0)
        return -errno;
    buffer[length] = '\0';
    return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags)
{
    RoundTrip();
    const int fd = openat(g_source, Relative(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    DIR* folder = fdopendir(fd);
    if (folder == nullptr) {
        close(fd);
        return -errno;
    }
    while (const dirent* entry = readdir(folder)) {
        struct stat info {};
        info.st_ino = entry->d_ino;
        info.st_mode = static_cast<mode_t>(entry->d_type) << 12;
        if (fill(buffer, entry->d_name, &info, 0, static_cast<fuse_fill_dir_flags>(0)) != 0)
            break;
    }
    closedir(folder);
    return 0;
}

int MakeDir(const char* path, mode_t mode)
{
    RoundTrip();
    return Result(mkdirat(g_source, Relative(path), mode));
}

int Unlink(const char* path)
{
    RoundTrip();
    return Result(unlinkat(g_source, Relative(path), 0));
}

int RemoveDir(const char* path)
{
    RoundTrip();
    return Result(unlinkat(g_source, Relative(path), AT_REMOVEDIR));
}

int Rename(const char* from, const char* to, unsigned int flags)
{
    RoundTrip();
    if (flags != 0)
        return -EINVAL;
    return Result(renameat(g_source, Relative(from), g_source, Relative(to)));
}

int ChangeMode(const char* path, mode_t mode, fuse_file_info*)
{
    RoundTrip();
    return Result(fchmodat(g_source, Relative(path), mode, 0));
}

int ChangeOwner(const char* path, uid_t user, gid_t group, fuse_file_info*)
{
    RoundTrip();
    return Result(fchownat(g_source, Relative(path), user, group, AT_SYMLINK_NOFOLLOW));
}

int Truncate(const char* path, off_t size, fuse_file_info* file)
{
    RoundTrip();
    if (file != nullptr)
        return Result(ftruncate(static_cast<int>(file->fh), size));
    const int fd = openat(g_source, Relative(path), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    const int result = Result(ftruncate(fd, size));
    close(fd);
    return result;
}

int SetTimes(const char* path, const struct timespec times[2], fuse_file_info* file)
{
    RoundTrip();
    if (file != nullptr)
        return Result(futimens(static_cast<int>(file->fh), times));
    return Result(utimensat(g_source, Relative(path), times, AT_SYMLINK_NOFOLLOW));
}

int Create(const char* path, mode_t mode, fuse_file_info* file)
{
    RoundTrip();
    const int fd = openat(g_source, Relative(path), file->flags | O_CLOEXEC, mode);
    if (fd < 0)
        return -errno;
    file->fh = static_cast<uint64_t>(fd);
    return 0;
}

int Open(const char* path, fuse_file_info* file)
{
    RoundTrip();
    const int fd = openat(g_source, Relative(path), file->flags | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    file->fh = static_cast<uint64_t>(fd);
    return 0;
}

// Reading and writing content cost no extra wait: only metadata calls are delayed.
int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
    return Result(static_cast<int>(pread(static_cast<int>(file->fh), buffer, size, offset)));
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
    return Result(static_cast<int>(pwrite(static_cast<int>(file->fh), buffer, size, offset)));
}

int StatFs(const char*, struct statvfs* info)
{
    RoundTrip();
    return Result(fstatvfs(g_source, info));
}

int Release(const char*, fuse_file_info* file)
{
    close(static_cast<int>(file->fh));
    return 0;
}

// The extended attributes through a path below the source folder.
std::string SourcePath(const char* path)
{
    return "/proc/self/fd/" + std::to_string(g_source) + "/" + Relative(path);
}

int GetXattr(const char* path, const char* name, char* value, size_t size)
{
    RoundTrip();
    return Result(static_cast<int>(lgetxattr(SourcePath(path).c_str(), name, value, size)));
}

int SetXattr(const char* path, const char* name, const char* value, size_t size, int flags)
{
    RoundTrip();
    return Result(lsetxattr(SourcePath(path).c_str(), name, value, size, flags));
}

fuse_operations Operations()
{
    fuse_operations ops{};
    ops.init = Init;
    ops.getattr = GetAttr;
    ops.access = Access;
    ops.readlink = ReadLink;
    ops.readdir = ReadDir;
    ops.mkdir = MakeDir;
    ops.unlink = Unlink;
    ops.rmdir = RemoveDir;
    ops.rename = Rename;
    ops.chmod = ChangeMode;
    ops.chown = ChangeOwner;
    ops.truncate = Truncate;
    ops.utimens = SetTimes;
    ops.create = Create;
    ops.open = Open;
    ops.read = Read;
    ops.write = Write;
    ops.statfs = StatFs;
    ops.release = Release;
    ops.getxattr = GetXattr;
    ops.setxattr = SetXattr;
    return ops;
}

} // namespace

int main(int argc, char* argv[])
{
    std::vector<char*> args{argv[0]};
    int i = 1;
    if (i < argc && std::strncmp(argv[i], "--delay-us=", 11) == 0)
        g_delay = static_cast<useconds_t>(std::strtoul(argv[i++] + 11, nullptr, 10));
    if (argc - i < 2) {
        std::fprintf(stderr, "usage: %s [--delay-us=N] SOURCE MOUNTPOINT [fuse options]\n",
                     argv[0]);
        return 2;
    }
    g_source = open(argv[i], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_source < 0) {
        std::perror(argv[i]);
        return 1;
    }
    // Enough server threads that the round trips of many client threads overlap.
    static char threads[] = "-omax_threads=256,fsname=kairon_delayfs";
    args.push_back(argv[i + 1]);
    args.push_back(threads);
    for (int k = i + 2; k < argc; ++k)
        args.push_back(argv[k]);
    const fuse_operations ops = Operations();
    return fuse_main(static_cast<int>(args.size()), args.data(), &ops, nullptr);
}
