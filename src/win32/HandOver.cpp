#include "win32/HandOver.h"

#include <algorithm>
#include <optional>

#include <shlwapi.h>

#include "win32/FilesAsArguments.h"
#include "win32/MessageBoxes.h"
#include "win32/ShellVerb.h"
#include "win32/WideText.h"

namespace kairon::win32 {
namespace {

bool IsFolderLine(const std::wstring& line)
{
    return !line.empty() && line.back() == L'\\';
}

// The list file's lines for handed-over names; nothing when a box has refused them.
std::optional<std::vector<std::wstring>> LinesOf(const std::vector<std::wstring>& names)
{
    const std::string refusal = RefusalOf(names);
    if (!refusal.empty()) {
        ShowMessageBox(nullptr, refusal, MessageIcon::Error);
        return std::nullopt;
    }
    std::vector<std::wstring> lines;
    lines.reserve(names.size());
    for (const std::wstring& name : names)
        lines.push_back(ListLineFor(name));
    return lines;
}

} // namespace

bool HandOver::take(std::vector<std::string>& arguments)
{
    if (!arguments.empty() && arguments[0] == kFilesSwitch) {
        std::vector<std::wstring> names;
        for (size_t i = 1; i < arguments.size(); ++i)
            names.push_back(Wide(arguments[i]));
        return takeNames(names, arguments);
    }
    if (StartedByCom(arguments)) {
        auto selection = ServeShellVerb();
        return selection && takeSelection(*selection, arguments);
    }
    return true;
}

bool HandOver::takeNames(const std::vector<std::wstring>& names,
                         std::vector<std::string>& arguments)
{
    const auto lines = LinesOf(names);
    if (!lines || !writeList(*lines))
        return false;
    arguments = {Utf8(m_list->path())};
    // Names show relative to the folder that holds the whole selection, as Send To starts
    // the program in its own folder, where they would read "..\..\Documents\t\c.jpg".
    const std::wstring common = CommonFolder(*lines);
    if (!common.empty())
        SetCurrentDirectoryW(common.c_str());
    return true;
}

bool HandOver::takeSelection(const std::vector<std::wstring>& names,
                             std::vector<std::string>& arguments)
{
    auto found = LinesOf(names);
    if (!found)
        return false;
    std::vector<std::wstring>& lines = *found;
    // Explorer puts the focused item first and the others in no order a user sees; the rows
    // follow Explorer's order by name instead (its default view), the focused one selected.
    const std::wstring focused = lines.front();
    std::stable_sort(lines.begin(), lines.end(), [](const std::wstring& a, const std::wstring& b) {
        return StrCmpLogicalW(a.c_str(), b.c_str()) < 0;
    });
    if (!writeList(lines))
        return false;
    arguments = {Utf8(m_list->path())};
    if (!IsFolderLine(focused)) {
        arguments.push_back(Utf8(focused));
        // Names show relative to the current folder, as a file manager starts programs in
        // the folder it shows.
        const std::wstring folder = focused.substr(0, focused.find_last_of(L'\\') + 1);
        SetCurrentDirectoryW(folder.c_str());
    }
    return true;
}

bool HandOver::writeList(const std::vector<std::wstring>& lines)
{
    m_list = PrivateListFile::Write(lines);
    if (!m_list) {
        wchar_t folder[MAX_PATH + 1] = L"";
        GetTempPathW(MAX_PATH + 1, folder);
        ShowMessageBox(nullptr, "Could not write a list file in the temporary folder " +
                                    Utf8(folder) + ".",
                       MessageIcon::Error);
        return false;
    }
    return true;
}

} // namespace kairon::win32
