#include "filetimes/FileTimes.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

namespace kairon::filetimes {
namespace {

// Every system error of this file becomes text here.
std::string PosixErrorText(int errorNumber)
{
    return std::generic_category().message(errorNumber);
}

// The open test of the Windows build without opening: the name exists, is no folder and
// may be read (and, for writing, written) by this user.
bool MayOpen(const std::string& name, OpenFor openFor, struct stat* info)
{
    if (stat(name.c_str(), info) != 0 || S_ISDIR(info->st_mode))
        return false;
    // No write bit at all is the read-only attribute, which even root may not override.
    if (openFor == OpenFor::Write && (info->st_mode & 0222) == 0)
        return false;
    return faccessat(AT_FDCWD, name.c_str(), openFor == OpenFor::Read ? R_OK : W_OK,
                     AT_EACCESS) == 0;
}

bool ToLocalTm(time_t seconds, struct tm* local)
{
    return localtime_r(&seconds, local) != nullptr;
}

bool InCalendarRange(const struct tm& local)
{
    return local.tm_year >= 1 - 1900 && local.tm_year <= 9999 - 1900;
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

// Seconds from 1601-01-01 to 1970-01-01, both UTC: the earliest time the Windows build can write.
constexpr int64_t kFileTimeEpochOffset = 11644473600;

// The local clock's reading as a count of seconds, as if the clock showed UTC.
time_t ClockSeconds(const DateFields& local)
{
    struct tm broken {};
    broken.tm_year = local.year - 1900;
    broken.tm_mon = local.month - 1;
    broken.tm_mday = local.day;
    broken.tm_hour = local.hour;
    broken.tm_min = local.minute;
    broken.tm_sec = local.second;
    return timegm(&broken);
}

bool ShowsFields(time_t seconds, const DateFields& local)
{
    struct tm shown;
    return ToLocalTm(seconds, &shown) && shown.tm_year == local.year - 1900 &&
           shown.tm_mon == local.month - 1 && shown.tm_mday == local.day &&
           shown.tm_hour == local.hour && shown.tm_min == local.minute &&
           shown.tm_sec == local.second;
}

// Local fields to UTC seconds by the zone rules in force at that date, the same every
// time (mktime's guess depends on the calls before it). A time the clocks show twice is
// the occurrence `own` (the file's last-write second) lies in when `own` shows these
// fields, else the first; a time the clocks skip counts by the offset before the change,
// so it reads back as the clock shows it that much later (02:30 in the gap as 03:30).
bool ToUtcSeconds(const DateFields& local, time_t own, time_t* seconds)
{
    const time_t clock = ClockSeconds(local);
    // Offsets lie within a day of UTC, so these two are the ones before and after any
    // change of offset that the time falls near.
    struct tm before, after;
    if (!ToLocalTm(clock - 86400, &before) || !ToLocalTm(clock + 86400, &after))
        return false;
    const time_t early = clock - before.tm_gmtoff, late = clock - after.tm_gmtoff;
    const bool showsEarly = ShowsFields(early, local), showsLate = ShowsFields(late, local);
    if (showsEarly && showsLate)
        *seconds = own == early || own == late ? own : std::min(early, late);
    else
        *seconds = showsLate ? late : early;
    return *seconds >= -kFileTimeEpochOffset;
}

using FileTimeRecord = std::array<unsigned char, 8>;

// The Windows FILETIME of a UTC second: 100 ns units since 1601, 8 bytes little-endian.
FileTimeRecord EncodeFileTime(time_t seconds)
{
    uint64_t ticks = static_cast<uint64_t>(seconds + kFileTimeEpochOffset) * 10000000u;
    FileTimeRecord bytes{};
    for (auto& byte : bytes) {
        byte = static_cast<unsigned char>(ticks & 0xff);
        ticks >>= 8;
    }
    return bytes;
}

constexpr const char* kNtfsCreationAttribute = "system.ntfs_crtime";
constexpr const char* kCifsCreationAttribute = "user.cifs.creationtime";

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

// Sets the creation time through the file system's attribute; *attribute and *previous
// keep what was there, so that a later failure can put it back.
bool SetCreationTime(const std::string& name, time_t seconds, const char** attribute,
                     FileTimeRecord* previous)
{
    *attribute = ReadCreationAttribute(name, previous);
    if (*attribute == nullptr)
        return false;
    const FileTimeRecord bytes = EncodeFileTime(seconds);
    return setxattr(name.c_str(), *attribute, bytes.data(), bytes.size(), 0) == 0;
}

struct timespec TimeOrOmit(bool chosen, time_t seconds)
{
    struct timespec value {};
    value.tv_sec = chosen ? seconds : 0;
    value.tv_nsec = chosen ? 0 : UTIME_OMIT;
    return value;
}

// Every file system keeps the times from 1980 (FAT's first year) to January 2038 (a
// 32-bit count of seconds); outside, some move a time they cannot hold to the nearer end
// of their range without an error.
bool SurelyHeld(time_t seconds)
{
    constexpr time_t kFrom = 315532800; // 1980-01-01 00:00:00 UTC
    constexpr time_t kUntil = 2147483647;
    return seconds >= kFrom && seconds < kUntil;
}

// True when the file holds the times just written; otherwise they are put back as they
// were (before) so that a date is never silently replaced by another. FAT keeps even
// seconds only, which counts as held.
bool HeldAsWritten(const std::string& name, time_t seconds, TimeKinds kinds,
                   const struct stat& before)
{
    if (SurelyHeld(seconds))
        return true;
    struct stat after;
    if (stat(name.c_str(), &after) != 0)
        return true;
    const auto near = [seconds](time_t held) { return held >= seconds - 2 && held <= seconds + 2; };
    if ((!kinds.lastAccess || near(after.st_atim.tv_sec)) &&
        (!kinds.lastWrite || near(after.st_mtim.tv_sec)))
        return true;
    const struct timespec previous[2] = {before.st_atim, before.st_mtim};
    utimensat(AT_FDCWD, name.c_str(), previous, 0);
    return false;
}

std::string AbsolutePath(const std::string& path)
{
    if (!path.empty() && path.front() == '/')
        return std::filesystem::path(path).lexically_normal().string();
    return (std::filesystem::path(CurrentDirectory()) / path).lexically_normal().string();
}

std::string OpenErrorMessage(const std::string& path, int errorNumber)
{
    return "Cannot open file \"" + AbsolutePath(path) + "\". " + PosixErrorText(errorNumber);
}

// Reads an open descriptor to its end; false with errno set on a read error.
bool ReadAll(int fd, std::string* content)
{
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count == 0)
            return true;
        if (count < 0 && errno != EINTR)
            return false;
        if (count > 0)
            content->append(buffer, static_cast<size_t>(count));
    }
}

struct LocaleDeleter {
    void operator()(locale_t locale) const { freelocale(locale); }
};
using LocaleHandle = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleDeleter>;

LocaleHandle UserLocale()
{
    locale_t locale = newlocale(LC_ALL_MASK, "", nullptr);
    if (locale == nullptr)
        locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return LocaleHandle(locale);
}

// The first UTF-8 character of text, or fallback when text is empty.
std::string FirstCharacter(const std::string& text, const std::string& fallback)
{
    if (text.empty())
        return fallback;
    size_t length = 1;
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        ++length;
    return text.substr(0, length);
}

// The character that follows the hour in a strftime time pattern; ":" when there is none.
std::string TimeSeparatorOf(const std::string& pattern)
{
    for (size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != '%')
            continue;
        size_t j = i + 1;
        while (j < pattern.size() &&
               std::string_view("-_0^#EO").find(pattern[j]) != std::string_view::npos)
            ++j; // flags and modifiers such as %-I or %OH
        if (j >= pattern.size())
            break;
        const char conversion = pattern[j];
        if (conversion == 'T' || conversion == 'R' || conversion == 'r')
            return ":";
        if (conversion == 'H' || conversion == 'I' || conversion == 'k' || conversion == 'l') {
            const std::string rest = pattern.substr(j + 1);
            return rest.empty() || rest.front() == '%' ? ":" : FirstCharacter(rest, ":");
        }
        i = j;
    }
    return ":";
}

std::string TextOr(const char* text, const char* fallback)
{
    return text[0] != '\0' ? text : fallback;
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

FileDate ReadFileDate(const std::string& name, OpenFor openFor)
{
    struct stat info;
    if (!MayOpen(name, openFor, &info))
        return {ReadFailure::Open, {}};
    struct tm local;
    if (!ToLocalTm(info.st_mtim.tv_sec, &local))
        return {ReadFailure::ToLocal, {}};
    if (!InCalendarRange(local))
        return {ReadFailure::ToCalendar, {}};
    return {ReadFailure::None, FieldsOf(local, info.st_mtim.tv_nsec)};
}

std::optional<DateFields> ReadBaseDate(const std::string& name)
{
    struct stat info;
    if (stat(name.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return std::nullopt;
    struct tm local;
    if (!ToLocalTm(info.st_mtim.tv_sec, &local) || !InCalendarRange(local))
        return std::nullopt;
    return FieldsOf(local, 0);
}

WriteFailure WriteFileTimes(const std::string& name, const DateFields& local, TimeKinds kinds)
{
    struct stat info;
    if (!MayOpen(name, OpenFor::Write, &info))
        return WriteFailure::Open;
    time_t seconds;
    if (!ToUtcSeconds(local, info.st_mtim.tv_sec, &seconds))
        return WriteFailure::SetTime;
    const char* attribute = nullptr;
    FileTimeRecord previousCreation{};
    if (kinds.creation && !SetCreationTime(name, seconds, &attribute, &previousCreation))
        return WriteFailure::SetTime;
    const struct timespec times[2] = {TimeOrOmit(kinds.lastAccess, seconds),
                                      TimeOrOmit(kinds.lastWrite, seconds)};
    if (utimensat(AT_FDCWD, name.c_str(), times, 0) == 0 &&
        HeldAsWritten(name, seconds, kinds, info))
        return WriteFailure::None;
    if (attribute != nullptr) // leave the file as it was, creation time included
        setxattr(name.c_str(), attribute, previousCreation.data(), previousCreation.size(), 0);
    return WriteFailure::SetTime;
}

bool CreationTimeLimited()
{
    return true;
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error)
{
    // Non-blocking, so that a FIFO named as the list file cannot hang the program.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = OpenErrorMessage(path, errno);
        return std::nullopt;
    }
    struct stat info;
    int failure = fstat(fd, &info) != 0 ? errno : (S_ISREG(info.st_mode) ? 0 : EINVAL);
    std::string content;
    if (failure == 0 && !ReadAll(fd, &content))
        failure = errno;
    close(fd);
    if (failure != 0) {
        *error = OpenErrorMessage(path, failure);
        return std::nullopt;
    }
    return content;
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

FormatSettings RegionalFormatSettings()
{
    FormatSettings settings;
    const LocaleHandle locale = UserLocale();
    if (!locale)
        return settings;
    ApplyStrftimeDateFormat(nl_langinfo_l(D_FMT, locale.get()), settings);
    settings.timeSeparator = TimeSeparatorOf(nl_langinfo_l(T_FMT, locale.get()));
    settings.timeAMString = TextOr(nl_langinfo_l(AM_STR, locale.get()), "AM");
    settings.timePMString = TextOr(nl_langinfo_l(PM_STR, locale.get()), "PM");
    settings.decimalSeparator = FirstCharacter(nl_langinfo_l(RADIXCHAR, locale.get()), ".");
    ApplyMonthNames(locale.get(), settings);
    settings.longTimeFormat = "hh:mm:ss";
    settings.twoDigitYearCenturyWindow = 50;
    return settings;
}

int CurrentYear()
{
    struct tm local;
    if (!ToLocalTm(time(nullptr), &local))
        return 1970;
    return local.tm_year + 1900;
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

} // namespace kairon::filetimes
