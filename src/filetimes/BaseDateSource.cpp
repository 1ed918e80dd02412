/*
 * Reads a file's base date from its creation or last-access time, its content or its name, and
 * finds the source that a row's text belongs to. Dates found in the content or the name both pass
 * through LocalDateOf, which rejects fields that are no date and moves a date with a UTC offset to
 * the machine's clock. A file that cannot be opened for its content, or has no usable date, ends
 * as nullopt.
 */
#include "filetimes/BaseDateSource.h"

#include <cmath>
#include <string_view>

namespace kairon::filetimes {
namespace {

constexpr int kFirstYear = 1601; // of Windows file times, and so of what Start writes
constexpr int64_t kDaysFrom1899To1970 = 25569;

bool IsDate(const DateFields& f)
{
    return f.year >= kFirstYear && IsValidDate(f.year, f.month, f.day) && f.hour < 24 &&
           f.minute < 60 && f.second < 60;
}

// A file opened to read its content, closed as it goes.
class OpenedContent {
  public:
    explicit OpenedContent(const FileName& name) : m_file(OpenContent(name, &m_size)) {}
    OpenedContent(const OpenedContent&) = delete;
    OpenedContent& operator=(const OpenedContent&) = delete;
    ~OpenedContent()
    {
        if (m_file != kNoContent)
            CloseContent(m_file);
    }
    bool opened() const { return m_file != kNoContent; }
    uint64_t size() const { return m_size; }
    size_t readAt(uint64_t offset, void* buffer, size_t size) const
    {
        return ReadContentAt(m_file, offset, buffer, size);
    }

  private:
    // Must stay declared before m_file: members are initialised in this order, so the zero is set
    // first and OpenContent then gets a pointer to a live m_size.
    uint64_t m_size = 0;
    ContentHandle m_file;
};

// The file's own name, without its folder.
std::string_view OwnName(const std::string& whole)
{
    const char* separators = kPathStyle == PathStyle::Windows ? "\\/" : "/";
    const size_t last = whole.find_last_of(separators);
    // The view points into whole, which must outlive it; a name ending in a separator gives an
    // empty view.
    return last == std::string::npos ? std::string_view(whole)
                                     : std::string_view(whole).substr(last + 1);
}

} // namespace

std::optional<DateFields> ReadCreationDate(const FileName& name)
{
    return ReadOtherTime(name, TimeKind::Creation);
}

std::optional<DateFields> ReadLastAccessDate(const FileName& name)
{
    return ReadOtherTime(name, TimeKind::LastAccess);
}

std::optional<DateFields> ReadDateTakenDate(const FileName& name)
{
    const OpenedContent content(name);
    if (!content.opened())
        return std::nullopt;
    // The reader refers to content, so it may be called only while this function runs; the file is
    // closed on return.
    const ReadBytesAt read = [&content](uint64_t offset, void* buffer, size_t size) {
        return content.readAt(offset, buffer, size);
    };
    const auto found = ReadDateTaken(read, content.size());
    return found ? LocalDateOf(*found) : std::nullopt;
}

std::optional<DateFields> ReadDateInNameDate(const FileName& name)
{
    const auto found = DateInName(OwnName(name.whole()));
    return found ? LocalDateOf(*found) : std::nullopt;
}

std::optional<DateFields> LocalDateOf(const FoundDate& found)
{
    DateFields fields = found.fields;
    fields.millisecond = 0;
    if (!IsDate(fields))
        return std::nullopt;
    if (!found.utcOffsetMinutes)
        return fields;
    // The fields are the clock of the offset's zone: the UTC second they stand for, shown
    // by the machine's clock.
    const auto days =
        static_cast<int64_t>(std::lround(EncodeDate(fields.year, fields.month, fields.day)));
    // 1970-01-02 01:30:00 at +120 minutes is 86400 + 5400 - 7200 = 84600, which is 23:30 UTC on
    // the day before.
    const int64_t utc = (days - kDaysFrom1899To1970) * 86400 + fields.hour * 3600 +
                        fields.minute * 60 + fields.second - int64_t{*found.utcOffsetMinutes} * 60;
    // Checked again because the move between zones can carry a date at the start of 1601 back into
    // 1600.
    const auto local = LocalClockAt({utc, 0});
    if (!local || !IsDate(local->fields))
        return std::nullopt;
    return local->fields;
}

const BaseDateSource* SourceWithoutDate(const std::string& newDate)
{
    // A source that Stops is passed over: its text ends a pass instead of standing in a row.
    for (const BaseDateSource& source : kBaseDateSources)
        if (source.without == WithoutDate::Shows && newDate == source.noDate)
            return &source;
    return nullptr;
}

} // namespace kairon::filetimes
