#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filetimes/FileTimes.h"
#include "filetimes/SystemCalls.h"

namespace kairon::filetimes {

// The folders of a batch of files, each opened once while this lives, so that every call
// about a file names it within its open folder instead of walking its whole path again.
// The names must outlive this. A folder that cannot be opened leaves its files to their
// whole names, which then fail (or not) as they would have anyway.
class OpenFolders {
  public:
    // Opens the folder of each of the `count` names name(0), ..., name(count - 1).
    OpenFolders(size_t count, const std::function<const std::string&(size_t)>& name,
                SystemCalls& system = PlatformCalls());
    ~OpenFolders();
    OpenFolders(const OpenFolders&) = delete;
    OpenFolders& operator=(const OpenFolders&) = delete;

    // File i of the batch, as the file layer's calls take it.
    FileName file(size_t i) const;
    // The system whose calls the batch's files are handed to.
    SystemCalls& system() const { return m_system; }

  private:
    SystemCalls& m_system;
    std::function<const std::string&(size_t)> m_name;
    std::vector<OpenFolder> m_folders;
    std::vector<std::unique_ptr<FolderVolume>> m_volumes; // per folder but the current one
    std::vector<uint32_t> m_folderOf; // per file: its folder in m_folders
    std::vector<uint32_t> m_ownAt;    // per file: where its own name begins in the whole name
};

} // namespace kairon::filetimes
