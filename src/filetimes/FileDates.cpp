#include "filetimes/FileDates.h"

#include <algorithm>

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
        report(kErrorOpening + row.fileName);
        return std::nullopt;
    }
}

} // namespace

void ApplyDates(PreviewRows& rows, const std::function<TimeKinds()>& kinds,
                const FormatSettings& format, int currentYear, const ReportFailure& report)
{
    // Every file gets the text its row showed when the action began, whatever a report's
    // message box lets happen to the column meanwhile.
    std::vector<PreviewRow> shown;
    shown.reserve(static_cast<size_t>(rows.count()));
    for (int i = 0; i < rows.count(); ++i)
        shown.push_back({rows.fileName(i), {}, rows[i].newDate});
    for (const PreviewRow& row : shown) {
        const auto local = NewDateOf(row, format, currentYear, report);
        if (!local)
            continue;
        switch (WriteFileTimes(row.fileName, *local, kinds())) {
        case WriteFailure::None:
            break;
        case WriteFailure::Open:
            report(kErrorOpening + row.fileName);
            break;
        case WriteFailure::SetTime:
            report(kErrorSettingTime + row.fileName);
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
            report(ReadFailurePhrase(date.failure) + rows.fileName(i));
            continue;
        }
        rows.setOldDate(i, FormatPreviewDate(EncodeDateTime(date.local), format));
    }
}

} // namespace kairon::filetimes
