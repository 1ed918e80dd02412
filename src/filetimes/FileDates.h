#pragma once

#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/DateTime.h"
#include "core/FormatSettings.h"
#include "core/PreviewRows.h"
#include "core/Recoding.h"
#include "filetimes/BaseDateSource.h"
#include "filetimes/FileTimes.h"
#include "filetimes/Journal.h"
#include "filetimes/PassProgress.h"
#include "filetimes/SystemCalls.h"

// The operations that join the file layer to the preview rows, the same on every platform.
namespace kairon::filetimes {

// Shows one per-file failure: the fixed phrase followed by the file's FileList name.
using ReportFailure = std::function<void(const std::string& text)>;

inline constexpr const char* kErrorOpening = "Error opening ";
inline constexpr const char* kErrorGettingTimestamp = "Error getting timestamp of ";
inline constexpr const char* kErrorToLocal = "FileTimeToLocalFileTime error on file ";
inline constexpr const char* kErrorToCalendar = "LocalFileTimeToSystemTime error on file ";
inline constexpr const char* kErrorSettingTime = "Error setting time of ";
inline constexpr const char* kJournalNotWritten =
    "Start has changed nothing: the journal that lets Ctrl+Z take it back could not be "
    "written. ";

// The phrase that reports a failed read of a file's date.
const char* ReadFailurePhrase(ReadFailure failure);

// The dates of the sources read once per file (BaseDateSource::readOnce), by source and
// file name as the FileList gives it, kept for the passes of one window: a keystroke never
// reads a file's metadata again. Used from the file pool's threads at once.
class KeptBaseDates {
  public:
    // The file's date from the source: kept, or read now (and kept when the source is read
    // once).
    std::optional<DateFields> read(const BaseDateSource& source, const FileName& name);

  private:
    std::mutex m_mutex;
    std::array<std::unordered_map<std::string, std::optional<DateFields>>, kBaseDateSources.size()>
        m_dates;
};

// The file's BaseDate from the source as a DateTimeValue, through kept when given. A file
// without one throws EConvertError with the source's message, or NoBaseDate with it where
// the row shows it.
DateTimeValue ReadBaseDateFrom(BaseDateFrom from, const std::string& fileName,
                               KeptBaseDates* kept = nullptr);

// Every row's New date text, make(row, BaseDate) with the BaseDate as ReadBaseDateFrom
// gives it (the source's text for a row it gives none and that shows it), handed to
// use(row, text) in row order on the calling thread (the error of reading or making a row
// thrown in place of its use); the files are read and the texts made ahead, on the file pool
// when the list is long enough.
void ReadBaseDatesAheadFrom(BaseDateFrom from, const PreviewRows& rows, const RowRecoder& make,
                            const std::function<void(int row, std::string& text)>& use,
                            SystemCalls& system = PlatformCalls(),
                            KeptBaseDates* kept = nullptr);

// The two above from the last-write time (throwing EConvertError("Invalid argument to date
// encode") for a file without one); they fit BaseDateReader and BaseDateBatchReader.
DateTimeValue ReadBaseDateValue(const std::string& fileName);
void ReadBaseDatesAhead(const PreviewRows& rows, const RowRecoder& make,
                        const std::function<void(int row, std::string& text)>& use);

// The preview rows made at start-up, with the row to select (-1 when there is none).
struct FilledRows {
    std::vector<PreviewRow> rows;
    int selectedRow = -1;
};

// Makes one row per readable entry, Old date and New date equal, walking from the last
// entry to the first; each unreadable entry is reported (last first) and left out. The row
// to select shows the entry at preselectIndex, or the next kept one, or the last row. The
// entries read are told to progress as they are used.
FilledRows FillPreviewRows(const std::vector<std::string>& entries, int32_t preselectIndex,
                           const FormatSettings& format, const ReportFailure& report,
                           SystemCalls& system = PlatformCalls(),
                           const ReportProgress& progress = {});

// Writes the journal of the Start into place.folder (its names relative to
// place.currentFolder) and flushes it; then writes every row's
// New date, as the rows show them when it is called, into the chosen times of its file (the
// kinds are asked for each file, all before the first file changes), then refreshes the Old
// dates from the files. *journalPath gets the journal's path as soon as it is written. A
// journal that cannot be written is reported and ends the action before anything changes. A
// New date text that cannot be read back ends the whole action with its EConvertError, before
// the refresh. A row whose New date says its source gave no date (SourceWithoutDate) is left
// as it is, without a report. Its three passes over the files (the look before, the writes,
// the refresh) are told to progress as they go.
void ApplyDates(PreviewRows& rows, const std::function<TimeKinds()>& kinds,
                const FormatSettings& format, int currentYear, const JournalPlace& place,
                const ReportFailure& report, std::string* journalPath = nullptr,
                SystemCalls& system = PlatformCalls(), const ReportProgress& progress = {});

// Reads every file's last-write time again into its row's Old date, after a take-back: as it
// stands, without asking to open the file (a file another program holds open without
// sharing, whose times the take-back gave back, shows them). A file that fails keeps its text
// and its row. The files read are told to progress.
void RefreshOldDates(PreviewRows& rows, const FormatSettings& format, const ReportFailure& report,
                     SystemCalls& system = PlatformCalls(), const ReportProgress& progress = {});

} // namespace kairon::filetimes
