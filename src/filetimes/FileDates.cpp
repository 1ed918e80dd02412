#include "filetimes/FileDates.h"

#include <algorithm>
#include <exception>

#include "filetimes/FilePool.h"

#include "core/NameLength.h"

namespace kairon::filetimes {

namespace {

// A per-file failure as the user reads it: the phrase, then the name, shortened in the
// middle when it is too long to be a path at all.
std::string FailureText(const char* phrase, const std::string& name)
{
    return phrase + ShownName(name, kPathStyle);
}

} // namespace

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

namespace {

// Runs read(i) for every i in [0, count), ahead and on the file pool when the list is long
// enough, and use(i) on this thread for i in order, each once its read has been done.
void ReadAheadInOrder(size_t count, const std::string& firstName,
                      const std::function<void(size_t)>& read,
                      const std::function<void(size_t)>& use)
{
    bool networkFiles = false;
    if (!WorthThePool(count, firstName, &networkFiles)) {
        for (size_t i = 0; i < count; ++i) {
            read(i);
            use(i);
        }
        return;
    }
    PoolFor(networkFiles).inOrder(count, read, use);
}

// A value made on a helper thread, or the error that making it raised.
template <class T> struct Made {
    T value{};
    std::exception_ptr error;

    template <class Make> void make(Make&& how) noexcept
    {
        try {
            value = how();
        } catch (...) {
            error = std::current_exception();
        }
    }
    T& get()
    {
        if (error)
            std::rethrow_exception(error);
        return value;
    }
};

} // namespace

void ReadBaseDatesAhead(const PreviewRows& rows,
                        const std::function<void(int row, DateTimeValue base)>& use)
{
    const auto count = static_cast<size_t>(rows.count());
    std::vector<Made<DateTimeValue>> bases(count);
    ReadAheadInOrder(
        count, count > 0 ? rows.fileName(0) : std::string(),
        [&](size_t i) {
            bases[i].make([&] { return ReadBaseDateValue(rows.fileName(static_cast<int>(i))); });
        },
        [&](size_t i) { use(static_cast<int>(i), bases[i].get()); });
}

FilledRows FillPreviewRows(const std::vector<std::string>& entries, int32_t preselectIndex,
                           const FormatSettings& format, const ReportFailure& report)
{
    FilledRows filled;
    auto& rows = filled.rows;
    const size_t count = entries.size();
    rows.reserve(count);
    // The dates are read and their texts made ahead, in the order they are used: the last
    // entry first.
    struct Read {
        ReadFailure failure = ReadFailure::None;
        Made<std::string> text;
    };
    std::vector<Read> reads(count);
    // Rows are collected last first: the rows made from entry preselectIndex to the end.
    int keptAtPreselect = -1;
    const auto read = [&](size_t j) {
        const size_t k = count - 1 - j;
        const FileDate date = ReadFileDate(entries[k]);
        reads[k].failure = date.failure;
        if (date.failure == ReadFailure::None)
            reads[k].text.make(
                [&] { return FormatPreviewDate(EncodeDateTime(date.local), format); });
    };
    const auto use = [&](size_t j) {
        const size_t k = count - 1 - j;
        if (reads[k].failure == ReadFailure::None) {
            std::string& text = reads[k].text.get();
            rows.push_back({entries[k], text, std::move(text)});
        } else {
            report(FailureText(ReadFailurePhrase(reads[k].failure), entries[k]));
        }
        if (static_cast<int64_t>(k) == preselectIndex)
            keptAtPreselect = static_cast<int>(rows.size());
    };
    ReadAheadInOrder(count, count > 0 ? entries.back() : std::string(), read, use);
    std::reverse(rows.begin(), rows.end());
    const int made = static_cast<int>(rows.size());
    if (made > 0)
        filled.selectedRow = keptAtPreselect > 0 ? made - keptAtPreselect : made - 1;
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
        const auto written = UtcFileTime(rows.fileName(i), row.local);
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
            report(FailureText(kErrorOpening, name));
            continue;
        case RowStep::Stop:
            std::rethrow_exception(plan.stop);
        }
        switch (WriteFileTimes(name, row.local, row.kinds)) {
        case WriteFailure::None:
            break;
        case WriteFailure::Open:
            report(FailureText(kErrorOpening, name));
            break;
        case WriteFailure::SetTime:
            report(FailureText(kErrorSettingTime, name));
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
            report(FailureText(ReadFailurePhrase(date.failure), rows.fileName(i)));
            continue;
        }
        rows.setOldDate(i, FormatPreviewDate(EncodeDateTime(date.local), format));
    }
}

} // namespace kairon::filetimes
