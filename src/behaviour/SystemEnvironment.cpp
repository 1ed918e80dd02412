#include "behaviour/SystemEnvironment.h"

#include <chrono>
#include <cstdio>

#include "filetimes/Journal.h"

namespace kairon::behaviour {

SystemEnvironment::SystemEnvironment(int argc, char** argv)
    : m_argc(argc), m_argv(argv), m_system(filetimes::PlatformCalls())
{
    filetimes::KeepFreedMemory();
}

PathStyle SystemEnvironment::pathStyle() const
{
    return filetimes::kPathStyle;
}

Platform SystemEnvironment::platform() const
{
    // The file layer's path style tells the system apart (Windows or POSIX).
    return filetimes::kPathStyle == PathStyle::Windows ? Platform::Windows : Platform::Linux;
}

void SystemEnvironment::writeStandardOutput(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string SystemEnvironment::programPath()
{
    return filetimes::ProgramPath();
}

std::vector<std::string> SystemEnvironment::programArguments()
{
    return filetimes::ProgramArguments(m_argc, m_argv);
}

std::string SystemEnvironment::currentFolder()
{
    return m_system.currentFolder();
}

FormatSettings SystemEnvironment::regionalFormatSettings()
{
    return filetimes::RegionalFormatSettings();
}

bool SystemEnvironment::fileExists(const std::string& path)
{
    return filetimes::FileExists(path);
}

std::optional<std::string> SystemEnvironment::readListFile(const std::string& path,
                                                           std::string* error)
{
    return filetimes::ReadListFile(path, error, m_system);
}

std::string SystemEnvironment::systemCodePageText(std::string_view bytes)
{
    return filetimes::SystemCodePageText(bytes);
}

DateTimeValue SystemEnvironment::readBaseDate(filetimes::BaseDateFrom from, const std::string& name)
{
    return filetimes::ReadBaseDateFrom(from, name, m_kept.get());
}

bool SystemEnvironment::readsAhead() const
{
    return true;
}

void SystemEnvironment::readBaseDatesAhead(filetimes::BaseDateFrom from, const PreviewRows& rows,
                                           const RowRecoder& make,
                                           const std::function<void(int, std::string&)>& use)
{
    filetimes::ReadBaseDatesAheadFrom(from, rows, make, use, m_system, m_kept.get());
}

filetimes::FilledRows SystemEnvironment::fillPreviewRows(const std::vector<std::string>& entries,
                                                         int32_t preselectIndex,
                                                         const FormatSettings& format,
                                                         const filetimes::ReportFailure& report,
                                                         const filetimes::ReportProgress& progress)
{
    return filetimes::FillPreviewRows(entries, preselectIndex, format, report, m_system,
                                      progress);
}

void SystemEnvironment::applyDates(PreviewRows& rows,
                                   const std::function<filetimes::TimeKinds()>& kinds,
                                   const FormatSettings& format,
                                   const filetimes::JournalPlace& place,
                                   const filetimes::ReportFailure& report, std::string* journalPath,
                                   const filetimes::ReportProgress& progress)
{
    filetimes::ApplyDates(rows, kinds, format, currentYear(), place, report, journalPath,
                          m_system, progress);
}

std::optional<filetimes::TakeBackCounts>
SystemEnvironment::takeBackJournal(const std::string& journal,
                                   const filetimes::ReportRestore& report, std::string* error,
                                   const filetimes::ReportProgress& progress)
{
    return filetimes::TakeBackJournal(journal, now(), report, error, m_system, progress);
}

void SystemEnvironment::refreshOldDates(PreviewRows& rows, const FormatSettings& format,
                                        const filetimes::ReportFailure& report,
                                        const filetimes::ReportProgress& progress)
{
    filetimes::RefreshOldDates(rows, format, report, m_system, progress);
}

bool SystemEnvironment::creationTimeLimited() const
{
    return filetimes::CreationTimeLimited();
}

int SystemEnvironment::currentYear()
{
    return filetimes::CurrentYear();
}

filetimes::ExactTime SystemEnvironment::now()
{
    return m_system.now();
}

int64_t SystemEnvironment::steadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

uint32_t SystemEnvironment::randomSeed()
{
    return filetimes::ClockSeed();
}

std::string SystemEnvironment::stateFolder()
{
    return m_system.stateFolder();
}

void SystemEnvironment::pruneJournals(const std::string& folder, filetimes::ExactTime now)
{
    filetimes::PruneJournals(folder, now, m_system);
}

} // namespace kairon::behaviour
