#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// The file times Start can write, in one table that the journal, the take-back,
// kairon-restore, the window's design and both file layers read.
namespace kairon::filetimes {

// A point in UTC time to the file system's full precision: seconds since 1970-01-01 00:00
// UTC (negative before) and the nanoseconds after that second.
struct ExactTime {
    int64_t seconds = 0;
    uint32_t nanoseconds = 0; // [0, 999999999]
    friend bool operator==(const ExactTime&, const ExactTime&) = default;
};

// A file time Start can write, in the order of the table (and of a journal's columns).
enum class TimeKind { Creation, LastAccess, LastWrite };

// The file times that Start writes; read and set by kind (operator[]).
struct TimeKinds {
    bool creation = false;
    bool lastAccess = false;
    bool lastWrite = true;

    // No kind chosen.
    static constexpr TimeKinds None() { return {false, false, false}; }
    constexpr bool operator[](TimeKind kind) const;
    constexpr bool& operator[](TimeKind kind);
    friend bool operator==(const TimeKinds&, const TimeKinds&) = default;
};

// Some of a file's times; a kind that was not asked for, or that the file system does not
// keep, is absent. Read and set by kind (operator[]).
struct ExactTimes {
    std::optional<ExactTime> creation, lastAccess, lastWrite;

    constexpr const std::optional<ExactTime>& operator[](TimeKind kind) const;
    constexpr std::optional<ExactTime>& operator[](TimeKind kind);
    friend bool operator==(const ExactTimes&, const ExactTimes&) = default;
};

// One time kind as each part of the program names it and where the program keeps it. Each
// platform file maps the kind to its own calls beside this (a new kind is a row here, its
// member in TimeKinds and ExactTimes, the platform calls that read or write it, and its
// check box's place in the design).
struct TimeKindRow {
    TimeKind kind;
    const char* journalWord; // in a journal's header and columns: "last-access"
    const char* restoreWord; // in kairon-restore's list and the take-back's reports
    const char* caption;     // the caption of its check box
    const char* boxName;     // the object name of its check box
    bool checkedAtStart;     // its check box, as the window opens
    bool TimeKinds::*chosen;
    std::optional<ExactTime> ExactTimes::*time;
};

inline constexpr std::array<TimeKindRow, 3> kTimeKinds = {{
    {TimeKind::Creation, "creation", "creation", "Creation Date/Time", "cbCreation", false,
     &TimeKinds::creation, &ExactTimes::creation},
    {TimeKind::LastAccess, "last-access", "last access", "Last Access Date/Time", "cbLastAccess",
     false, &TimeKinds::lastAccess, &ExactTimes::lastAccess},
    {TimeKind::LastWrite, "last-write", "last write", "Last Write Date/Time", "cbLastWrite", true,
     &TimeKinds::lastWrite, &ExactTimes::lastWrite},
}};

// The row of a kind.
constexpr const TimeKindRow& RowOf(TimeKind kind)
{
    return kTimeKinds[static_cast<size_t>(kind)];
}

namespace detail {
constexpr bool RowsInKindOrder()
{
    for (size_t k = 0; k < kTimeKinds.size(); ++k)
        if (static_cast<size_t>(kTimeKinds[k].kind) != k)
            return false;
    return true;
}
constexpr bool DefaultIsCheckedAtStart()
{
    const TimeKinds kinds;
    for (const auto& row : kTimeKinds)
        if (kinds.*row.chosen != row.checkedAtStart)
            return false;
    return true;
}
} // namespace detail
static_assert(detail::RowsInKindOrder(), "a kind's row stands at the kind's place");
static_assert(detail::DefaultIsCheckedAtStart(), "TimeKinds{} is the window's first choice");

constexpr bool TimeKinds::operator[](TimeKind kind) const
{
    return this->*RowOf(kind).chosen;
}

constexpr bool& TimeKinds::operator[](TimeKind kind)
{
    return this->*RowOf(kind).chosen;
}

constexpr const std::optional<ExactTime>& ExactTimes::operator[](TimeKind kind) const
{
    return this->*RowOf(kind).time;
}

constexpr std::optional<ExactTime>& ExactTimes::operator[](TimeKind kind)
{
    return this->*RowOf(kind).time;
}

} // namespace kairon::filetimes
