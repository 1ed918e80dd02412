#include "support/SystemFiles.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

namespace kairon::support {
namespace {

constexpr int64_t kEpochOffset = 11644473600; // seconds from 1601 to 1970

std::wstring Wide(const std::string& utf8)
{
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

FILETIME FileTimeOf(ExactTime time)
{
    const uint64_t ticks =
        static_cast<uint64_t>(time.seconds + kEpochOffset) * 10000000u + time.nanoseconds / 100;
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

ExactTime ExactOf(const FILETIME& time)
{
    const uint64_t ticks = (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    return {static_cast<int64_t>(ticks / 10000000u) - kEpochOffset,
            static_cast<uint32_t>(ticks % 10000000u) * 100};
}

HANDLE OpenForAttributes(const std::string& path, DWORD access)
{
    return CreateFileW(Wide(path).c_str(), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

} // namespace

Held HeldBy(const std::string& path)
{
    const HANDLE file = OpenForAttributes(path, FILE_READ_ATTRIBUTES);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    FILETIME access{}, write{};
    EXPECT_TRUE(GetFileTime(file, nullptr, &access, &write)) << path;
    CloseHandle(file);
    return {ExactOf(access), ExactOf(write)};
}

void SetHeld(const std::string& path, ExactTime access, ExactTime write)
{
    const HANDLE file = OpenForAttributes(path, FILE_WRITE_ATTRIBUTES);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    const FILETIME accessTime = FileTimeOf(access), writeTime = FileTimeOf(write);
    const bool set = SetFileTime(file, nullptr, &accessTime, &writeTime) != 0;
    CloseHandle(file);
    ASSERT_TRUE(set) << path;
}

void MakeFile(const std::string& path, const std::string& content)
{
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    const bool wrote =
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_TRUE(wrote && written == content.size()) << path;
}

void MakeReadOnly(const std::string& path)
{
    ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY)) << path;
}

void RemoveFile(const std::string& path)
{
    ASSERT_TRUE(DeleteFileW(Wide(path).c_str())) << path;
}

int64_t LocalSecondOf(int year, int month, int day, int hour, int minute, int second)
{
    SYSTEMTIME local{};
    local.wYear = static_cast<WORD>(year);
    local.wMonth = static_cast<WORD>(month);
    local.wDay = static_cast<WORD>(day);
    local.wHour = static_cast<WORD>(hour);
    local.wMinute = static_cast<WORD>(minute);
    local.wSecond = static_cast<WORD>(second);
    TIME_ZONE_INFORMATION zone;
    SYSTEMTIME utc;
    FILETIME file;
    EXPECT_TRUE(GetTimeZoneInformationForYear(local.wYear, nullptr, &zone) &&
                TzSpecificLocalTimeToSystemTime(&zone, &local, &utc) &&
                SystemTimeToFileTime(&utc, &file));
    return ExactOf(file).seconds;
}

DateFields LocalFieldsOf(int64_t utcSecond)
{
    const FILETIME file = FileTimeOf({utcSecond, 0});
    SYSTEMTIME utc{}, local{};
    TIME_ZONE_INFORMATION zone;
    EXPECT_TRUE(FileTimeToSystemTime(&file, &utc) &&
                GetTimeZoneInformationForYear(utc.wYear, nullptr, &zone) &&
                SystemTimeToTzSpecificLocalTime(&zone, &utc, &local));
    return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond, 0};
}

ExactTime Kept(ExactTime time)
{
    return {time.seconds, time.nanoseconds - time.nanoseconds % 100};
}

bool CreationTimeWritable(const std::string& path, bool withLastWrite)
{
    // Windows keeps it on its volumes; wine on a Linux folder does not: a day earlier is
    // written and read back, then the times it held are put back.
    const HANDLE file =
        CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FILETIME before, lastWrite, after;
    bool kept = false;
    if (GetFileTime(file, &before, nullptr, &lastWrite)) {
        ExactTime probe = ExactOf(before);
        probe.seconds -= 86400;
        const FILETIME written = FileTimeOf(probe);
        kept = SetFileTime(file, &written, nullptr, withLastWrite ? &written : nullptr) &&
               GetFileTime(file, &after, nullptr, nullptr) && ExactOf(after) == probe;
        SetFileTime(file, &before, nullptr, &lastWrite);
    }
    CloseHandle(file);
    return kept;
}

char PathSeparator()
{
    return '\\';
}

} // namespace kairon::support
