#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kairon {

// How the platform writes and compares paths.
enum class PathStyle {
    Posix,   // "/" separators, names compared exactly
    Windows  // "\" separators, drives and shares, names compared without regard to case
};

// The entries of the list file after the start-up drops, with the preselected position.
struct FileListBuild {
    std::vector<std::string> entries;
    int32_t preselectIndex = 0;
};

// Drops folder entries (trailing separator) and the program's own file, finds the
// entry equal to the name to preselect (the last match wins, hasPreselect false: none),
// and makes every entry relative to the directory currentDirectory() returns at that moment;
// while it returns an empty text (the folder cannot be read) entries stay as they are.
template <class CurrentDirectory>
FileListBuild BuildFileList(std::vector<std::string> entries, const std::string& programPath,
                            bool hasPreselect, const std::string& preselectName,
                            CurrentDirectory currentDirectory, PathStyle style);

// The relative form of name against base, which ends with a separator; names on another
// drive or share, and names without one (Windows) or not absolute (POSIX), stay as they are,
// and so does a name whose relative form would be longer than the system opens.
std::string RelativeName(const std::string& name, const std::string& base, PathStyle style);

// True when the entry names a folder: its last character is the separator.
bool IsFolderEntry(const std::string& entry, PathStyle style);

// True when the entry names the program's own file.
bool IsProgramEntry(const std::string& entry, const std::string& programPath, PathStyle style);

template <class CurrentDirectory>
FileListBuild BuildFileList(std::vector<std::string> entries, const std::string& programPath,
                            bool hasPreselect, const std::string& preselectName,
                            CurrentDirectory currentDirectory, PathStyle style)
{
    FileListBuild result;
    const char separator = style == PathStyle::Windows ? '\\' : '/';
    for (auto& entry : entries) {
        if (IsFolderEntry(entry, style) || IsProgramEntry(entry, programPath, style))
            continue;
        if (hasPreselect && entry == preselectName)
            result.preselectIndex = static_cast<int32_t>(result.entries.size());
        std::string base = currentDirectory();
        if (base.empty()) { // the current folder cannot be read (removed): keep the name
            result.entries.push_back(std::move(entry));
            continue;
        }
        if (base.back() != separator)
            base += separator;
        result.entries.push_back(RelativeName(entry, base, style));
    }
    return result;
}

} // namespace kairon
