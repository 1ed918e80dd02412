#include "filetimes/OpenFolders.h"

#include <optional>

namespace kairon::filetimes {
namespace {

// The folder of a whole name, and where its own name begins in it (*ownAt); nullopt for a
// name with no own name (a folder's), or with a drive but no folder ("C:name", in that
// drive's current folder, Windows). "/name" lies in "/", the separator itself; "name" in the
// current directory, "".
std::optional<std::string_view> FolderOfName(const std::string& whole, size_t* ownAt)
{
    const bool windows = kPathStyle == PathStyle::Windows;
    const size_t separator = whole.find_last_of(windows ? "\\/" : "/");
    *ownAt = separator == std::string::npos ? 0 : separator + 1;
    if (*ownAt == whole.size() || (windows && *ownAt == 0 && whole.find(':') != std::string::npos))
        return std::nullopt;
    return std::string_view(whole.data(), separator == 0 ? 1 : *ownAt == 0 ? 0 : separator);
}

} // namespace

void PassFolders::count(const std::string& whole)
{
    size_t ownAt = 0;
    if (const auto folder = FolderOfName(whole, &ownAt))
        ++volume(*folder)->batchFiles;
}

FolderVolume* PassFolders::volume(std::string_view folder)
{
    auto& volume = m_volumes[std::string(folder)];
    if (!volume) {
        volume = std::make_unique<FolderVolume>();
        volume->folder = folder;
    }
    return volume.get();
}

OpenFolders::OpenFolders(size_t count, const std::function<const std::string&(size_t)>& name,
                         SystemCalls& system, PassFolders* pass)
    : m_system(system), m_name(name), m_folderOf(count), m_ownAt(count)
{
    // The folders by their text, a view into the first name that has it; the names of a
    // list mostly come folder by folder, so the one before is tried first.
    std::unordered_map<std::string_view, uint32_t> known;
    std::string_view previous;
    uint32_t previousFolder = 0;
    for (size_t i = 0; i < count; ++i) {
        size_t ownAt = 0;
        const auto folder = FolderOfName(name(i), &ownAt);
        if (!folder)
            continue; // no folder of its own: the whole name is used, as m_ownAt[i] = 0
        uint32_t index = previousFolder;
        if (m_folders.empty() || *folder != previous) {
            const auto [at, added] =
                known.try_emplace(*folder, static_cast<uint32_t>(m_folders.size()));
            if (added) {
                m_folders.push_back(m_system.openFolder(std::string(*folder)));
                if (pass != nullptr) {
                    m_folders.back().volume = pass->volume(*folder);
                } else {
                    m_volumes.push_back(std::make_unique<FolderVolume>());
                    m_volumes.back()->folder = *folder;
                    m_folders.back().volume = m_volumes.back().get();
                }
            }
            index = at->second;
        }
        previous = *folder;
        previousFolder = index;
        m_folderOf[i] = index + 1; // 0 stands for no folder
        if (pass == nullptr) // a pass counted its files before
            ++m_folders[index].volume->batchFiles;
        m_ownAt[i] = static_cast<uint32_t>(ownAt);
    }
}

OpenFolders::~OpenFolders()
{
    for (const OpenFolder& folder : m_folders)
        m_system.closeFolder(folder.handle);
}

FileName OpenFolders::file(size_t i) const
{
    const std::string& whole = m_name(i);
    if (m_folderOf[i] == 0)
        return FileName(whole);
    const OpenFolder& folder = m_folders[m_folderOf[i] - 1];
    return FileName(whole, folder, folder.handle == kNoFolder ? 0 : m_ownAt[i]);
}

} // namespace kairon::filetimes
