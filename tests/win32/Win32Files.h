/*
 * Gives the Windows tests UTF-8 and UTF-16 conversion, file times as plain 64-bit numbers, and a
 * fixture with a folder of its own. Times go from Utc through MakeFile onto a file and come back
 * through TimesOf, so a test can compare them exactly. Win32FolderTest changes the current
 * directory of the whole process, so its tests cannot share a process at the same time.
 */
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Real files for the Windows tests of the file layer: a fresh folder per test (also the
// current directory), and file times set and read through the system's own calls.
namespace kairon::win32test {

// The first call only measures, the second fills: the two bytes of é become one unit. Lengths are
// passed explicitly, so no terminating null is counted, and empty text gives length 0 and an empty
// result.
inline std::wstring Wide(const std::string& utf8)
{
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

inline std::string Utf8(const std::wstring& wide)
{
    const int size = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

// A UTC calendar time as a file time (100 ns units since 1601).
inline uint64_t Utc(int year, int month, int day, int hour, int minute, int second,
                    int millisecond = 0)
{
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = static_cast<WORD>(second);
    time.wMilliseconds = static_cast<WORD>(millisecond);
    FILETIME file{};
    EXPECT_TRUE(SystemTimeToFileTime(&time, &file));
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    return (uint64_t{file.dwHighDateTime} << 32) | file.dwLowDateTime;
}

inline FILETIME FileTime(uint64_t ticks)
{
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

inline uint64_t Ticks(const FILETIME& time)
{
    return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// A file's three times, comparable to the 100 ns.
struct Times {
    uint64_t creation = 0, access = 0, write = 0;
    bool operator==(const Times&) const = default;
};

// GoogleTest finds this by its name and prints readable ticks when a comparison fails.
inline void PrintTo(const Times& t, std::ostream* out)
{
    *out << "{creation " << t.creation << ", access " << t.access << ", write " << t.write << "}";
}

// Asking for attributes alone leaves the access time untouched, and FILE_FLAG_BACKUP_SEMANTICS
// lets the path be a folder too. A path that cannot be opened fails the test without stopping it.
inline Times TimesOf(const std::wstring& path)
{
    const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << Utf8(path);
    FILETIME creation{}, access{}, write{};
    EXPECT_TRUE(GetFileTime(file, &creation, &access, &write));
    CloseHandle(file);
    return {Ticks(creation), Ticks(access), Ticks(write)};
}

// Makes a file with content and sets its three times.
inline void MakeFile(const std::wstring& path, Times times, const std::string& content = "content")
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << Utf8(path);
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    // The times are set after the content, because writing would move the write time again.
    const FILETIME creation = FileTime(times.creation), access = FileTime(times.access),
                   write = FileTime(times.write);
    EXPECT_TRUE(SetFileTime(file, &creation, &access, &write));
    CloseHandle(file);
}

// Whether the file system under path keeps a creation time of its own (wine on a Linux
// file system reports another time instead).
inline bool KeepsCreationTime(const std::wstring& folder)
{
    const std::wstring probe = folder + L"\\creation-probe";
    // Three different times, so a file system that reports the write or access time as the
    // creation time cannot match by chance.
    const Times set{Utc(2001, 2, 3, 4, 5, 6), Utc(2002, 3, 4, 5, 6, 7), Utc(2003, 4, 5, 6, 7, 8)};
    MakeFile(probe, set);
    const bool kept = TimesOf(probe).creation == set.creation;
    DeleteFileW(probe.c_str());
    return kept;
}

// A fresh folder per test, the current directory while it runs, removed afterwards.
class Win32FolderTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH + 1];
        ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
        GetCurrentDirectoryW(MAX_PATH + 1, m_previous);
        // Counts up from the tick count until a name is free: if kairon-5000 exists, kairon-5001
        // is tried. Any other error ends the setup instead of looping for ever.
        for (unsigned attempt = GetTickCount();; ++attempt) {
            m_folder = std::wstring(temp) + L"kairon-" + std::to_wstring(attempt);
            if (CreateDirectoryW(m_folder.c_str(), nullptr))
                break;
            ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        }
        ASSERT_TRUE(SetCurrentDirectoryW(m_folder.c_str()));
    }
    void TearDown() override
    {
        // Windows will not remove a folder that is the current directory, so the process leaves it
        // first.
        SetCurrentDirectoryW(m_previous);
        RemoveTree(L"\\\\?\\" + m_folder);
    }

    // The full path of a name in the test's folder.
    std::wstring Path(const std::wstring& name) const { return m_folder + L"\\" + name; }
    const std::wstring& folder() const { return m_folder; }

    // The function holds a pointer to this fixture, so it must not outlive the test.
    std::function<void(const std::string&)> Reporter()
    {
        return [this](const std::string& text) { reports.push_back(text); };
    }

    std::vector<std::string> reports;

  private:
    static void RemoveTree(const std::wstring& folder)
    {
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                const std::wstring path = folder + L"\\" + name;
                // DeleteFileW refuses read-only files, so the attributes are reset first; the
                // folder check below uses those the search returned.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(path);
                else
                    DeleteFileW(path.c_str());
            } while (FindNextFileW(search, &found));
            // An open search keeps the folder in use, so it is closed before RemoveDirectoryW,
            // which also needs the folder empty.
            FindClose(search);
        }
        RemoveDirectoryW(folder.c_str());
    }

    wchar_t m_previous[MAX_PATH + 1] = {};
    std::wstring m_folder;
};

} // namespace kairon::win32test
