#include "win32/FilesAsArguments.h"

#include <cwctype>

#include "win32/WideText.h"
#include "win32/Windows.h"

namespace kairon::win32 {
namespace {

constexpr std::wstring_view kForbidden = L"<>\"|?*";

bool StartsWith(std::wstring_view text, std::wstring_view start)
{
    return text.substr(0, start.size()) == start;
}

// A path the file calls take at any length: \\?\ before a long absolute one.
std::wstring ForCalls(const std::wstring& full)
{
    if (full.size() < MAX_PATH || StartsWith(full, L"\\\\?\\"))
        return full;
    if (StartsWith(full, L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring FullPath(const std::wstring& name)
{
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(),
                                    nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = GetFullPathNameW(name.c_str(), length, full.data(), nullptr);
    }
    if (length == 0 || length >= full.size())
        return name;
    full.resize(length);
    return full;
}

// The long form of a name that may hold short (8.3) folder or file names; the name itself
// when the file is not there.
std::wstring LongPath(const std::wstring& full)
{
    const std::wstring path = ForCalls(full);
    const DWORD length = GetLongPathNameW(path.c_str(), nullptr, 0);
    if (length == 0)
        return full;
    std::wstring longPath(length, L'\0');
    const DWORD written = GetLongPathNameW(path.c_str(), longPath.data(), length);
    if (written == 0 || written >= length)
        return full;
    longPath.resize(written);
    // Back to the form without the prefix when the prefix was only added here.
    if (path != full) {
        if (StartsWith(longPath, L"\\\\?\\UNC\\"))
            return L"\\\\" + longPath.substr(8);
        if (StartsWith(longPath, L"\\\\?\\"))
            return longPath.substr(4);
    }
    return longPath;
}

// The folder a line's file or folder is in, with its closing backslash.
std::wstring FolderOf(std::wstring path)
{
    if (path.size() > 1 && path.back() == L'\\')
        path.pop_back();
    const size_t cut = path.find_last_of(L'\\');
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

bool IsInFolder(const std::wstring& folder, const std::wstring& common)
{
    return folder.size() >= common.size() &&
           CompareStringOrdinal(folder.c_str(), static_cast<int>(common.size()), common.c_str(),
                                static_cast<int>(common.size()), TRUE) == CSTR_EQUAL;
}

} // namespace

bool CanBeFileName(std::wstring_view name)
{
    size_t start = 0;
    if (StartsWith(name, L"\\\\?\\") || StartsWith(name, L"\\\\.\\"))
        start = 4;
    if (name.size() <= start)
        return false;
    for (size_t i = start; i < name.size(); ++i) {
        const wchar_t c = name[i];
        if (c < 32 || kForbidden.find(c) != std::wstring_view::npos)
            return false;
        if (c == L':' && !(i == start + 1 && std::iswalpha(name[start])))
            return false;
    }
    return true;
}

std::string RefusalOf(const std::vector<std::wstring>& names)
{
    if (names.empty())
        return "No file given. Select the files whose dates you want to set and start Kairon on "
               "them.";
    for (const std::wstring& name : names)
        if (!CanBeFileName(name))
            return "This cannot be the name of a file: " + Utf8(name) +
                   "\n\nA Windows file name holds no control character and none of < > \" | ? "
                   "*, and a colon only after a drive letter (Kairon does not expand patterns "
                   "such as *.jpg). Name each file, or select the files in Explorer and use "
                   "\"Set dates with Kairon\" or Send To.";
    return {};
}

std::wstring ListLineFor(const std::wstring& name)
{
    std::wstring line = LongPath(FullPath(name));
    const DWORD attributes = GetFileAttributesW(ForCalls(line).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        line.back() != L'\\')
        line += L'\\';
    return line;
}

std::wstring CommonFolder(const std::vector<std::wstring>& lines)
{
    if (lines.empty())
        return {};
    std::wstring common = FolderOf(lines.front());
    for (const std::wstring& line : lines) {
        const std::wstring folder = FolderOf(line);
        while (!common.empty() && !IsInFolder(folder, common))
            common = FolderOf(common);
    }
    return common;
}

} // namespace kairon::win32
