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

// Reads a row's New date back. When it cannot be read, a file that could not have been
// opened anyway is reported as such and skipped (nullopt), since opening comes first.
std::optional<DateFields> NewDateOf(const PreviewRow& row, const FormatSettings& format,
                                    int currentYear, const ReportFailure& report)
{
    try {
        return DecodeDateTime(ParsePreviewDate(row.newDate, format, currentYear));
    } catch (const EConvertError&) {
        if (ReadFileDate(row.fileName, OpenFor::Write).failure != ReadFailure::Open)
            throw;
        report(FailureText(kErrorOpening, row.fileName));
        return std::nullopt;
    }
}

} // namespace

void ApplyDates(PreviewRows& rows, const std::function<TimeKinds()>& kinds,
                const FormatSettings& format, int currentYear, const ReportFailure& report)
{
    for (int i = 0; i < rows.count(); ++i) {
        const auto local = NewDateOf(rows[i], format, currentYear, report);
        if (!local)
            continue;
        switch (WriteFileTimes(rows.fileName(i), *local, kinds())) {
        case WriteFailure::None:
            break;
        case WriteFailure::Open:
            report(FailureText(kErrorOpening, rows.fileName(i)));
            break;
        case WriteFailure::SetTime:
            report(FailureText(kErrorSettingTime, rows.fileName(i)));
            break;
        }
    }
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
