#include "filetimes/TakeBack.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "filetimes/FileDates.h"
#include "filetimes/FileTimeRules.h"
#include "filetimes/OpenFolders.h"

namespace kairon::filetimes {
namespace {

constexpr int64_t kSecond = 1'000'000'000; // nanoseconds
constexpr int64_t kDay = 86'400 * kSecond;

// Nanoseconds from b to a; times lie within a few thousand years, far inside 64 bits.
int64_t Apart(const ExactTime& a, const ExactTime& b)
{
    return (a.seconds - b.seconds) * kSecond +
           (int64_t{a.nanoseconds} - int64_t{b.nanoseconds});
}

bool Within(const ExactTime& time, const ExactTime& from, int64_t before, int64_t after)
{
    if (time.seconds < from.seconds - 2 * 86'400 || time.seconds > from.seconds + 2 * 86'400)
        return false;
    const int64_t apart = Apart(time, from);
    return apart >= -before && apart <= after;
}

// Whether a time holds what Start left in that kind: what the file system stored, when the
// Start recorded it, as its disk keeps it (a driver may show a finer time until the volume is
// unmounted), else what Start asked for within a file system's coarsest rounding (FAT: even
// seconds, and only the day of the last access).
bool HoldsStarts(TimeKind kind, const ExactTime& held, const JournalEntry& entry)
{
    if (entry.stored && (*entry.stored)[kind])
        return KeptAsStored(held, *(*entry.stored)[kind], kind == TimeKind::LastAccess);
    if (kind == TimeKind::LastAccess)
        return Within(held, entry.written, kDay, 2 * kSecond);
    return Within(held, entry.written, 2 * kSecond, 2 * kSecond);
}

// A last access that a read since Start has set: the clock at the read, or its day.
bool SetByARead(const ExactTime& held, const TakeBackClock& clock)
{
    return Apart(held, clock.started) >= -kDay && Apart(held, clock.now) <= kDay;
}

// One file's look: its identity and the times of the journal's kinds; nullopt when it fails
// the open test.
struct Look {
    FileIdentity identity;
    ExactTimes held;
};

} // namespace

RestoreJudgement JudgeRestore(const JournalEntry& entry, const ExactTimes& held,
                              const TakeBackClock& clock)
{
    RestoreJudgement judgement;
    for (const auto& row : kTimeKinds) {
        const TimeKind k = row.kind;
        const auto& before = entry.before[k];
        const auto& now = held[k];
        if (!entry.kinds[k] || !before) // nothing known to give back
            continue;
        if (now && *now == *before)
            continue;
        const bool startsOrARead = now && (HoldsStarts(k, *now, entry) ||
                                           (k == TimeKind::LastAccess && SetByARead(*now, clock)));
        TimeKinds& judged = startsOrARead ? judgement.giveBack : judgement.changed;
        judged[k] = true;
    }
    const TimeKinds none = TimeKinds::None();
    judgement.step = judgement.changed != none    ? RestoreStep::ChangedSince
                     : judgement.giveBack != none ? RestoreStep::Restore
                                                  : RestoreStep::AlreadyBack;
    return judgement;
}

std::string RestoreReportPhrase(const RestoreReport& report)
{
    switch (report.failure) {
    case RestoreFailure::None:
        break;
    case RestoreFailure::ChangedSince: {
        std::string kinds;
        for (const auto& row : kTimeKinds)
            if (report.changed[row.kind])
                kinds += (kinds.empty() ? "" : ", ") + std::string(row.restoreWord);
        return std::string(kChangedSince) + " (" + kinds + "): ";
    }
    case RestoreFailure::Open:
        return kErrorOpening;
    case RestoreFailure::SetTime:
        return kErrorSettingTime;
    }
    return "";
}

EachEntry EntriesOf(const Journal& journal)
{
    return [&journal](const EntryVisitor& visit, std::string*) {
        for (size_t i = 0; i < journal.entries.size(); ++i)
            visit(i, journal.entries[i]);
        return true;
    };
}

namespace {

// Whether taking back passes over an entry: the Start recorded that it did not write it.
bool NotWritten(const Journal& header, const JournalEntry& entry)
{
    return header.complete && !entry.stored;
}

// The entries that name one file, found by identity: the first entry of each such file
// with every later one folded into it, and the later ones.
struct FilesNamedTwice {
    std::unordered_map<size_t, JournalEntry> merged; // by the first entry's index
    std::unordered_map<size_t, size_t> later;        // a later entry's index: the first's
};

// Asks each entry's file for its identity (an entry passed over, or whose file cannot be
// opened, has none and stands alone) and folds the entries of one file together.
bool FindFilesNamedTwice(SystemCalls& system, const Journal& header, const EachEntry& each,
                         FilesNamedTwice* twice, TimeKinds* kinds, std::string* error)
{
    std::vector<FileIdentity> identities;
    // The files are asked in batches, each with its folders opened once.
    constexpr size_t kBatch = 4096;
    std::vector<std::string> names;
    std::vector<size_t> named;
    const auto ask = [&] {
        const OpenFolders folders(
            names.size(), [&names](size_t j) -> const std::string& { return names[j]; }, system);
        for (size_t j = 0; j < names.size(); ++j)
            system.readExactTimes(folders.file(j), TimeKinds::None(), &identities[named[j]]);
        names.clear();
        named.clear();
    };
    const bool read = each(
        [&](size_t, const JournalEntry& entry) {
            for (const auto& row : kTimeKinds)
                if (entry.kinds[row.kind])
                    (*kinds)[row.kind] = true;
            identities.emplace_back();
            if (NotWritten(header, entry))
                return;
            names.push_back(FullName(header, entry));
            named.push_back(identities.size() - 1);
            if (names.size() == kBatch)
                ask();
        },
        error);
    if (!read)
        return false;
    ask();
    std::vector<size_t> order;
    for (size_t i = 0; i < identities.size(); ++i)
        if (identities[i] != FileIdentity{})
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return std::tie(identities[a].device, identities[a].number) <
               std::tie(identities[b].device, identities[b].number);
    });
    for (size_t k = 1, first = 0; k < order.size(); ++k) {
        if (identities[order[k]] != identities[order[first]]) {
            first = k;
            continue;
        }
        twice->later[order[k]] = order[first];
        twice->merged.emplace(order[first], JournalEntry{});
    }
    if (twice->later.empty())
        return true;
    return each(
        [&](size_t i, const JournalEntry& entry) {
            if (const auto first = twice->merged.find(i); first != twice->merged.end())
                first->second = entry;
            else if (const auto later = twice->later.find(i); later != twice->later.end())
                MergeEntryOfOneFile(twice->merged[later->second], entry);
        },
        error);
}

} // namespace

bool LookAtFiles(const Journal& header, const EachEntry& each, const TakeBackClock& clock,
                 const std::function<void(const TakeBackFile& file)>& visit, std::string* error,
                 SystemCalls& system)
{
    FilesNamedTwice twice;
    TimeKinds kinds = TimeKinds::None();
    if (!FindFilesNamedTwice(system, header, each, &twice, &kinds, error))
        return false;
    return each(
        [&](size_t i, const JournalEntry& listed) {
            if (NotWritten(header, listed) || twice.later.count(i) != 0)
                return;
            const auto merged = twice.merged.find(i);
            TakeBackFile file{merged != twice.merged.end() ? merged->second : listed,
                              FullName(header, listed), {}};
            const auto held = system.readExactTimes(file.fullName, kinds, nullptr);
            file.judgement = held ? JudgeRestore(file.entry, *held, clock)
                                  : RestoreJudgement{RestoreStep::Open, {}, {}};
            visit(file);
        },
        error);
}

namespace {

// Gives one file back the earlier times of the kinds its judgement gives back.
RestoreFailure GiveBack(const TakeBackFile& file, SystemCalls& system)
{
    ExactTimes times;
    for (const auto& row : kTimeKinds)
        if (file.judgement.giveBack[row.kind])
            times[row.kind] = file.entry.before[row.kind];
    switch (system.writeExactTimes(file.fullName, times)) {
    case WriteFailure::None:
        return RestoreFailure::None;
    case WriteFailure::Open:
        return RestoreFailure::Open;
    case WriteFailure::SetTime:
        break;
    }
    return RestoreFailure::SetTime;
}

} // namespace

namespace {

// Gives back, file after file, what each can get back, and reports the others.
void TakeBackOne(const TakeBackFile& file, TakeBackCounts& counts, const ReportRestore& report,
                 SystemCalls& system)
{
    const RestoreJudgement& judgement = file.judgement;
    RestoreReport failure{RestoreFailure::None, judgement.changed};
    switch (judgement.step) {
    case RestoreStep::AlreadyBack:
        ++counts.alreadyBack;
        return;
    case RestoreStep::Open:
        failure.failure = RestoreFailure::Open;
        break;
    case RestoreStep::Restore:
    case RestoreStep::ChangedSince:
        if (judgement.giveBack != TimeKinds::None())
            failure.failure = GiveBack(file, system);
        if (failure.failure == RestoreFailure::None && judgement.step == RestoreStep::Restore) {
            ++counts.restored;
            return;
        }
        if (failure.failure == RestoreFailure::None)
            failure.failure = RestoreFailure::ChangedSince;
    }
    ++(failure.failure == RestoreFailure::ChangedSince ? counts.changedSince : counts.failed);
    report(failure, file.entry, file.fullName);
}

std::optional<TakeBackCounts> TakeBackEntries(const Journal& header, const EachEntry& each,
                                              const TakeBackClock& clock,
                                              const ReportRestore& report, std::string* error,
                                              SystemCalls& system)
{
    TakeBackCounts counts;
    const bool read = LookAtFiles(
        header, each, clock,
        [&](const TakeBackFile& file) { TakeBackOne(file, counts, report, system); }, error,
        system);
    if (!read)
        return std::nullopt;
    return counts;
}

} // namespace

TakeBackCounts TakeBackStart(const Journal& journal, const TakeBackClock& clock,
                             const ReportRestore& report, SystemCalls& system)
{
    std::string ignored;
    return TakeBackEntries(journal, EntriesOf(journal), clock, report, &ignored, system)
        .value_or(TakeBackCounts{});
}

bool ChangedNothing(const JournalFileReader& journal)
{
    return journal.header().complete && journal.storedFiles() == 0;
}

std::optional<TakeBackCounts> TakeBackJournal(const std::string& path, ExactTime now,
                                              const ReportRestore& report, std::string* error,
                                              SystemCalls& system)
{
    const auto journal = JournalFileReader::Open(path, error, system);
    if (!journal)
        return std::nullopt;
    const auto counts = TakeBackEntries(
        journal->header(),
        [&](const EntryVisitor& visit, std::string* failed) {
            return journal->forEach(visit, failed);
        },
        {journal->header().started, now}, report, error, system);
    if (!counts)
        return std::nullopt;
    error->clear();
    MarkTakenBack(path, counts->failed == 0 ? TakenBack::Wholly : TakenBack::Partly, error,
                  system);
    return counts;
}

} // namespace kairon::filetimes
