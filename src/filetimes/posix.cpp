#include "filetimes/FileTimes.h"
#include "filetimes/FileTimeRules.h"
#include "filetimes/PlatformFunctions.h"
#include "filetimes/SystemTexts.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <malloc.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

namespace kairon::filetimes {
namespace {

// Every system error of this file becomes text here.
std::string PosixErrorText(int errorNumber)
{
    return std::generic_category().message(errorNumber);
}

// The folder to name a file in with the *at calls.
int FolderOf(const FileName& name)
{
    const FolderHandle handle = name.folder().handle;
    return handle == kNoFolder ? AT_FDCWD : static_cast<int>(handle);
}

// Where the *at calls find a file: by its name in its folder, or (AT_EMPTY_PATH) by a handle
// of the file itself.
struct FileAt {
    int folder;
    const char* name;
    int flags;
};

FileAt AtName(const FileName& name)
{
    return {FolderOf(name), name.own(), 0};
}

// A file held by its path alone (O_PATH, which needs no right to the file and asks its file
// system for no open) for the calls of one step about it, where a file system that is no
// plain local disk may make every lookup of its name a round trip (a share): one lookup
// then serves them all. Elsewhere, or when it cannot be opened, each call names the file.
class PathHandle {
  public:
    explicit PathHandle(const FileName& name)
        : m_name(name), m_fd(name.folder().plainLocal
                                 ? -1
                                 : openat(FolderOf(name), name.own(), O_PATH | O_CLOEXEC))
    {
    }
    ~PathHandle()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    PathHandle(const PathHandle&) = delete;
    PathHandle& operator=(const PathHandle&) = delete;

    // The file as the *at calls find it: by this handle, else by its name.
    FileAt at() const { return m_fd >= 0 ? FileAt{m_fd, "", AT_EMPTY_PATH} : AtName(m_name); }
    // The handle, kept open for the caller (-1 when there is none).
    int release() { return std::exchange(m_fd, -1); }

  private:
    const FileName& m_name;
    int m_fd;
};

// The file as the calls of a write find it: by the handle held for the write, which its
// first call opens (see PathHandle), else by its name.
FileAt HeldAt(const FileName& name, const PlannedWrite& look)
{
    if (look.held.get() == HeldFile::kNone)
        if (const int fd = PathHandle(name).release(); fd >= 0)
            look.held = HeldFile(fd);
    if (look.held.get() == HeldFile::kNone)
        return AtName(name);
    return {static_cast<int>(look.held.get()), "", AT_EMPTY_PATH};
}

// A call on a file as at finds it, made again by its name where the kernel takes no
// AT_EMPTY_PATH for that call (utimensat and faccessat before Linux 5.8).
template <class Call> int OnFile(const FileName& name, const FileAt& at, Call&& call)
{
    const int result = call(at);
    if (result == 0 || errno != EINVAL || at.flags == 0)
        return result;
    return call(AtName(name));
}

// A file's stat (links followed), with whether it may not be changed at all (immutable).
bool StatOf(const FileAt& at, struct stat* info, bool* immutable)
{
    struct statx extended;
    if (statx(at.folder, at.name, AT_STATX_SYNC_AS_STAT | at.flags, STATX_BASIC_STATS,
              &extended) != 0)
        return false;
    *info = {};
    info->st_dev = makedev(extended.stx_dev_major, extended.stx_dev_minor);
    info->st_ino = extended.stx_ino;
    info->st_mode = extended.stx_mode;
    info->st_uid = extended.stx_uid;
    info->st_atim = {extended.stx_atime.tv_sec, extended.stx_atime.tv_nsec};
    info->st_mtim = {extended.stx_mtime.tv_sec, extended.stx_mtime.tv_nsec};
    *immutable = (extended.stx_attributes_mask & STATX_ATTR_IMMUTABLE) != 0 &&
                 (extended.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
    return true;
}

// Whether this user may read (or write) a file that exists. On a plain local disk the
// owner's access is the owner's mode bits (an access list's owner entry is those bits), so
// the stat alone tells, unless the file is immutable; otherwise the system is asked.
bool MayAccess(const FileName& name, const FileAt& at, const struct stat& info, bool immutable,
               OpenFor openFor)
{
    const mode_t bit = openFor == OpenFor::Read ? S_IRUSR : S_IWUSR;
    if (name.folder().plainLocal && info.st_uid == name.folder().user &&
        (info.st_mode & bit) != 0 && !(openFor == OpenFor::Write && immutable))
        return true;
    return OnFile(name, at, [openFor](const FileAt& file) {
               return faccessat(file.folder, file.name, openFor == OpenFor::Read ? R_OK : W_OK,
                                AT_EACCESS | file.flags);
           }) == 0;
}

// The open test of the Windows build without opening: the name exists, is no folder and
// may be read (and, for writing, written) by this user.
bool MayOpen(const FileName& name, OpenFor openFor, struct stat* info)
{
    const PathHandle held(name);
    const FileAt at = held.at();
    bool immutable = false;
    if (!StatOf(at, info, &immutable) || S_ISDIR(info->st_mode))
        return false;
    // No write bit at all is the read-only attribute, which even root may not override.
    if (openFor == OpenFor::Write && (info->st_mode & 0222) == 0)
        return false;
    return MayAccess(name, at, *info, immutable, openFor);
}

bool ToLocalTm(time_t seconds, struct tm* local)
{
    return localtime_r(&seconds, local) != nullptr;
}

DateFields FieldsOf(const struct tm& local, long nanoseconds)
{
    DateFields fields;
    fields.year = static_cast<uint16_t>(local.tm_year + 1900);
    fields.month = static_cast<uint16_t>(local.tm_mon + 1);
    fields.day = static_cast<uint16_t>(local.tm_mday);
    fields.hour = static_cast<uint16_t>(local.tm_hour);
    fields.minute = static_cast<uint16_t>(local.tm_min);
    fields.second = static_cast<uint16_t>(local.tm_sec);
    fields.millisecond = static_cast<uint16_t>(nanoseconds / 1000000);
    return fields;
}

// The offset from UTC that the zone rules put in force at a UTC second.
std::optional<int64_t> OffsetAt(int64_t utcSecond)
{
    struct tm local;
    if (!ToLocalTm(static_cast<time_t>(utcSecond), &local))
        return std::nullopt;
    return local.tm_gmtoff;
}

// Local fields to UTC seconds by the rule of UtcSecondOf (mktime's guess would depend on
// the calls before it); own is the file's last-write second.
std::optional<time_t> ToUtcSeconds(const DateFields& local, time_t own)
{
    const auto utc = UtcSecondOf(local, own, OffsetAt);
    if (!utc)
        return std::nullopt;
    return static_cast<time_t>(*utc);
}

using FileTimeRecord = std::array<unsigned char, 8>;

// The creation-time attribute's value: a Windows file time, 8 bytes little-endian.
FileTimeRecord EncodeFileTime(ExactTime time)
{
    uint64_t ticks = FileTimeTicks(time);
    FileTimeRecord bytes{};
    for (auto& byte : bytes) {
        byte = static_cast<unsigned char>(ticks & 0xff);
        ticks >>= 8;
    }
    return bytes;
}

ExactTime DecodeFileTime(const FileTimeRecord& bytes)
{
    uint64_t ticks = 0;
    for (auto at = bytes.size(); at-- > 0;)
        ticks = (ticks << 8) | bytes[at];
    return ExactOfFileTimeTicks(ticks);
}

constexpr const char* kNtfsCreationAttribute = "system.ntfs_crtime";
constexpr const char* kCifsCreationAttribute = "user.cifs.creationtime";

// Ext4, XFS, Btrfs, F2FS and tmpfs mounted for writing: each keeps whole seconds from 1980
// to 2038 exactly, and judges access by the owner, mode and flags that a stat shows.
bool PlainLocal(const struct statfs& info)
{
    constexpr unsigned long kPlainTypes[] = {0xEF53, 0x58465342, 0x9123683E, 0xF2F52010,
                                             0x01021994};
    const auto type = static_cast<unsigned long>(info.f_type);
    return (info.f_flags & ST_RDONLY) == 0 &&
           std::find(std::begin(kPlainTypes), std::end(kPlainTypes), type) != std::end(kPlainTypes);
}

bool IsSmbFileSystem(const std::string& name)
{
    struct statfs info;
    if (statfs(name.c_str(), &info) != 0)
        return false;
    constexpr unsigned long kCifsMagic = 0xFF534D42, kSmb2Magic = 0xFE534D42;
    const auto type = static_cast<unsigned long>(info.f_type);
    return type == kCifsMagic || type == kSmb2Magic;
}

// The creation-time attribute that this file's file system honours, with its current value;
// nullptr when there is none. Elsewhere a user.* attribute would be stored as plain data
// and change nothing, so the SMB one is used on SMB alone.
const char* ReadCreationAttribute(const std::string& name, FileTimeRecord* value)
{
    for (const char* attribute : {kNtfsCreationAttribute, kCifsCreationAttribute}) {
        if (attribute == kCifsCreationAttribute && !IsSmbFileSystem(name))
            continue;
        if (getxattr(name.c_str(), attribute, value->data(), value->size()) == 8)
            return attribute;
    }
    return nullptr;
}

ExactTime ExactOf(const struct timespec& time)
{
    return {static_cast<int64_t>(time.tv_sec), static_cast<uint32_t>(time.tv_nsec)};
}

// A stat'ed file's times; its creation time read from the attribute only when chosen, as
// that costs a call of its own.
ExactTimes TimesOf(const std::string& name, const struct stat& info, TimeKinds kinds)
{
    ExactTimes times{std::nullopt, ExactOf(info.st_atim), ExactOf(info.st_mtim)};
    FileTimeRecord creation{};
    if (kinds.creation && ReadCreationAttribute(name, &creation) != nullptr)
        times.creation = DecodeFileTime(creation);
    return times;
}

struct timespec TimespecOf(ExactTime time)
{
    struct timespec value {};
    value.tv_sec = static_cast<time_t>(time.seconds);
    value.tv_nsec = static_cast<long>(time.nanoseconds);
    return value;
}

// The pair of times utimensat gets: each time present, the others as the file held them
// when it was looked at. Never UTIME_OMIT: the FUSE drivers of FAT and exFAT accept a change
// that leaves one time alone and store nothing, and sshfs fills the time left alone with the
// time now.
std::array<struct timespec, 2> BothTimes(const ExactTimes& times, const PlannedWrite& look)
{
    return {TimespecOf(times.lastAccess.value_or(look.lastAccess)),
            TimespecOf(times.lastWrite.value_or(look.lastWrite))};
}

// ntfs-3g's times of a file in one attribute, each a Windows file time: creation, last
// write, last access (and the record's change time, which is never written).
constexpr const char* kNtfsTimesAttribute = "system.ntfs_times";
constexpr size_t kNtfsTimesWritten = 24;
using NtfsTimes = std::array<unsigned char, 32>;
constexpr TimeKind kNtfsOrder[] = {TimeKind::Creation, TimeKind::LastWrite, TimeKind::LastAccess};

// The times of a file on ntfs-3g's FUSE driver; false elsewhere (also on a plain local disk,
// which is never NTFS, and in a folder that answered for its files, without asking).
bool ReadNtfsTimes(const FileName& name, NtfsTimes* value)
{
    if (name.folder().plainLocal || name.folder().timesAttribute == false)
        return false;
    const ssize_t size =
        getxattr(name.whole().c_str(), kNtfsTimesAttribute, value->data(), value->size());
    return size >= static_cast<ssize_t>(kNtfsTimesWritten);
}

// Whether the files of a folder that is no plain local disk keep their times in ntfs-3g's
// attribute: ntfs-3g gives it for every file and folder, other file systems for none. Asked
// once for a batch's folder, it spares each file a round trip on a share before its write
// and another after; nullopt when the folder does not tell.
std::optional<bool> FolderTimesAttribute(const std::string& folder)
{
    NtfsTimes value{};
    const ssize_t size =
        getxattr(folder.empty() ? "." : folder.c_str(), kNtfsTimesAttribute, value.data(),
                 value.size());
    if (size >= static_cast<ssize_t>(kNtfsTimesWritten))
        return true;
    if (size >= 0 || errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP)
        return false;
    return std::nullopt;
}

ExactTimes TimesOfNtfs(const NtfsTimes& value)
{
    ExactTimes times;
    for (size_t k = 0; k < std::size(kNtfsOrder); ++k) {
        FileTimeRecord record;
        std::copy_n(value.begin() + static_cast<ptrdiff_t>(8 * k), 8, record.begin());
        times[kNtfsOrder[k]] = DecodeFileTime(record);
    }
    return times;
}

// What ntfs-3g is given: each time present, the others as they are (held).
NtfsTimes NtfsTimesOf(const ExactTimes& times, const NtfsTimes& held)
{
    NtfsTimes value = held;
    for (size_t k = 0; k < std::size(kNtfsOrder); ++k)
        if (const auto& time = times[kNtfsOrder[k]]) {
            const FileTimeRecord record = EncodeFileTime(*time);
            std::copy(record.begin(), record.end(), value.begin() + static_cast<ptrdiff_t>(8 * k));
        }
    return value;
}

// The last-write time of a stat'ed file as a FileDate.
FileDate DateOf(const struct stat& info)
{
    struct tm local;
    if (!ToLocalTm(info.st_mtim.tv_sec, &local))
        return {ReadFailure::ToLocal, {}};
    if (!InCalendarRange(local.tm_year + 1900))
        return {ReadFailure::ToCalendar, {}};
    return {ReadFailure::None, FieldsOf(local, info.st_mtim.tv_nsec)};
}

std::string AbsolutePath(const std::string& path)
{
    if (!path.empty() && path.front() == '/')
        return std::filesystem::path(path).lexically_normal().string();
    return (std::filesystem::path(CurrentDirectory()) / path).lexically_normal().string();
}

// A plain file open for reading.
class PosixReadableFile : public ReadableFile {
  public:
    explicit PosixReadableFile(int fd) : m_fd(fd) {}
    ~PosixReadableFile() override { close(m_fd); }
    PosixReadableFile(const PosixReadableFile&) = delete;
    PosixReadableFile& operator=(const PosixReadableFile&) = delete;

    ptrdiff_t read(char* buffer, size_t size, std::string* error) override
    {
        for (;;) {
            const ssize_t count = ::read(m_fd, buffer, size);
            if (count >= 0)
                return count;
            if (errno != EINTR) {
                *error = PosixErrorText(errno);
                return -1;
            }
        }
    }

  private:
    int m_fd;
};

struct LocaleDeleter {
    void operator()(locale_t locale) const { freelocale(locale); }
};
using LocaleHandle = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleDeleter>;

// The named locale ("": the user's), else the C locale.
LocaleHandle UserLocale(const std::string& name)
{
    locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), nullptr);
    if (locale == nullptr)
        locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return LocaleHandle(locale);
}

void ApplyMonthNames(locale_t locale, FormatSettings& settings)
{
    for (int month = 0; month < 12; ++month) {
        settings.longMonthNames[month] = nl_langinfo_l(MON_1 + month, locale);
        settings.shortMonthNames[month] = nl_langinfo_l(ABMON_1 + month, locale);
    }
}

} // namespace

const PathStyle kPathStyle = PathStyle::Posix;

OpenFolder OpenFolderOf(const std::string& folder)
{
    // O_PATH: a handle to name files by, that needs no right to read the folder.
    const int fd =
        folder.empty() ? AT_FDCWD : open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && fd != AT_FDCWD)
        return {};
    struct statfs info;
    const bool known = (fd == AT_FDCWD ? statfs(".", &info) : fstatfs(fd, &info)) == 0;
    OpenFolder opened;
    opened.handle = fd == AT_FDCWD ? kNoFolder : fd;
    opened.plainLocal = known && PlainLocal(info);
    // On a local disk the current directory (where a file manager starts the program) is
    // named by AT_FDCWD, not by a handle: threads naming files through one handle take turns
    // at its count of users, one cache line that the cores hand back and forth (a tenth of a
    // stat). A share's folder is not asked: each call there is a round trip.
    struct stat held, current;
    if (opened.plainLocal && fd >= 0 && fstat(fd, &held) == 0 && stat(".", &current) == 0 &&
        held.st_dev == current.st_dev && held.st_ino == current.st_ino) {
        close(fd);
        opened.handle = AT_FDCWD;
    }
    if (!opened.plainLocal)
        opened.timesAttribute = FolderTimesAttribute(folder);
    opened.user = static_cast<uint32_t>(geteuid());
    return opened;
}

void CloseFolder(FolderHandle handle)
{
    if (handle >= 0)
        close(static_cast<int>(handle));
}

void ReleaseHeldFile(intptr_t handle)
{
    // A handle by path alone that the first call of a write opened (see HeldAt).
    close(static_cast<int>(handle));
}

FileDate ReadFileDate(const FileName& name, OpenFor openFor)
{
    struct stat info;
    bool immutable = false;
    const bool found = openFor == OpenFor::TimesOnly
                           ? StatOf(AtName(name), &info, &immutable) && !S_ISDIR(info.st_mode)
                           : MayOpen(name, openFor, &info);
    if (!found)
        return {ReadFailure::Open, {}};
    return DateOf(info);
}

std::optional<DateFields> ReadBaseDate(const FileName& name)
{
    struct stat info;
    if (fstatat(FolderOf(name), name.own(), &info, 0) != 0 || S_ISDIR(info.st_mode))
        return std::nullopt;
    struct tm local;
    if (!ToLocalTm(info.st_mtim.tv_sec, &local) || !InCalendarRange(local.tm_year + 1900))
        return std::nullopt;
    return FieldsOf(local, 0);
}

std::optional<DateFields> ReadOtherTime(const FileName& name, TimeKind kind)
{
    struct statx info;
    const unsigned int asked = kind == TimeKind::Creation ? STATX_TYPE | STATX_BTIME
                                                          : STATX_TYPE | STATX_ATIME;
    if (statx(FolderOf(name), name.own(), AT_STATX_SYNC_AS_STAT, asked, &info) != 0 ||
        S_ISDIR(info.stx_mode))
        return std::nullopt;
    struct statx_timestamp time = info.stx_atime;
    if (kind == TimeKind::Creation) {
        // The creation time Start writes, where the file system keeps one for Windows; else
        // the file's birth time, where the file system keeps that.
        FileTimeRecord creation{};
        if (ReadCreationAttribute(name.whole(), &creation) != nullptr)
            time.tv_sec = DecodeFileTime(creation).seconds;
        else if ((info.stx_mask & STATX_BTIME) != 0)
            time = info.stx_btime;
        else
            return std::nullopt;
    }
    struct tm local;
    if (!ToLocalTm(static_cast<time_t>(time.tv_sec), &local) || local.tm_year + 1900 < 1601 ||
        !InCalendarRange(local.tm_year + 1900))
        return std::nullopt;
    return FieldsOf(local, 0);
}

ContentHandle OpenContent(const FileName& name, uint64_t* size)
{
    // Without waiting: a FIFO or a device named in the list would block a plain open.
    const int fd = openat(FolderOf(name), name.own(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return kNoContent;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return kNoContent;
    }
    *size = static_cast<uint64_t>(info.st_size);
    return fd;
}

size_t ReadContentAt(ContentHandle file, uint64_t offset, void* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(static_cast<int>(file), static_cast<char*>(buffer) + done,
                                  size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

void CloseContent(ContentHandle file)
{
    close(static_cast<int>(file));
}

std::optional<PlannedWrite> LookAtFile(const FileName& name, TimeKinds kinds, bool, bool)
{
    // One stat serves the open test, the times and the choice of a repeated hour; every call
    // names the file in its open folder, so none is held open.
    struct stat info;
    if (!MayOpen(name, OpenFor::Write, &info))
        return std::nullopt;
    PlannedWrite look;
    look.identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    look.lastAccess = ExactOf(info.st_atim);
    look.lastWrite = ExactOf(info.st_mtim);
    look.before = ChosenTimes(TimesOf(name.whole(), info, kinds), kinds);
    return look;
}

std::optional<ExactTime> WrittenTimeOf(const DateFields& local, ExactTime lastWrite)
{
    const auto seconds = ToUtcSeconds(local, static_cast<time_t>(lastWrite.seconds));
    if (!seconds)
        return std::nullopt;
    return ExactTime{static_cast<int64_t>(*seconds), 0};
}

SetResult SetFileTimes(const FileName& name, const PlannedWrite& look, const ExactTimes& times)
{
    // On ntfs-3g all at once, through its one attribute: once a creation time is set through
    // its own attribute, ntfs-3g keeps a later change of the other times in its cache only,
    // and the disk never gets it.
    NtfsTimes ntfs{};
    if (ReadNtfsTimes(name, &ntfs))
        return setxattr(name.whole().c_str(), kNtfsTimesAttribute,
                        NtfsTimesOf(times, ntfs).data(), kNtfsTimesWritten, 0) == 0
                   ? SetResult::Set
                   : SetResult::Refused;
    FileTimeRecord creation{};
    const char* attribute = times.creation ? ReadCreationAttribute(name.whole(), &creation) : "";
    if (attribute == nullptr)
        return SetResult::Refused;
    // A creation time alone needs no utimensat, which with times given asks to be the owner.
    const auto both = BothTimes(times, look);
    const auto set = [&both](const FileAt& file) {
        return utimensat(file.folder, file.name, both.data(), file.flags);
    };
    if ((times.lastAccess || times.lastWrite) && OnFile(name, HeldAt(name, look), set) != 0)
        return errno == ENOENT || errno == ENOTDIR ? SetResult::Gone : SetResult::Refused;
    // The creation time comes last, as on ntfs-3g without its attribute of all times.
    if (!times.creation)
        return SetResult::Set;
    creation = EncodeFileTime(*times.creation);
    return setxattr(name.whole().c_str(), attribute, creation.data(), creation.size(), 0) == 0
               ? SetResult::Set
               : SetResult::Refused;
}

std::optional<ExactTimes> ReadFileTimes(const FileName& name, const PlannedWrite& look,
                                        TimeKinds kinds)
{
    NtfsTimes ntfs{};
    if (ReadNtfsTimes(name, &ntfs))
        return TimesOfNtfs(ntfs);
    const FileAt at = HeldAt(name, look);
    struct stat info;
    if (fstatat(at.folder, at.name, &info, at.flags) != 0)
        return std::nullopt;
    return TimesOf(name.whole(), info, kinds);
}

FileDate LocalFileDate(ExactTime utc)
{
    struct stat info {};
    info.st_mtim = TimespecOf(utc);
    return DateOf(info);
}

FileDate RefreshedFileDate(const FileName&, const StoredTimes& stored)
{
    // Opening for writing is no more than the access test here (no lock of another program
    // refuses it), which the plan passed for this write: what the file stored is its date.
    return LocalFileDate(stored.lastWrite);
}

bool CreationTimeLimited()
{
    return true;
}

bool OnNetworkFileSystem(const std::string& name)
{
    struct statfs info;
    if (statfs(name.c_str(), &info) != 0) {
        const std::string folder = std::filesystem::path(name).parent_path().string();
        if (statfs(folder.empty() ? "." : folder.c_str(), &info) != 0)
            return false;
    }
    // NFS, SMB, CIFS and SMB2, and FUSE (sshfs and other user-space shares).
    constexpr unsigned long kNetworkTypes[] = {0x6969, 0x517B, 0xFF534D42, 0xFE534D42, 0x65735546};
    const auto type = static_cast<unsigned long>(info.f_type);
    return std::find(std::begin(kNetworkTypes), std::end(kNetworkTypes), type) !=
           std::end(kNetworkTypes);
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::unique_ptr<ReadableFile> OpenForReading(const std::string& path, std::string* error)
{
    // Non-blocking, so that a FIFO named as the file cannot hang the program.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = PosixErrorText(errno);
        return nullptr;
    }
    auto file = std::make_unique<PosixReadableFile>(fd);
    struct stat info;
    const int failure = fstat(fd, &info) != 0 ? errno : (S_ISREG(info.st_mode) ? 0 : EINVAL);
    if (failure != 0) {
        *error = PosixErrorText(failure);
        return nullptr;
    }
    return file;
}

std::string SystemCodePageText(std::string_view bytes)
{
    // The system's own names are UTF-8 here: the bytes stand as they are.
    return std::string(bytes);
}

// A new file written piece by piece: each MiB that gathers is sent on its way to the disk
// at once, so that the flush at the end waits for little more than the last piece.
class PosixNewFile final : public NewFileWriter {
  public:
    PosixNewFile(std::string path, int fd) : m_path(std::move(path)), m_fd(fd) {}
    ~PosixNewFile() override
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    PosixNewFile(const PosixNewFile&) = delete;
    PosixNewFile& operator=(const PosixNewFile&) = delete;

    bool append(std::string_view piece, std::string* error) override
    {
        if (!writeAt(piece, m_end, error))
            return false;
        m_end += static_cast<off_t>(piece.size());
        constexpr off_t kSendEvery = 1 << 20;
        if (m_end - m_sent >= kSendEvery) {
            // Only a hint: where the file system takes none, the flush sends it all.
            sync_file_range(m_fd, m_sent, m_end - m_sent, SYNC_FILE_RANGE_WRITE);
            m_sent = m_end;
        }
        return true;
    }
    bool rewriteStart(std::string_view piece, std::string* error) override
    {
        return writeAt(piece, 0, error);
    }
    bool flushSoFar(std::string* error) override
    {
        if (fsync(m_fd) == 0)
            return true;
        *error = PosixErrorText(errno);
        return false;
    }
    bool flush(std::string* error) override
    {
        int failure = fsync(m_fd) != 0 ? errno : 0;
        if (close(std::exchange(m_fd, -1)) != 0 && failure == 0)
            failure = errno;
        if (failure != 0) {
            *error = PosixErrorText(failure);
            return false;
        }
        // The new name itself lives in the folder, which is flushed too.
        const std::string folder =
            std::filesystem::path(AbsolutePath(m_path)).parent_path().string();
        const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd >= 0) {
            fsync(folderFd);
            close(folderFd);
        }
        return true;
    }

  private:
    bool writeAt(std::string_view piece, off_t offset, std::string* error)
    {
        for (size_t done = 0; done < piece.size();) {
            const ssize_t count = pwrite(m_fd, piece.data() + done, piece.size() - done,
                                         offset + static_cast<off_t>(done));
            if (count < 0 && errno != EINTR) {
                *error = PosixErrorText(errno);
                return false;
            }
            if (count > 0)
                done += static_cast<size_t>(count);
        }
        return true;
    }

    std::string m_path;
    int m_fd;
    off_t m_end = 0;  // the bytes appended so far
    off_t m_sent = 0; // the bytes sent on their way to the disk
};

std::unique_ptr<NewFileWriter> CreateNewFile(const std::string& path, std::string* error)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = PosixErrorText(errno);
        return nullptr;
    }
    return std::make_unique<PosixNewFile>(path, fd);
}

std::string FullPath(const std::string& path)
{
    return AbsolutePath(path);
}

std::string StateFolder()
{
    // A relative XDG_STATE_HOME is invalid and ignored, as the base directory rules say.
    const char* state = getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/')
        return std::string(state) + "/kairon";
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/state/kairon";
    // Without HOME (a service, `env -i`), the home folder of the password database.
    std::vector<char> buffer(16384);
    struct passwd entry, *found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return std::string(found->pw_dir) + "/.local/state/kairon";
    return {};
}

std::string CurrentDirectory()
{
    // A removed folder fails with ENOENT; a folder outside this process's root comes back
    // as "(unreachable)/..." from older C libraries. Both are no folder to name files by.
    const auto absolute = [](const char* path) { return path[0] == '/' ? path : ""; };
    // Asked once per list entry: the common case needs no heap buffer.
    char path[4096];
    if (getcwd(path, sizeof path) != nullptr)
        return absolute(path);
    if (errno != ERANGE)
        return {};
    std::vector<char> buffer(2 * sizeof path);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return absolute(buffer.data());
}

std::string ProgramPath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<std::string> ProgramArguments(int argc, char* argv[])
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '\0')
            arguments.emplace_back(argv[i]);
    return arguments;
}

FormatSettings RegionalFormatSettings(const std::string& localeName)
{
    FormatSettings settings;
    const LocaleHandle locale = UserLocale(localeName);
    if (!locale)
        return settings;
    ApplyStrftimeDateFormat(nl_langinfo_l(D_FMT, locale.get()), settings);
    ApplyStrftimeTimeFormat(nl_langinfo_l(T_FMT, locale.get()), settings);
    settings.timeAMString = TextOr(nl_langinfo_l(AM_STR, locale.get()), "AM");
    settings.timePMString = TextOr(nl_langinfo_l(PM_STR, locale.get()), "PM");
    settings.decimalSeparator = FirstCharacter(nl_langinfo_l(RADIXCHAR, locale.get()), ".");
    ApplyMonthNames(locale.get(), settings);
    return settings;
}

int CurrentYear()
{
    struct tm local;
    if (!ToLocalTm(time(nullptr), &local))
        return 1970;
    return local.tm_year + 1900;
}

ExactTime CurrentTime()
{
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return ExactOf(now);
}

std::optional<LocalClock> LocalClockAt(ExactTime utc)
{
    struct tm local;
    if (!ToLocalTm(static_cast<time_t>(utc.seconds), &local) ||
        !InCalendarRange(local.tm_year + 1900))
        return std::nullopt;
    return LocalClock{FieldsOf(local, static_cast<long>(utc.nanoseconds)),
                      static_cast<int>(local.tm_gmtoff / 60)};
}

double ProcessorMilliseconds()
{
    struct timespec used {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) * 1e3 + static_cast<double>(used.tv_nsec) / 1e6;
}

uint32_t ClockSeed()
{
    struct timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return static_cast<uint32_t>(time(nullptr));
    const uint64_t nanoseconds =
        static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
    return static_cast<uint32_t>(nanoseconds);
}

void KeepFreedMemory()
{
    // glibc gives a freed block of over 128 KiB (a pass's vectors) back to the system at
    // once, and the top of its heap once 128 KiB are free there: both are kept instead.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
}

} // namespace kairon::filetimes
