#include "filetimes/TakeBack.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "filetimes/FileDates.h"
#include "filetimes/FilePool.h"
#include "filetimes/FileTimeRules.h"
#include "filetimes/OpenFolders.h"
#include "filetimes/PhaseTrace.h"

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
    // By entry: every time its file held when asked for its identity (in the same look),
    // and that identity; nullopt (and none) for a file that failed the open test, or an entry
    // passed over.
    std::vector<std::optional<ExactTimes>> held;
    std::vector<FileIdentity> identities;
};

// Asks each entry's file for its identity and its times (an entry passed over, or whose
// file cannot be opened, has none and stands alone) and folds the entries of one file
// together.
bool FindFilesNamedTwice(SystemCalls& system, const Journal& header, const EachEntry& each,
                         FilesNamedTwice* twice, TimeKinds* kinds, std::string* error)
{
    std::vector<FileIdentity>& identities = twice->identities;
    // The files are asked in batches, each with its folders opened once; each folder is
    // listed once for all of them, as many as the journal has there.
    PassFolders pass;
    const bool counted = each(
        [&](size_t, const JournalEntry& entry) {
            if (!NotWritten(header, entry))
                pass.count(FullName(header, entry));
        },
        error);
    if (!counted)
        return false;
    constexpr size_t kBatch = 4096;
    std::vector<std::string> names;
    std::vector<size_t> named;
    const auto ask = [&] {
        const OpenFolders folders(
            names.size(), [&names](size_t j) -> const std::string& { return names[j]; }, system,
            &pass);
        const TimeKinds every{true, true, true};
        const auto identify = [&](size_t j) {
            twice->held[named[j]] =
                ReadExactTimes(folders.file(j), every, &identities[named[j]], system);
        };
        bool networkFiles = false;
        if (!names.empty() && WorthThePool(names.size(), names.front(), &networkFiles))
            PoolFor(networkFiles).parallelFor(names.size(), identify);
        else
            for (size_t j = 0; j < names.size(); ++j)
                identify(j);
        names.clear();
        named.clear();
    };
    const bool read = each(
        [&](size_t, const JournalEntry& entry) {
            for (const auto& row : kTimeKinds)
                if (entry.kinds[row.kind])
                    (*kinds)[row.kind] = true;
            identities.emplace_back();
            twice->held.emplace_back();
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

namespace {

// The look that told a file's identity and all its times, as its write goes by it.
PlannedWrite LookOf(const ExactTimes& held, const FileIdentity& identity)
{
    PlannedWrite look;
    look.identity = identity;
    look.before = held;
    look.lastAccess = held.lastAccess.value_or(ExactTime{});
    look.lastWrite = held.lastWrite.value_or(ExactTime{});
    return look;
}

// Hands visit each file of the journal once, in its order, judged by the one look at it
// that also told its identity; false with the reason in *error when the entries cannot be
// read.
bool EachFile(const Journal& header, const EachEntry& each, const TakeBackClock& clock,
              const std::function<void(TakeBackFile&& file)>& visit, std::string* error,
              SystemCalls& system)
{
    FilesNamedTwice twice;
    TimeKinds kinds = TimeKinds::None();
    {
        const PhaseTrace phase("take-back: look");
        if (!FindFilesNamedTwice(system, header, each, &twice, &kinds, error))
            return false;
    }
    return each(
        [&](size_t i, const JournalEntry& listed) {
            if (NotWritten(header, listed) || twice.later.count(i) != 0)
                return;
            const auto merged = twice.merged.find(i);
            TakeBackFile file{merged != twice.merged.end() ? merged->second : listed,
                              FullName(header, listed), {}, {}};
            const auto& held = twice.held[i];
            file.judgement = held ? JudgeRestore(file.entry, *held, clock)
                                  : RestoreJudgement{RestoreStep::Open, {}, {}};
            if (held)
                file.look = LookOf(*held, twice.identities[i]);
            visit(std::move(file));
        },
        error);
}

} // namespace

bool LookAtFiles(const Journal& header, const EachEntry& each, const TakeBackClock& clock,
                 const std::function<void(const TakeBackFile& file)>& visit, std::string* error,
                 SystemCalls& system)
{
    return EachFile(
        header, each, clock, [&](TakeBackFile&& file) { visit(file); }, error, system);
}

namespace {

// Gives one file back the earlier times of the kinds its judgement gives back.
RestoreFailure GiveBack(const TakeBackFile& file, SystemCalls& system)
{
    ExactTimes times;
    for (const auto& row : kTimeKinds)
        if (file.judgement.giveBack[row.kind])
            times[row.kind] = file.entry.before[row.kind];
    switch (WriteExactTimes(file.fullName, file.look, times, system)) {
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

// Gives one looked-at file back what it can get back: None when it got it all (or was back
// already), else the failure.
RestoreReport GiveBackWhatItCan(const TakeBackFile& file, SystemCalls& system)
{
    const RestoreJudgement& judgement = file.judgement;
    RestoreReport failure{RestoreFailure::None, judgement.changed};
    switch (judgement.step) {
    case RestoreStep::AlreadyBack:
        return failure;
    case RestoreStep::Open:
        failure.failure = RestoreFailure::Open;
        return failure;
    case RestoreStep::Restore:
    case RestoreStep::ChangedSince:
        if (judgement.giveBack != TimeKinds::None())
            failure.failure = GiveBack(file, system);
        if (failure.failure == RestoreFailure::None && judgement.step == RestoreStep::ChangedSince)
            failure.failure = RestoreFailure::ChangedSince;
    }
    return failure;
}

// Counts a file given back, and reports one that was not given back all its times.
void CountGivenBack(const TakeBackFile& file, const RestoreReport& result, TakeBackCounts& counts,
                    const ReportRestore& report)
{
    if (result.failure == RestoreFailure::None) {
        ++(file.judgement.step == RestoreStep::AlreadyBack ? counts.alreadyBack
                                                           : counts.restored);
        return;
    }
    ++(result.failure == RestoreFailure::ChangedSince ? counts.changedSince : counts.failed);
    report(result, file.entry, file.fullName);
}

// The files of a take-back, judged already, given back a batch at a time: on the file pool
// for a long batch (each file is its own work; the journal names each file once), counted
// and reported in the journal's order on this thread.
class GivingBack {
  public:
    static constexpr size_t kBatch = 4096;

    GivingBack(const ReportRestore& report, const ProgressTicks& ticks, SystemCalls& system)
        : m_report(report), m_ticks(ticks), m_system(system)
    {
    }

    void add(TakeBackFile&& file)
    {
        m_files.push_back(std::move(file));
        if (m_files.size() == kBatch)
            giveBack();
    }
    // Gives back the files added since the last batch.
    void giveBack()
    {
        if (m_files.empty())
            return;
        std::vector<RestoreReport> results(m_files.size());
        const auto work = [&](size_t i) { results[i] = GiveBackWhatItCan(m_files[i], m_system); };
        const auto use = [&](size_t i) {
            CountGivenBack(m_files[i], results[i], m_counts, m_report);
            m_ticks.done(++m_done);
        };
        bool networkFiles = false;
        if (WorthThePool(m_files.size(), m_files.front().fullName, &networkFiles)) {
            PoolFor(networkFiles).inOrder(m_files.size(), work, use);
        } else {
            for (size_t i = 0; i < m_files.size(); ++i) {
                work(i);
                use(i);
            }
        }
        m_files.clear();
    }
    const TakeBackCounts& counts() const { return m_counts; }

  private:
    const ReportRestore& m_report;
    const ProgressTicks& m_ticks;
    SystemCalls& m_system;
    std::vector<TakeBackFile> m_files;
    TakeBackCounts m_counts;
    size_t m_done = 0;
};

std::optional<TakeBackCounts> TakeBackEntries(const Journal& header, const EachEntry& each,
                                              const TakeBackClock& clock,
                                              const ReportRestore& report, std::string* error,
                                              SystemCalls& system, const ProgressTicks& ticks)
{
    const PhaseTrace phase("take-back: files");
    GivingBack givingBack(report, ticks, system);
    const bool read = EachFile(
        header, each, clock, [&](TakeBackFile&& file) { givingBack.add(std::move(file)); },
        error, system);
    // The files read before an unreadable entry are given back all the same.
    givingBack.giveBack();
    if (!read)
        return std::nullopt;
    return givingBack.counts();
}

} // namespace

TakeBackCounts TakeBackStart(const Journal& journal, const TakeBackClock& clock,
                             const ReportRestore& report, SystemCalls& system)
{
    std::string ignored;
    const ReportProgress untold;
    const ProgressTicks none(untold, PassStage::Write, 0);
    return TakeBackEntries(journal, EntriesOf(journal), clock, report, &ignored, system, none)
        .value_or(TakeBackCounts{});
}

bool ChangedNothing(const JournalFileReader& journal)
{
    return journal.header().complete && journal.storedFiles() == 0;
}

std::optional<TakeBackCounts> TakeBackJournal(const std::string& path, ExactTime now,
                                              const ReportRestore& report, std::string* error,
                                              SystemCalls& system, const ReportProgress& progress)
{
    const auto journal = [&] {
        const PhaseTrace phase("take-back: journal read");
        return JournalFileReader::Open(path, error, system);
    }();
    if (!journal)
        return std::nullopt;
    const ProgressTicks ticks(progress, PassStage::Write, journal->files());
    const auto counts = TakeBackEntries(
        journal->header(),
        [&](const EntryVisitor& visit, std::string* failed) {
            return journal->forEach(visit, failed);
        },
        {journal->header().started, now}, report, error, system, ticks);
    if (!counts)
        return std::nullopt;
    error->clear();
    MarkTakenBack(path, counts->failed == 0 ? TakenBack::Wholly : TakenBack::Partly, error,
                  system);
    return counts;
}

} // namespace kairon::filetimes
