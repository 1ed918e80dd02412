#include "filetimes/FileTimeRules.h"

#include <algorithm>
#include <chrono>

namespace kairon::filetimes {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// The local clock's reading as a count of seconds since 1970, as if the clock showed UTC.
int64_t ClockSeconds(const DateFields& local)
{
    using namespace std::chrono;
    const sys_days date{year{local.year} / month{local.month} / day{local.day}};
    return int64_t{date.time_since_epoch().count()} * kSecondsPerDay + local.hour * 3600 +
           local.minute * 60 + local.second;
}

// True when the local clock shows `clock` at the UTC second utc.
bool Shows(int64_t utc, int64_t clock, const ZoneOffsets& offsetAt)
{
    const auto offset = offsetAt(utc);
    return offset && utc + *offset == clock;
}

} // namespace

uint64_t FileTimeTicks(ExactTime time)
{
    return static_cast<uint64_t>(time.seconds + kFileTimeEpochOffset) * kFileTimeTicksPerSecond +
           time.nanoseconds / 100;
}

ExactTime ExactOfFileTimeTicks(uint64_t ticks)
{
    return {static_cast<int64_t>(ticks / kFileTimeTicksPerSecond) - kFileTimeEpochOffset,
            static_cast<uint32_t>(ticks % kFileTimeTicksPerSecond) * 100};
}

std::optional<int64_t> UtcSecondOf(const DateFields& local, int64_t ownSecond,
                                   const ZoneOffsets& offsetAt)
{
    const int64_t clock = ClockSeconds(local);
    // Offsets lie within a day of UTC, so these two are the ones before and after any
    // change of offset that the time falls near.
    const auto before = offsetAt(clock - kSecondsPerDay);
    const auto after = offsetAt(clock + kSecondsPerDay);
    if (!before || !after)
        return std::nullopt;
    const int64_t early = clock - *before, late = clock - *after;
    int64_t utc = early; // one offset on both sides: whether it shows the clock or not
    if (early != late) {
        const bool showsEarly = Shows(early, clock, offsetAt);
        const bool showsLate = Shows(late, clock, offsetAt);
        if (showsEarly && showsLate)
            utc = ownSecond == early || ownSecond == late ? ownSecond : std::min(early, late);
        else
            utc = showsLate ? late : early;
    }
    if (utc < -kFileTimeEpochOffset)
        return std::nullopt;
    return utc;
}

bool InCalendarRange(int year)
{
    return year >= 1 && year <= 9999;
}

ExactTimes ChosenTimes(const ExactTimes& all, TimeKinds kinds)
{
    ExactTimes chosen;
    for (const auto& row : kTimeKinds)
        if (kinds[row.kind])
            chosen[row.kind] = all[row.kind];
    return chosen;
}

bool SurelyHeld(int64_t utcSecond)
{
    constexpr int64_t kFrom = 315532800; // 1980-01-01 00:00:00 UTC
    constexpr int64_t kUntil = 2147483647;
    return utcSecond >= kFrom && utcSecond < kUntil;
}

bool HeldAsWritten(int64_t heldSecond, int64_t writtenSecond)
{
    return heldSecond >= writtenSecond - 1 && heldSecond <= writtenSecond + 1;
}

bool HoldsAsked(const ExactTimes& asked, const ExactTimes& held, ReadBackRule rule)
{
    const auto holds = [rule](const std::optional<ExactTime>& want,
                              const std::optional<ExactTime>& have, bool lastAccess) {
        if (!want)
            return true;
        if (!have)
            return false;
        if (rule == ReadBackRule::Exact || *have == *want)
            return *have == *want;
        return HeldAsWritten(have->seconds, want->seconds) ||
               (lastAccess && KeptAsStored(*have, *want, true));
    };
    for (const auto& row : kTimeKinds)
        if (!holds(asked[row.kind], held[row.kind], row.kind == TimeKind::LastAccess))
            return false;
    return true;
}

bool KeptAsStored(const ExactTime& held, const ExactTime& stored, bool lastAccess)
{
    constexpr int64_t kSecond = 1'000'000'000;
    const int64_t below = (stored.seconds - held.seconds) * kSecond +
                          (int64_t{stored.nanoseconds} - int64_t{held.nanoseconds});
    if (below == 0)
        return true;
    // A coarser time lies below the stored one, at its own step: 10 ms or 2 s, or (FAT's
    // last access) the start of a day in any zone, a whole minute.
    if (below < 0 || held.seconds < stored.seconds - kSecondsPerDay)
        return false;
    if (below < 2 * kSecond && held.nanoseconds % 10'000'000 == 0)
        return true;
    return lastAccess && below < kSecondsPerDay * kSecond && held.nanoseconds == 0 &&
           held.seconds % 60 == 0;
}

} // namespace kairon::filetimes
