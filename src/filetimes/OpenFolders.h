#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "filetimes/FileTimes.h"
#include "filetimes/SystemCalls.h"

namespace kairon::filetimes {

// The folders of a pass whose files come in several batches (a long journal's): each
// folder's volume and listing are asked once for the whole pass, its files counted before
// the first batch.
class PassFolders {
  public:
    // Counts a file of the pass (its whole name) in its folder.
    void count(const std::string& whole);
    // The volume of a folder of the pass, made the first time it is asked for.
    FolderVolume* volume(std::string_view folder);

  private:
    std::unordered_map<std::string, std::unique_ptr<FolderVolume>> m_volumes;
};

// The folders of a batch of files, each opened once while this lives, so that every call
// about a file names it within its open folder instead of walking its whole path again.
// The names must outlive this. A folder that cannot be opened leaves its files to their
// whole names, which then fail (or not) as they would have anyway.
class OpenFolders {
  public:
    // Opens the folder of each of the `count` names name(0), ..., name(count - 1); their
    // volumes are the pass's when one is given (which must outlive this), else the batch's.
    OpenFolders(size_t count, const std::function<const std::string&(size_t)>& name,
                SystemCalls& system = PlatformCalls(), PassFolders* pass = nullptr);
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
    std::vector<std::unique_ptr<FolderVolume>> m_volumes; // per folder, without a pass
    std::vector<uint32_t> m_folderOf; // per file: its folder in m_folders
    std::vector<uint32_t> m_ownAt;    // per file: where its own name begins in the whole name
};

} // namespace kairon::filetimes
