#include "core/FileList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kairon {
namespace {

using Entries = std::vector<std::string>;

struct RelativeCase {
    const char* name;
    const char* base;
    const char* entry;
    const char* relative;
};

void CheckRelative(const RelativeCase* begin, const RelativeCase* end, PathStyle style)
{
    for (const RelativeCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        EXPECT_EQ(RelativeName(c->entry, c->base, style), c->relative);
    }
}

TEST(RelativeNameTest, Windows)
{
    const RelativeCase kCases[] = {
        {"same folder", "C:\\Work\\", "C:\\Work\\a.txt", "a.txt"},
        {"other case of drive and folder", "C:\\Work\\", "c:\\WORK\\a.txt", "a.txt"},
        {"below", "C:\\Work\\", "C:\\Work\\Sub\\Deep\\a.txt", "Sub\\Deep\\a.txt"},
        {"root", "C:\\Work\\", "C:\\a.txt", "..\\a.txt"},
        {"sibling", "C:\\Work\\", "C:\\Other\\a.txt", "..\\Other\\a.txt"},
        {"other drive", "C:\\Work\\", "D:\\Work\\a.txt", "D:\\Work\\a.txt"},
        {"segment that only starts alike", "C:\\Work\\", "C:\\Workshop\\a.txt",
         "..\\Workshop\\a.txt"},
        {"two levels up", "C:\\Work\\Sub\\", "C:\\Other\\x\\a.txt", "..\\..\\Other\\x\\a.txt"},
        {"base at the root", "C:\\", "C:\\Work\\a.txt", "Work\\a.txt"},
        {"Latin-1 letters fold", "C:\\\xC3\x84rger\\", "C:\\\xC3\xA4RGER\\a.txt", "a.txt"},
        {"Latin Extended-A letters fold",
         "C:\\\xC5\x81\xC3\xB3"
         "d\xC5\xBA\\\xC4\x8C\\",
         "C:\\\xC5\x82\xC3\x93"
         "D\xC5\xB9\\\xC4\x8D\\a",
         "a"},
        {"Greek letters fold", "C:\\\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1\\",
         "C:\\\xCE\xB1\xCE\x98\xCE\x89\xCE\x9D\xCE\x91\\a", "a"},
        {"Cyrillic letters fold", "C:\\\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0\\",
         "C:\\\xD0\xBF\xD0\x90\xD0\x9F\xD0\x9A\xD0\x90\\a", "a"},
        {"Cyrillic Io folds", "C:\\\xD0\x81\\", "C:\\\xD1\x91\\a", "a"},
        {"names that are not UTF-8 compare as bytes", "C:\\\xE9\\", "C:\\\xE9\\a", "a"},
        {"other bytes differ", "C:\\\xE9\\", "C:\\\xC9\\a", "..\\\xC9\\a"},
        {"letters after a stray byte fold", "C:\\\xE9WORK\\", "C:\\\xE9work\\a", "a"},
        {"no drive", "C:\\Work\\", "\\Work\\a.txt", "\\Work\\a.txt"},
        {"bare name", "C:\\Work\\", "a.txt", "a.txt"},
        {"empty entry", "C:\\Work\\", "", ""},
        {"drive without a backslash", "C:\\Work\\", "C:a.txt", "C:a.txt"},
        {"same share", "\\\\Server\\Share\\Work\\", "\\\\server\\SHARE\\Work\\Sub\\a.txt",
         "Sub\\a.txt"},
        {"share root", "\\\\Server\\Share\\Work\\", "\\\\Server\\Share\\a.txt", "..\\a.txt"},
        {"other share", "\\\\Server\\Share\\Work\\", "\\\\Server\\Other\\Work\\a.txt",
         "\\\\Server\\Other\\Work\\a.txt"},
        {"drive against a share", "\\\\Server\\Share\\Work\\", "C:\\Work\\a.txt",
         "C:\\Work\\a.txt"},
        {"share against a drive", "C:\\Work\\", "\\\\Server\\Share\\a.txt",
         "\\\\Server\\Share\\a.txt"},
    };
    CheckRelative(std::begin(kCases), std::end(kCases), PathStyle::Windows);
}

TEST(RelativeNameTest, Posix)
{
    const RelativeCase kCases[] = {
        {"same folder", "/work/", "/work/a.txt", "a.txt"},
        {"below", "/work/", "/work/Sub/Deep/a.txt", "Sub/Deep/a.txt"},
        {"root", "/work/", "/a.txt", "../a.txt"},
        {"sibling", "/work/", "/other/a.txt", "../other/a.txt"},
        {"case counts", "/work/", "/WORK/a.txt", "../WORK/a.txt"},
        {"non-ASCII case counts", "/\xC3\xA4/", "/\xC3\x84/a", "../\xC3\x84/a"},
        {"segment that only starts alike", "/work/", "/workshop/a.txt", "../workshop/a.txt"},
        {"two levels up", "/work/sub/", "/other/x/a.txt", "../../other/x/a.txt"},
        {"base at the root", "/", "/work/a.txt", "work/a.txt"},
        {"backslash is part of a name", "/work/", "/work\\a.txt", "../work\\a.txt"},
        {"relative name stays", "/work/", "sub/a.txt", "sub/a.txt"},
        {"empty entry", "/work/", "", ""},
    };
    CheckRelative(std::begin(kCases), std::end(kCases), PathStyle::Posix);
}

// A base `levels` folders of one letter deep: the relative form of a name at the root
// takes one "../" (or "..\\") per level.
std::string DeepBase(size_t levels, PathStyle style)
{
    const std::string level = style == PathStyle::Windows ? "d\\" : "d/";
    std::string base = style == PathStyle::Windows ? "C:\\" : "/";
    for (size_t i = 0; i < levels; ++i)
        base += level;
    return base;
}

TEST(RelativeNameTest, RelativeFormOnlyWithinThePathLimit)
{
    // A name at the root: its relative form is 3 * levels + the file name's length. POSIX
    // opens 4095 bytes, Windows 32766 UTF-16 units.
    const struct {
        const char* name;
        PathStyle style;
        size_t levels;
        const char* fileName;
        bool relative;
    } kCases[] = {
        {"POSIX, 4094 bytes", PathStyle::Posix, 1363, "x.txt", true},
        {"POSIX, 4095 bytes: the limit", PathStyle::Posix, 1363, "xx.txt", true},
        {"POSIX, 4096 bytes", PathStyle::Posix, 1363, "xxx.txt", false},
        {"POSIX, 1400 levels", PathStyle::Posix, 1400, "x.txt", false},
        {"Windows, 32766 units: the limit", PathStyle::Windows, 10920, "xx.txt", true},
        {"Windows, 32767 units", PathStyle::Windows, 10920, "xxx.txt", false},
        {"Windows, 32766 units of 32768 bytes", PathStyle::Windows, 10920, "\xF0\x9D\x84\x9E.txt",
         true},
        {"Windows, 32767 units of 32765 characters", PathStyle::Windows, 10920,
         "\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E.tx", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const bool windows = c.style == PathStyle::Windows;
        const std::string entry = (windows ? "C:\\" : "/") + std::string(c.fileName);
        std::string expected;
        for (size_t i = 0; i < c.levels; ++i)
            expected += windows ? "..\\" : "../";
        expected += c.fileName;
        EXPECT_EQ(RelativeName(entry, DeepBase(c.levels, c.style), c.style),
                  c.relative ? expected : entry);
    }
}

TEST(FileListEntryTest, FolderAndProgramEntries)
{
    const struct {
        const char* name;
        PathStyle style;
        const char* entry;
        const char* program;
        bool folder;
        bool isProgram;
    } kCases[] = {
        {"Windows folder", PathStyle::Windows, "C:\\Work\\", "C:\\k.exe", true, false},
        {"Windows slash ends no folder", PathStyle::Windows, "C:\\Work/", "C:\\k.exe", false,
         false},
        {"Windows empty entry", PathStyle::Windows, "", "C:\\k.exe", false, false},
        {"Windows program, same case", PathStyle::Windows, "C:\\Tools\\Kairon.exe",
         "C:\\Tools\\Kairon.exe", false, true},
        {"Windows program, other ASCII case", PathStyle::Windows, "c:\\tools\\KAIRON.exe",
         "C:\\Tools\\Kairon.exe", false, true},
        {"Windows program, other non-ASCII case", PathStyle::Windows, "C:\\\xC3\xA4\\k.exe",
         "C:\\\xC3\x84\\k.exe", false, false},
        {"Windows program with a longer name", PathStyle::Windows, "C:\\Tools\\Kairon.exe2",
         "C:\\Tools\\Kairon.exe", false, false},
        {"POSIX folder", PathStyle::Posix, "/work/", "/opt/Kairon", true, false},
        {"POSIX backslash ends no folder", PathStyle::Posix, "/work\\", "/opt/Kairon", false,
         false},
        {"POSIX program", PathStyle::Posix, "/opt/Kairon", "/opt/Kairon", false, true},
        {"POSIX program, other case", PathStyle::Posix, "/opt/kairon", "/opt/Kairon", false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsFolderEntry(c.entry, c.style), c.folder);
        EXPECT_EQ(IsProgramEntry(c.entry, c.program, c.style), c.isProgram);
    }
}

TEST(BuildFileListTest, DropsAndPreselect)
{
    const Entries kEntries = {"C:\\Work\\Sub\\", "C:\\Work\\a.txt", "C:\\TOOLS\\kairon.EXE",
                              "C:\\Work\\b.txt", "C:\\Work\\a.txt", "",
                              "C:\\Work\\B.txt"};
    const Entries kKept = {"a.txt", "b.txt", "a.txt", "", "B.txt"};
    const struct {
        const char* name;
        bool hasPreselect;
        const char* preselect;
        int32_t index;
    } kCases[] = {
        {"none", false, "", 0},
        {"position counted after the drops", true, "C:\\Work\\b.txt", 1},
        {"last match wins", true, "C:\\Work\\a.txt", 2},
        {"case counts", true, "C:\\Work\\A.TXT", 0},
        {"the relative form matches nothing", true, "a.txt", 0},
        {"a dropped entry matches nothing", true, "C:\\Work\\Sub\\", 0},
        {"empty name matches an empty entry", true, "", 3},
        {"other letter case of a later entry", true, "C:\\Work\\B.txt", 4},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const FileListBuild built = BuildFileList(
            kEntries, "C:\\Tools\\Kairon.exe", c.hasPreselect, c.preselect,
            [] { return std::string("C:\\Work"); }, PathStyle::Windows);
        EXPECT_EQ(built.entries, kKept);
        EXPECT_EQ(built.preselectIndex, c.index);
    }
}

TEST(BuildFileListTest, FolderBeforeThePreselectedEntry)
{
    const FileListBuild built = BuildFileList(
        {"C:\\Work\\Sub\\", "C:\\Work\\b.txt"}, "C:\\Tools\\Kairon.exe", true, "C:\\Work\\b.txt",
        [] { return std::string("C:\\Work"); }, PathStyle::Windows);
    EXPECT_EQ(built.entries, Entries{"b.txt"});
    EXPECT_EQ(built.preselectIndex, 0);
}

TEST(BuildFileListTest, CurrentDirectoryAskedForEachEntry)
{
    const struct {
        const char* name;
        PathStyle style;
        Entries entries;
        Entries directories;
        Entries kept;
    } kCases[] = {
        {"Windows",
         PathStyle::Windows,
         {"C:\\Work\\a.txt", "C:\\Work\\Sub\\", "C:\\Work\\b.txt", "C:\\Work\\c.txt"},
         {"C:\\Work", "C:\\Other\\", "C:\\"},
         {"a.txt", "..\\Work\\b.txt", "Work\\c.txt"}},
        {"POSIX",
         PathStyle::Posix,
         {"/work/a.txt", "/work/sub/", "/work/b.txt", "/opt/Kairon", "/work/c.txt"},
         {"/work", "/other/", "/"},
         {"a.txt", "../work/b.txt", "work/c.txt"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        size_t calls = 0;
        const auto currentDirectory = [&] {
            return c.directories.at(std::min(calls++, c.directories.size() - 1));
        };
        const FileListBuild built =
            BuildFileList(c.entries, "/opt/Kairon", false, "", currentDirectory, c.style);
        EXPECT_EQ(built.entries, c.kept);
        EXPECT_EQ(calls, c.kept.size());
    }
}

} // namespace
} // namespace kairon
