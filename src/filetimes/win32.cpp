#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "filetimes/FileTimes.h"

#include "core/CommandLine.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kairon::filetimes {
namespace {

std::wstring Wide(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string Utf8(const wchar_t* wide, int size = -1)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, size, utf8.data(), length, nullptr, nullptr);
    if (size < 0)
        utf8.pop_back(); // the terminating zero that a length of -1 counts
    return utf8;
}

// Every system error of this file becomes text here.
std::string WindowsErrorText(DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length > 0 ? Utf8(buffer, static_cast<int>(length)) : std::string();
    LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text.empty() ? "System error " + std::to_string(error) : text;
}

// Closes a handle when it goes out of scope.
class FileHandle {
  public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle()
    {
        if (valid())
            CloseHandle(handle_);
    }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

HANDLE OpenExisting(const std::string& name, DWORD access, DWORD share, DWORD flags = 0)
{
    return CreateFileW(Wide(name).c_str(), access, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

// The zone with its rules for every year, so that a date converts by its own offset.
const DYNAMIC_TIME_ZONE_INFORMATION* LocalZone()
{
    static DYNAMIC_TIME_ZONE_INFORMATION zone = [] {
        DYNAMIC_TIME_ZONE_INFORMATION info{};
        GetDynamicTimeZoneInformation(&info);
        return info;
    }();
    return &zone;
}

DateFields FieldsOf(const SYSTEMTIME& time)
{
    return {time.wYear,   time.wMonth,  time.wDay,         time.wHour,
            time.wMinute, time.wSecond, time.wMilliseconds};
}

// A UTC file time as local calendar fields by the rules in force at that date.
FileDate ToLocalFields(const FILETIME& utc)
{
    SYSTEMTIME utcTime, localTime;
    if (!FileTimeToSystemTime(&utc, &utcTime))
        return {ReadFailure::ToCalendar, {}};
    if (!SystemTimeToTzSpecificLocalTimeEx(LocalZone(), &utcTime, &localTime))
        return {ReadFailure::ToLocal, {}};
    if (localTime.wYear < 1 || localTime.wYear > 9999)
        return {ReadFailure::ToCalendar, {}};
    return {ReadFailure::None, FieldsOf(localTime)};
}

int64_t TicksOf(const FILETIME& time)
{
    return static_cast<int64_t>((uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
}

FILETIME FileTimeOf(int64_t ticks)
{
    const auto bits = static_cast<uint64_t>(ticks);
    return {static_cast<DWORD>(bits & 0xFFFFFFFFu), static_cast<DWORD>(bits >> 32)};
}

// The local clock's reading as 100 ns ticks since 1601, as if the clock showed UTC.
bool ClockTicks(const DateFields& local, int64_t* ticks)
{
    SYSTEMTIME localTime{};
    localTime.wYear = local.year;
    localTime.wMonth = local.month;
    localTime.wDay = local.day;
    localTime.wHour = local.hour;
    localTime.wMinute = local.minute;
    localTime.wSecond = local.second;
    FILETIME clock;
    if (!SystemTimeToFileTime(&localTime, &clock))
        return false;
    *ticks = TicksOf(clock);
    return true;
}

// The offset from UTC in force at a UTC moment, in ticks.
bool OffsetAt(int64_t utc, int64_t* offset)
{
    const FILETIME utcTime = FileTimeOf(utc);
    SYSTEMTIME utcFields, localFields;
    FILETIME localTime;
    if (!FileTimeToSystemTime(&utcTime, &utcFields) ||
        !SystemTimeToTzSpecificLocalTimeEx(LocalZone(), &utcFields, &localFields) ||
        !SystemTimeToFileTime(&localFields, &localTime))
        return false;
    *offset = TicksOf(localTime) - utc;
    return true;
}

bool ShowsFields(int64_t utc, const DateFields& local)
{
    const FileDate shown = ToLocalFields(FileTimeOf(utc));
    const DateFields& f = shown.local;
    return shown.failure == ReadFailure::None && f.year == local.year && f.month == local.month &&
           f.day == local.day && f.hour == local.hour && f.minute == local.minute &&
           f.second == local.second;
}

// Local calendar fields as a UTC file time by the rules in force at that date, the same
// every time. A time the clocks show twice is the occurrence `own` (the file's last-write
// time) lies in when `own` shows these fields, else the first; a time the clocks skip
// counts by the offset before the change, so it reads back as the clock shows it that
// much later (02:30 in the gap as 03:30).
bool ToUtcFileTime(const DateFields& local, const FILETIME& own, FILETIME* utc)
{
    constexpr int64_t kSecond = 10000000, kDay = 86400 * kSecond;
    int64_t clock, before, after;
    // Offsets lie within a day of UTC, so these two are the ones before and after any
    // change of offset that the time falls near.
    if (!ClockTicks(local, &clock) || clock < kDay || !OffsetAt(clock - kDay, &before) ||
        !OffsetAt(clock + kDay, &after))
        return false;
    const int64_t early = clock - before, late = clock - after;
    const int64_t ownSecond = TicksOf(own) - TicksOf(own) % kSecond;
    const bool showsEarly = ShowsFields(early, local), showsLate = ShowsFields(late, local);
    int64_t ticks;
    if (showsEarly && showsLate)
        ticks = ownSecond == early || ownSecond == late ? ownSecond : std::min(early, late);
    else
        ticks = showsLate ? late : early;
    if (ticks < 0)
        return false;
    *utc = FileTimeOf(ticks);
    return true;
}

// The last-write time of the entry a directory search finds, for a file that is locked.
bool SearchedWriteTime(const std::string& name, DWORD* attributes, FILETIME* write)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(Wide(name).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    *attributes = found.dwFileAttributes;
    *write = found.ftLastWriteTime;
    return true;
}

// A link's target as seen through a handle that asks for no access to its content.
bool TargetWriteTime(const std::string& name, DWORD* attributes, FILETIME* write)
{
    const FileHandle target(OpenExisting(name, FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         FILE_FLAG_BACKUP_SEMANTICS));
    BY_HANDLE_FILE_INFORMATION info;
    if (!target.valid() || !GetFileInformationByHandle(target.get(), &info))
        return false;
    *attributes = info.dwFileAttributes;
    *write = info.ftLastWriteTime;
    return true;
}

bool QueryWriteTime(const std::string& name, DWORD* attributes, FILETIME* write)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Wide(name).c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        return (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) &&
               SearchedWriteTime(name, attributes, write);
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        TargetWriteTime(name, attributes, write))
        return true;
    *attributes = data.dwFileAttributes;
    *write = data.ftLastWriteTime;
    return true;
}

bool IsFolder(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A file whose times may be written: no folder, not read-only; its times can be read and
// written through the handle.
HANDLE OpenForTimes(const std::string& name)
{
    const DWORD attributes = GetFileAttributesW(Wide(name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || IsFolder(attributes) ||
        (attributes & FILE_ATTRIBUTE_READONLY))
        return INVALID_HANDLE_VALUE;
    return OpenExisting(name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE);
}

bool OpensForReading(const std::string& name)
{
    const FileHandle file(OpenExisting(name, GENERIC_READ, FILE_SHARE_READ));
    return file.valid() || GetLastError() == ERROR_SHARING_VIOLATION;
}

bool FoundAsFile(const std::string& path)
{
    DWORD attributes;
    FILETIME write;
    return SearchedWriteTime(path, &attributes, &write) && !IsFolder(attributes);
}

std::string FullPath(const std::string& path)
{
    const std::wstring wide = Wide(path);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return path;
    std::vector<wchar_t> buffer(length);
    if (GetFullPathNameW(wide.c_str(), length, buffer.data(), nullptr) == 0)
        return path;
    return Utf8(buffer.data());
}

bool ReadAll(HANDLE file, std::string* content)
{
    char buffer[65536];
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &count, nullptr))
            return false;
        if (count == 0)
            return true;
        content->append(buffer, count);
    }
}

std::string LocaleText(LCTYPE type)
{
    wchar_t buffer[128];
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 128);
    return length > 0 ? Utf8(buffer) : std::string();
}

// Counts how often the letter at pattern[i] repeats from there.
size_t RunLength(const std::string& pattern, size_t i)
{
    size_t end = i;
    while (end < pattern.size() && pattern[end] == pattern[i])
        ++end;
    return end - i;
}

std::string StrftimeOfField(char letter, size_t count)
{
    switch (letter) {
    case 'd':
        return count == 1 ? "%-d" : count == 2 ? "%d" : count == 3 ? "%a" : "%A";
    case 'M':
        return count == 1 ? "%-m" : count == 2 ? "%m" : count == 3 ? "%b" : "%B";
    case 'y':
        return count <= 2 ? "%y" : "%Y";
    default:
        return {}; // eras and other fields that a date text does not carry
    }
}

// The region's short date pattern ("dd.MM.yyyy", 'quoted' text) in strftime form.
std::string StrftimeOfDatePattern(const std::string& pattern)
{
    std::string result;
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') {
            const size_t close = pattern.find('\'', i + 1);
            const size_t end = close == std::string::npos ? pattern.size() : close;
            result += end == i + 1 ? "'" : pattern.substr(i + 1, end - i - 1);
            i = end + 1;
        } else if (c == 'd' || c == 'M' || c == 'y' || c == 'g') {
            const size_t count = RunLength(pattern, i);
            result += StrftimeOfField(c, count);
            i += count;
        } else {
            result += c == '%' ? "%%" : std::string(1, c);
            ++i;
        }
    }
    return result;
}

// The character after the hour in the region's time pattern; ":" when there is none.
std::string TimeSeparatorOf(const std::string& pattern)
{
    const size_t hour = pattern.find_first_of("Hh");
    if (hour == std::string::npos)
        return ":";
    const size_t after = hour + RunLength(pattern, hour);
    if (after >= pattern.size() ||
        std::string_view("Hhmst'").find(pattern[after]) != std::string_view::npos)
        return ":";
    size_t length = 1;
    while (after + length < pattern.size() &&
           (static_cast<unsigned char>(pattern[after + length]) & 0xC0) == 0x80)
        ++length;
    return pattern.substr(after, length);
}

std::string TextOr(const std::string& text, const char* fallback)
{
    return text.empty() ? fallback : text;
}

} // namespace

const PathStyle kPathStyle = PathStyle::Windows;

FileDate ReadFileDate(const std::string& name, OpenFor openFor)
{
    // The refresh after Start asks for write access with no sharing at all.
    const bool forWrite = openFor == OpenFor::Write;
    const FileHandle file(OpenExisting(name, forWrite ? GENERIC_WRITE : GENERIC_READ,
                                       forWrite ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE));
    if (!file.valid())
        return {ReadFailure::Open, {}};
    FILETIME write;
    if (!GetFileTime(file.get(), nullptr, nullptr, &write))
        return {ReadFailure::GetTime, {}};
    return ToLocalFields(write);
}

std::optional<DateFields> ReadBaseDate(const std::string& name)
{
    DWORD attributes = 0;
    FILETIME write;
    if (!QueryWriteTime(name, &attributes, &write) || IsFolder(attributes))
        return std::nullopt;
    const FileDate date = ToLocalFields(write);
    if (date.failure != ReadFailure::None)
        return std::nullopt;
    DateFields fields = date.local;
    fields.millisecond = 0;
    return fields;
}

WriteFailure WriteFileTimes(const std::string& name, const DateFields& local, TimeKinds kinds)
{
    const FileHandle file(OpenForTimes(name));
    if (!file.valid())
        return WriteFailure::Open;
    FILETIME own{}, utc;
    GetFileTime(file.get(), nullptr, nullptr, &own); // none: the first of a repeated hour
    if (!ToUtcFileTime(local, own, &utc))
        return WriteFailure::SetTime;
    const bool written =
        SetFileTime(file.get(), kinds.creation ? &utc : nullptr, kinds.lastAccess ? &utc : nullptr,
                    kinds.lastWrite ? &utc : nullptr);
    return written ? WriteFailure::None : WriteFailure::SetTime;
}

bool CreationTimeLimited()
{
    return false;
}

bool FileExists(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (IsFolder(attributes))
            return false;
        return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || OpensForReading(path);
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_INVALID_NAME)
        return false;
    return FoundAsFile(path);
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error)
{
    const FileHandle file(OpenExisting(path, GENERIC_READ, FILE_SHARE_READ));
    std::string content;
    if (!file.valid() || !ReadAll(file.get(), &content)) {
        const DWORD failure = GetLastError();
        *error = "Cannot open file \"" + FullPath(path) + "\". " + WindowsErrorText(failure);
        return std::nullopt;
    }
    return content;
}

std::string CurrentDirectory()
{
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    std::vector<wchar_t> buffer(length + 1);
    if (length == 0 || GetCurrentDirectoryW(length + 1, buffer.data()) == 0)
        return {};
    return Utf8(buffer.data());
}

std::string ProgramPath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return Utf8(buffer.data(), static_cast<int>(length));
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<std::string> ProgramArguments(int, char*[])
{
    // The C run-time's own splitting differs from the platform's rule: split again.
    return SplitCommandLine(Utf8(GetCommandLineW()));
}

FormatSettings RegionalFormatSettings()
{
    FormatSettings settings;
    const std::string datePattern = LocaleText(LOCALE_SSHORTDATE);
    if (!datePattern.empty())
        ApplyStrftimeDateFormat(StrftimeOfDatePattern(datePattern), settings);
    settings.timeSeparator = TimeSeparatorOf(LocaleText(LOCALE_STIMEFORMAT));
    settings.timeAMString = TextOr(LocaleText(LOCALE_S1159), "AM");
    settings.timePMString = TextOr(LocaleText(LOCALE_S2359), "PM");
    settings.decimalSeparator = TextOr(LocaleText(LOCALE_SDECIMAL), ".");
    for (LCTYPE month = 0; month < 12; ++month) {
        settings.longMonthNames[month] =
            TextOr(LocaleText(LOCALE_SMONTHNAME1 + month), settings.longMonthNames[month].c_str());
        settings.shortMonthNames[month] = TextOr(LocaleText(LOCALE_SABBREVMONTHNAME1 + month),
                                                 settings.shortMonthNames[month].c_str());
    }
    settings.longTimeFormat = "hh:mm:ss";
    settings.twoDigitYearCenturyWindow = 50;
    return settings;
}

int CurrentYear()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now.wYear;
}

uint32_t ClockSeed()
{
    LARGE_INTEGER counter;
    if (QueryPerformanceCounter(&counter))
        return static_cast<uint32_t>(counter.QuadPart);
    return static_cast<uint32_t>(GetTickCount());
}

} // namespace kairon::filetimes
