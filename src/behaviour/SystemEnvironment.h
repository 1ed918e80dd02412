#pragma once

#include <memory>

#include "behaviour/Environment.h"
#include "filetimes/SystemCalls.h"

namespace kairon::behaviour {

// The real environment: the file layer, the system's clock and the process's arguments. Each
// function hands on to src/filetimes, which holds the system calls.
class SystemEnvironment : public Environment {
  public:
    // The process's arguments (on Windows read from its own command line instead). The
    // process keeps the memory its passes free (KeepFreedMemory).
    SystemEnvironment(int argc = 0, char** argv = nullptr);

    PathStyle pathStyle() const override;
    Platform platform() const override;
    void writeStandardOutput(const std::string& text) override;
    std::string programPath() override;
    std::vector<std::string> programArguments() override;
    std::string currentFolder() override;
    FormatSettings regionalFormatSettings() override;
    bool fileExists(const std::string& path) override;
    std::optional<std::string> readListFile(const std::string& path, std::string* error) override;
    std::string systemCodePageText(std::string_view bytes) override;
    DateTimeValue readBaseDate(filetimes::BaseDateFrom from, const std::string& name) override;
    bool readsAhead() const override;
    void readBaseDatesAhead(filetimes::BaseDateFrom from, const PreviewRows& rows,
                            const RowRecoder& make,
                            const std::function<void(int, std::string&)>& use) override;
    filetimes::FilledRows fillPreviewRows(const std::vector<std::string>& entries,
                                          int32_t preselectIndex, const FormatSettings& format,
                                          const filetimes::ReportFailure& report,
                                          const filetimes::ReportProgress& progress) override;
    void applyDates(PreviewRows& rows, const std::function<filetimes::TimeKinds()>& kinds,
                    const FormatSettings& format, const filetimes::JournalPlace& place,
                    const filetimes::ReportFailure& report, std::string* journalPath,
                    const filetimes::ReportProgress& progress) override;
    std::optional<filetimes::TakeBackCounts> takeBackJournal(const std::string& journal,
                                                             const filetimes::ReportRestore& report,
                                                             std::string* error,
                                                             const filetimes::ReportProgress&
                                                                 progress) override;
    void refreshOldDates(PreviewRows& rows, const FormatSettings& format,
                         const filetimes::ReportFailure& report,
                         const filetimes::ReportProgress& progress) override;
    bool creationTimeLimited() const override;
    int currentYear() override;
    filetimes::ExactTime now() override;
    int64_t steadyMilliseconds() override;
    uint32_t randomSeed() override;
    std::string stateFolder() override;
    void pruneJournals(const std::string& folder, filetimes::ExactTime now) override;

  private:
    int m_argc;
    char** m_argv;
    filetimes::SystemCalls& m_system;
    // The dates read once per file, for this window's passes (shared by a copy).
    std::shared_ptr<filetimes::KeptBaseDates> m_kept = std::make_shared<filetimes::KeptBaseDates>();
};

} // namespace kairon::behaviour
