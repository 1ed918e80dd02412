#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DateTime.h"
#include "core/FileList.h"
#include "core/FormatSettings.h"
#include "core/PreviewRows.h"
#include "filetimes/FileDates.h"
#include "filetimes/FileTimes.h"
#include "filetimes/TakeBack.h"

// Everything the window's behaviour and the program's start reach outside the program:
// files and their times, the list file, the program's arguments, the current folder, the
// clock, the random seed and the state folder. SystemEnvironment is the real one (the file
// layer); tests give a fake, so that the whole behaviour runs without a window or a disk.
namespace kairon::behaviour {

// The system the program runs on, for the texts that tell the user how to start it.
enum class Platform { Windows, Linux };

class Environment {
  public:
    virtual ~Environment() = default;

    // How this system writes and compares paths.
    virtual PathStyle pathStyle() const = 0;
    // The system the program runs on (the start-up messages and --help differ).
    virtual Platform platform() const = 0;
    // Writes text to the program's standard output (--help, --version).
    virtual void writeStandardOutput(const std::string& text) = 0;

    // The program's own path and its arguments (argument 1 first).
    virtual std::string programPath() = 0;
    virtual std::vector<std::string> programArguments() = 0;
    // The current folder as an absolute path.
    virtual std::string currentFolder() = 0;
    // The user's regional date and time settings.
    virtual FormatSettings regionalFormatSettings() = 0;

    // The list file: whether it exists (an existing path that is no folder), its text up to
    // its first NUL (nullopt with the message in *error), and a text without byte-order mark
    // in the system's code page as UTF-8.
    virtual bool fileExists(const std::string& path) = 0;
    virtual std::optional<std::string> readListFile(const std::string& path,
                                                    std::string* error) = 0;
    virtual std::string systemCodePageText(std::string_view bytes) = 0;

    // A file's BaseDate from the source; throws EConvertError when it has none.
    virtual DateTimeValue readBaseDate(filetimes::BaseDateFrom from, const std::string& name) = 0;
    // Whether readBaseDatesAhead reads ahead; when not, a pass asks readBaseDate row by row.
    virtual bool readsAhead() const = 0;
    // Every row's text made from its BaseDate, handed to use(row, text), rows in order, read
    // and made ahead (BaseDateBatchReader).
    virtual void readBaseDatesAhead(filetimes::BaseDateFrom from, const PreviewRows& rows,
                                    const RowRecoder& make,
                                    const std::function<void(int, std::string&)>& use) = 0;

    // The file layer's work on the rows (see filetimes/FileDates.h and TakeBack.h), each
    // pass telling progress how far it has come.
    virtual filetimes::FilledRows fillPreviewRows(const std::vector<std::string>& entries,
                                                  int32_t preselectIndex,
                                                  const FormatSettings& format,
                                                  const filetimes::ReportFailure& report,
                                                  const filetimes::ReportProgress& progress) = 0;
    virtual void applyDates(PreviewRows& rows, const std::function<filetimes::TimeKinds()>& kinds,
                            const FormatSettings& format, const filetimes::JournalPlace& place,
                            const filetimes::ReportFailure& report, std::string* journalPath,
                            const filetimes::ReportProgress& progress) = 0;
    virtual std::optional<filetimes::TakeBackCounts>
    takeBackJournal(const std::string& journal, const filetimes::ReportRestore& report,
                    std::string* error, const filetimes::ReportProgress& progress) = 0;
    virtual void refreshOldDates(PreviewRows& rows, const FormatSettings& format,
                                 const filetimes::ReportFailure& report,
                                 const filetimes::ReportProgress& progress) = 0;
    // True when a file's creation time can be set only on some file systems.
    virtual bool creationTimeLimited() const = 0;

    // The clock: the local calendar year and the UTC time now.
    virtual int currentYear() = 0;
    virtual filetimes::ExactTime now() = 0;
    // A steady clock in milliseconds (from any start), which the user's changes of the
    // system's clock do not move: how long a pass has run.
    virtual int64_t steadyMilliseconds() = 0;
    // A seed for the random spread that differs on every run.
    virtual uint32_t randomSeed() = 0;

    // The folder of the program's state (the journals of Start); empty when there is none.
    virtual std::string stateFolder() = 0;
    // Removes the old journals of the folder (see filetimes::PruneJournals).
    virtual void pruneJournals(const std::string& folder, filetimes::ExactTime now) = 0;
};

} // namespace kairon::behaviour
