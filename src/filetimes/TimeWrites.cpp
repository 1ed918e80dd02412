#include "filetimes/FileTimeRules.h"
#include "filetimes/FileTimes.h"
#include "filetimes/SystemCalls.h"

// Writing a file's times, the same on every platform: the look before, the write, the check
// of what the file keeps, and putting back what it held when any of that fails. The system
// calls do the rest.
namespace kairon::filetimes {
namespace {

// The kinds that times has.
TimeKinds KindsOf(const ExactTimes& times)
{
    TimeKinds kinds = TimeKinds::None();
    for (const auto& row : kTimeKinds)
        kinds[row.kind] = times[row.kind].has_value();
    return kinds;
}

// True when every time present is a whole second that every file system keeps as it is.
bool AllSurelyHeld(const ExactTimes& times)
{
    for (const auto& row : kTimeKinds) {
        const auto& time = times[row.kind];
        if (time && (time->nanoseconds != 0 || !SurelyHeld(time->seconds)))
            return false;
    }
    return true;
}

// Writes each time present in asked into a file looked at, the others keep what they hold.
// Unless its file system surely keeps them as written (a plain local disk, a whole second
// within its range, for Start), they are read back and judged by rule, and *held gets what
// the file holds. Every failure puts back what the look found, since a file system may apply
// a change and still report a failure, or report success and store nothing: a failed file
// keeps all its times.
WriteFailure WriteChecked(SystemCalls& system, const FileName& name, const PlannedWrite& look,
                          const ExactTimes& asked, ReadBackRule rule,
                          std::optional<ExactTimes>* held)
{
    const TimeKinds kinds = KindsOf(asked);
    const ExactTimes before =
        ChosenTimes({look.before.creation, look.lastAccess, look.lastWrite}, kinds);
    const SetResult set = system.setFileTimes(name, look, asked);
    if (set == SetResult::Set) {
        if (rule == ReadBackRule::StartsSecond && name.folder().plainLocal && AllSurelyHeld(asked))
            return WriteFailure::None;
        *held = system.readFileTimes(name, look, kinds);
        if (*held && HoldsAsked(asked, **held, rule))
            return WriteFailure::None;
        held->reset();
    }
    system.setFileTimes(name, look, before);
    // Gone since it passed the open test: what that test would say now.
    return set == SetResult::Gone ? WriteFailure::Open : WriteFailure::SetTime;
}

// What a file holds after Start wrote its chosen times: what it read back, else what was
// written and the look's.
StoredTimes StoredAfterWrite(const ExactTimes& asked, const PlannedWrite& look,
                             const std::optional<ExactTimes>& held, TimeKinds kinds)
{
    if (!held)
        return {asked, asked.lastWrite.value_or(look.lastWrite)};
    return {ChosenTimes(*held, kinds), held->lastWrite.value_or(look.lastWrite)};
}

// The times Start writes: the UTC second in each chosen kind.
ExactTimes WrittenTimes(ExactTime written, TimeKinds kinds)
{
    return ChosenTimes({written, written, written}, kinds);
}

} // namespace

std::optional<ExactTimes> ReadExactTimes(const FileName& name, TimeKinds kinds,
                                         FileIdentity* identity, SystemCalls& system)
{
    const auto look = system.lookAtFile(name, kinds, identity != nullptr, false);
    if (!look)
        return std::nullopt;
    if (identity != nullptr)
        *identity = look->identity;
    return look->before;
}

std::optional<PlannedWrite> PlanFileWrite(const FileName& name, TimeKinds kinds,
                                          SystemCalls& system)
{
    return system.lookAtFile(name, kinds, true, true);
}

WriteFailure WriteFileTimes(const FileName& name, const DateFields& local, TimeKinds kinds,
                            SystemCalls& system)
{
    const auto look = system.lookAtFile(name, kinds, false, true);
    if (!look)
        return WriteFailure::Open;
    // The file's own last-write time picks the occurrence of a repeated hour.
    const auto written = WrittenTimeOf(local, look->lastWrite);
    if (!written)
        return WriteFailure::SetTime;
    std::optional<ExactTimes> held;
    return WriteChecked(system, name, *look, WrittenTimes(*written, kinds),
                        ReadBackRule::StartsSecond, &held);
}

WriteFailure WritePlannedTimes(const FileName& name, const PlannedWrite& plan, TimeKinds kinds,
                               StoredTimes* stored, SystemCalls& system)
{
    // The plan's look stands for the one WriteFileTimes would make again, and it writes
    // exactly the time the plan (and the journal) holds.
    if (!plan.written)
        return WriteFailure::SetTime;
    const ExactTimes asked = WrittenTimes(*plan.written, kinds);
    std::optional<ExactTimes> held;
    const WriteFailure failure =
        WriteChecked(system, name, plan, asked, ReadBackRule::StartsSecond, &held);
    if (failure == WriteFailure::None)
        *stored = StoredAfterWrite(asked, plan, held, kinds);
    return failure;
}

WriteFailure WriteExactTimes(const std::string& name, const ExactTimes& times, SystemCalls& system)
{
    const auto look = system.lookAtFile(name, KindsOf(times), false, true);
    if (!look)
        return WriteFailure::Open;
    return WriteExactTimes(name, *look, times, system);
}

WriteFailure WriteExactTimes(const FileName& name, const PlannedWrite& look,
                             const ExactTimes& times, SystemCalls& system)
{
    // Times the file held before are given back exactly, and read back on every file system:
    // a take-back counts a file as given back only when it holds them.
    std::optional<ExactTimes> held;
    const WriteFailure failure =
        WriteChecked(system, name, look, times, ReadBackRule::Exact, &held);
    // A file the write opened is let go at once, on the thread that wrote it.
    look.held = HeldFile();
    return failure;
}

} // namespace kairon::filetimes
