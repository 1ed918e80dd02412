// The floor of Kairon's work on Windows, run under wine beside the real kairon.exe (which
// bench/wine-window.py drives with real keys): the plain system calls of a Start, file after
// file, with nothing of Kairon around them. Per file: CreateFileW for its attributes,
// GetFileTime, SetFileTime, CloseHandle. A take-back makes the same calls.
// Usage: kairon_wine_bench.exe LISTFILE   (UTF-8, one full path a line)
// Prints "floor <files> files <ms> ms"; each file's last-write time moves on by a day.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Timing.h"
#include "win32/WideText.h"
#include "win32/Windows.h"

using kairon::bench::Seconds;

namespace {

std::vector<std::wstring> ListedFiles(const char* listFile)
{
    std::ifstream list(listFile, std::ios::binary);
    std::vector<std::wstring> files;
    for (std::string line; std::getline(list, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        if (!line.empty())
            files.push_back(kairon::win32::Wide(line));
    }
    return files;
}

// The calls of one file; false when one failed.
bool MoveOnADay(const std::wstring& file)
{
    const HANDLE handle = CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    FILETIME creation, access, write;
    bool done = GetFileTime(handle, &creation, &access, &write) != 0;
    ULARGE_INTEGER ticks{{write.dwLowDateTime, write.dwHighDateTime}};
    ticks.QuadPart += 864000000000ULL;
    write = {ticks.LowPart, ticks.HighPart};
    done = done && SetFileTime(handle, nullptr, nullptr, &write) != 0;
    CloseHandle(handle);
    return done;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kairon_wine_bench LISTFILE\n");
        return 2;
    }
    const std::vector<std::wstring> files = ListedFiles(argv[1]);
    size_t failed = 0;
    const double seconds = Seconds([&] {
        for (const std::wstring& file : files)
            failed += !MoveOnADay(file);
    });
    std::printf("floor %zu files %.0f ms\n", files.size(), seconds * 1e3);
    if (failed != 0 || files.empty()) {
        std::printf("floor failed on %zu files\n", failed);
        return 1;
    }
    return 0;
}
