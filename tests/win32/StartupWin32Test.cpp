/*
 * Checks how the program reads its command line and what is built into kairon.exe. For the first,
 * RunSelf starts this test binary again with a raw command line tail; main recognises
 * kPrintArguments, prints what ProgramArguments returns and leaves before any test runs, and the
 * parent compares the text from the pipe. For the second, the version data and the manifest are
 * read from the exe as a file, without starting it.
 */
#include "filetimes/FileTimes.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win32/Win32Files.h"

// The program's start on Windows: the command line split by the platform's rule, read from
// the process's own command line, and the version resource and manifest of the program
// (kairon.exe, built beside the tests).
namespace kairon::filetimes {
namespace {

using namespace win32test;

constexpr const char* kPrintArguments = "--print-arguments";

// Starts this program again with the given command line tail and returns what it printed.
std::string RunSelf(const std::wstring& tail)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    // CreatePipe made both ends inheritable, but the child needs only the write end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets a modifiable string. The path is
    // quoted in case it holds blanks, and tail brings its own leading blank.
    std::wstring line = L"\"" + Wide(ProgramPath()) + L"\" " + Wide(kPrintArguments) + tail;
    const bool started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    // While the parent keeps its copy open the pipe still has a writer, and the loop below would
    // never see the end.
    CloseHandle(writeEnd);
    EXPECT_TRUE(started);
    std::string output;
    char buffer[4096];
    DWORD count = 0;
    // Reading comes before waiting: a child that fills the pipe would block while the parent waits
    // for it to exit.
    while (ReadFile(readEnd, buffer, sizeof buffer, &count, nullptr) && count > 0)
        output.append(buffer, count);
    CloseHandle(readEnd);
    if (started) {
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    return output;
}

TEST(StartupWin32Test, ProgramArgumentsSplitTheCommandLineByTheWindowsRule)
{
    // In the backslash case the command line holds "C:\Dir\" b. The C runtime's rule would take \"
    // as a literal quote and give the one argument C:\Dir" b; here two are expected.
    const struct {
        const char* name;
        std::wstring tail;
        std::string printed; // each argument after the marker, in brackets
    } kCases[] = {
        {"list file with blanks in quotes", L" \"C:\\My Lists\\l.tmp\" b",
         "[C:\\My Lists\\l.tmp][b]"},
        {"quotes mid-word join", L" a\"b c\"d", "[ab cd]"},
        {"empty quoted argument is none", L" \"\" x", "[x]"},
        {"backslash before a quote is no escape", L" \"C:\\Dir\\\" b", "[C:\\Dir\\][b]"},
        {"names outside ASCII", L" caf\u00E9.txt \u0416", "[caf\xC3\xA9.txt][\xD0\x96]"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunSelf(c.tail), c.printed);
    }
}

std::wstring VersionString(const std::vector<char>& info, const wchar_t* name)
{
    wchar_t* value = nullptr;
    UINT length = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length))
        return L"(none)";
    // The length counts the terminating null, so 1.1.2 is reported as 6 and cut to 5.
    return std::wstring(value, length > 0 ? length - 1 : 0);
}

// kairon.exe, found from this test program's folder.
std::wstring KaironExe()
{
    const std::string self = ProgramPath();
    return Wide(self.substr(0, self.find_last_of('\\') + 1) + KAIRON_EXE_FROM_TESTS);
}

TEST(StartupWin32Test, TheProgramCarriesItsVersionAndManifest)
{
    const std::wstring self = KaironExe();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(self.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(self.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // Each half packs two 16-bit numbers, high word first: 1.1 here and 2.0 below, together
    // 1.1.2.0.
    EXPECT_EQ(fixed->dwFileVersionMS, (1u << 16) | 1u);
    EXPECT_EQ(fixed->dwFileVersionLS, 2u << 16);
    EXPECT_EQ(VersionString(info, L"FileVersion"), L"1.1.2");
    EXPECT_EQ(VersionString(info, L"ProductName"), L"Kairon");

    const HMODULE program = LoadLibraryExW(
        self.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr);
    const HRSRC manifest = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(manifest, nullptr);
    const char* text = static_cast<const char*>(LockResource(LoadResource(program, manifest)));
    // text points into the mapped exe, so it is copied before FreeLibrary; the size is passed
    // because resource data need not end in a null.
    const std::string xml(text, SizeofResource(program, manifest));
    FreeLibrary(program);
    EXPECT_NE(xml.find("Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos);
    EXPECT_NE(xml.find(">PerMonitorV2<"), std::string::npos);
}

} // namespace
} // namespace kairon::filetimes

int main(int argc, char* argv[])
{
    // Started again by the test above: print the arguments as the program splits them.
    if (argc > 1 && std::strcmp(argv[1], kairon::filetimes::kPrintArguments) == 0) {
        const auto arguments = kairon::filetimes::ProgramArguments(argc, argv);
        // The program's path is not in the list, so element 0 is the marker and printing starts at
        // 1.
        for (size_t i = 1; i < arguments.size(); ++i)
            std::printf("[%s]", arguments[i].c_str());
        return 0;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
