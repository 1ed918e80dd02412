#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "filetimes/SystemCalls.h"

namespace kairon::support {

// The system's own calls, each handed on to the platform's: a test derives from it and
// overrides the one call whose fault it tries, on real files in its temporary folder.
class SystemCallsWrapper : public filetimes::SystemCalls {
  public:
    explicit SystemCallsWrapper(filetimes::SystemCalls& target = filetimes::PlatformCalls())
        : m_target(target)
    {
    }

    filetimes::OpenFolder openFolder(const std::string& folder) override
    {
        return m_target.openFolder(folder);
    }
    void closeFolder(filetimes::FolderHandle handle) override { m_target.closeFolder(handle); }

    filetimes::FileDate readFileDate(const filetimes::FileName& name,
                                     filetimes::OpenFor openFor) override
    {
        return m_target.readFileDate(name, openFor);
    }
    std::optional<filetimes::PlannedWrite> lookAtFile(const filetimes::FileName& name,
                                                      filetimes::TimeKinds kinds, bool identity,
                                                      bool hold) override
    {
        return m_target.lookAtFile(name, kinds, identity, hold);
    }
    filetimes::SetResult setFileTimes(const filetimes::FileName& name,
                                      const filetimes::PlannedWrite& look,
                                      const filetimes::ExactTimes& times) override
    {
        return m_target.setFileTimes(name, look, times);
    }
    std::optional<filetimes::ExactTimes> readFileTimes(const filetimes::FileName& name,
                                                       const filetimes::PlannedWrite& look,
                                                       filetimes::TimeKinds kinds) override
    {
        return m_target.readFileTimes(name, look, kinds);
    }

    std::unique_ptr<filetimes::ReadableFile> openForReading(const std::string& path,
                                                            std::string* error) override
    {
        return m_target.openForReading(path, error);
    }
    filetimes::NewFile writeNewFile(const std::string& path, const std::string& content,
                                    std::string* error) override
    {
        return m_target.writeNewFile(path, content, error);
    }
    std::unique_ptr<filetimes::NewFileWriter> createNewFile(const std::string& path,
                                                            std::string* error) override
    {
        return m_target.createNewFile(path, error);
    }
    std::vector<filetimes::FolderEntry> listFolder(const std::string& folder) override
    {
        return m_target.listFolder(folder);
    }
    bool exists(const std::string& path) override { return m_target.exists(path); }
    void removeFile(const std::string& path) override { m_target.removeFile(path); }
    bool makeFolder(const std::string& folder, std::string* error) override
    {
        return m_target.makeFolder(folder, error);
    }
    std::string fullPath(const std::string& path) override { return m_target.fullPath(path); }

    filetimes::ExactTime now() override { return m_target.now(); }
    std::string currentFolder() override { return m_target.currentFolder(); }
    std::string stateFolder() override { return m_target.stateFolder(); }

  protected:
    filetimes::SystemCalls& target() { return m_target; }

  private:
    filetimes::SystemCalls& m_target;
};

} // namespace kairon::support
