#pragma once

#include <string>
#include <string_view>
#include <vector>

// kairon.exe --files FILE...: the files named as arguments (by Send To, or on a command line)
// rather than in a list file, the Windows twin of kairon-files.
namespace kairon::win32 {

// The switch before the names.
inline constexpr std::string_view kFilesSwitch = "--files";

// Whether a name can name a file on Windows: not empty, no control character, none of
// < > " | ? *, and a colon only after a drive letter (a \\?\ or \\.\ prefix aside).
bool CanBeFileName(std::wstring_view name);

// What the box says when names are handed over that cannot all be files; empty when they
// can. Names are handed over by the user or by Explorer, never in a list file.
std::string RefusalOf(const std::vector<std::wstring>& names);

// The list file's line for a handed-over name: its full path with long folder and file
// names, a backslash after a folder (so that the list file's rule skips it).
std::wstring ListLineFor(const std::wstring& name);

// The folder that holds every one of the list file's lines (each a full path, a folder's
// with its backslash), with its closing backslash; empty when they share none (two drives).
// Letter case does not count, as in Windows' names.
std::wstring CommonFolder(const std::vector<std::wstring>& lines);

} // namespace kairon::win32
