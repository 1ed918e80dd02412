#include "filetimes/FileDates.h"

#include <algorithm>
#include <exception>

namespace kairon::filetimes {

const char* ReadFailurePhrase(ReadFailure failure)
{
    switch (failure) {
    case ReadFailure::None:
        break;
    case ReadFailure::Open:
        return kErrorOpening;
    case ReadFailure::GetTime:
        return kErrorGettingTimestamp;
    case ReadFailure::ToLocal:
        return kErrorToLocal;
    case ReadFailure::ToCalendar:
        return kErrorToCalendar;
    }
    return "";
}

DateTimeValue ReadBaseDateValue(const std::string& fileName)
{
    const auto fields = ReadBaseDate(fileName);
    if (!fields)
        throw EConvertError(kInvalidDateEncode);
    return EncodeDateTime(*fields);
}

FilledRows FillPreviewRows(const std::vector<std::string>& entries, int32_t preselectIndex,
                           const FormatSettings& format, const ReportFailure& report)
{
    FilledRows filled;
    auto& rows = filled.rows;
    rows.reserve(entries.size());
    // Rows are collected last first: the rows made from entry preselectIndex to the end.
    int keptAtPreselect = -1;
    for (auto k = entries.size(); k-- > 0;) {
        const FileDate date = ReadFileDate(entries[k]);
        if (date.failure == ReadFailure::None) {
            std::string text = FormatPreviewDate(EncodeDateTime(date.local), format);
            rows.push_back({entries[k], text, text});
        } else {
            report(ReadFailurePhrase(date.failure) + entries[k]);
        }
        if (static_cast<int64_t>(k) == preselectIndex)
            keptAtPreselect = static_cast<int>(rows.size());
    }
    std::reverse(rows.begin(), rows.end());
    const int count = static_cast<int>(rows.size());
    if (count > 0)
        filled.selectedRow = keptAtPreselect > 0 ? count - keptAtPreselect : count - 1;
    return filled;
}

namespace {

// What the write pass does with one row, decided before any file changes.
enum class RowStep { Write, Unopenable, Stop };

struct RowPlan {
    RowStep step = RowStep::Write;
    DateFields local;
    TimeKinds kinds;
};

// The rows of a Start up to the one whose New date ends it (if any), with the journal of
// what the write pass will change.
struct StartPlan {
    std::vector<RowPlan> rows;
    std::exception_ptr stop; // the conversion error of a Stop row
    Journal journal;
};

// Reads each row's New date, asks for its kinds and reads the file's present times, in
// FileList order. A New date that cannot be read back ends the plan at its row, unless the
// file could not have been opened anyway (opening comes first): that row is Unopenable.
StartPlan PlanStart(const PreviewRows& rows, const std::function<TimeKinds()>& kinds,
                    const FormatSettings& format, int currentYear, ExactTime now)
{
    StartPlan plan;
    plan.rows.reserve(static_cast<size_t>(rows.count()));
    plan.journal.started = now;
    plan.journal.folder = CurrentDirectory();
    for (int i = 0; i < rows.count(); ++i) {
        RowPlan& row = plan.rows.emplace_back();
        try {
            row.local = DecodeDateTime(ParsePreviewDate(rows[i].newDate, format, currentYear));
        } catch (const EConvertError&) {
            if (ReadFileDate(rows.fileName(i), OpenFor::Write).failure != ReadFailure::Open) {
                row.step = RowStep::Stop;
                plan.stop = std::current_exception();
                break;
            }
            row.step = RowStep::Unopenable;
            continue;
        }
        row.kinds = kinds();
        const auto before = ReadExactTimes(rows.fileName(i), row.kinds);
        const auto written = UtcFileTime(row.local);
        // A file with no UTC time for its date gets nothing written and needs no record.
        if (!before)
            row.step = RowStep::Unopenable;
        else if (written)
            plan.journal.entries.push_back({rows.fileName(i), row.kinds, *written, *before});
    }
    return plan;
}

// The write pass over the planned rows: each file is written, or its failure reported.
void WritePlannedDates(const PreviewRows& rows, const StartPlan& plan, const ReportFailure& report)
{
    for (size_t i = 0; i < plan.rows.size(); ++i) {
        const RowPlan& row = plan.rows[i];
        const std::string& name = rows.fileName(static_cast<int>(i));
        switch (row.step) {
        case RowStep::Write:
            break;
        case RowStep::Unopenable:
            report(kErrorOpening + name);
            continue;
        case RowStep::Stop:
            std::rethrow_exception(plan.stop);
        }
        switch (WriteFileTimes(name, row.local, row.kinds)) {
        case WriteFailure::None:
            break;
        case WriteFailure::Open:
            report(kErrorOpening + name);
            break;
        case WriteFailure::SetTime:
            report(kErrorSettingTime + name);
            break;
        }
    }
}

} // namespace

void ApplyDates(PreviewRows& rows, const std::function<TimeKinds()>& kinds,
                const FormatSettings& format, int currentYear, const JournalPlace& place,
                const ReportFailure& report, std::string* journalPath)
{
    const StartPlan plan = PlanStart(rows, kinds, format, currentYear, place.now);
    std::string error;
    const auto journal = WriteJournal(place.folder, plan.journal, &error);
    if (!journal) {
        report(kJournalNotWritten + error);
        return;
    }
    if (journalPath != nullptr)
        *journalPath = *journal;
    WritePlannedDates(rows, plan, report);
    RefreshOldDates(rows, format, report);
}

void RefreshOldDates(PreviewRows& rows, const FormatSettings& format, const ReportFailure& report)
{
    RowsUpdate update(rows);
    for (int i = 0; i < rows.count(); ++i) {
        const FileDate date = ReadFileDate(rows.fileName(i), OpenFor::Write);
        if (date.failure != ReadFailure::None) {
            report(ReadFailurePhrase(date.failure) + rows.fileName(i));
            continue;
        }
        rows.setOldDate(i, FormatPreviewDate(EncodeDateTime(date.local), format));
    }
}

} // namespace kairon::filetimes
