#include "filetimes/FileDates.h"

#include <algorithm>
#include <exception>
#include <future>
#include <optional>
#include <tuple>

#include "filetimes/FilePool.h"
#include "filetimes/OpenFolders.h"
#include "filetimes/PhaseTrace.h"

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

namespace {

DateTimeValue BaseDateValue(const BaseDateSource& source, const FileName& name,
                            KeptBaseDates* kept)
{
    const auto fields = kept != nullptr ? kept->read(source, name) : source.read(name);
    if (!fields) {
        if (source.without == WithoutDate::Shows)
            throw NoBaseDate(source.noDate);
        throw EConvertError(source.noDate);
    }
    return EncodeDateTime(*fields);
}

// The folders of the rows' files, each held open for one batch over the rows.
OpenFolders FoldersOf(const PreviewRows& rows, SystemCalls& system)
{
    return OpenFolders(
        static_cast<size_t>(rows.count()),
        [&rows](size_t i) -> const std::string& { return rows.fileName(static_cast<int>(i)); },
        system);
}

} // namespace

std::optional<DateFields> KeptBaseDates::read(const BaseDateSource& source, const FileName& name)
{
    if (!source.readOnce)
        return source.read(name);
    auto& dates = m_dates[static_cast<size_t>(source.from)];
    {
        const std::lock_guard lock(m_mutex);
        const auto found = dates.find(name.whole());
        if (found != dates.end())
            return found->second;
    }
    // Read outside the lock: other threads read their files meanwhile.
    const auto date = source.read(name);
    const std::lock_guard lock(m_mutex);
    dates.emplace(name.whole(), date);
    return date;
}

DateTimeValue ReadBaseDateFrom(BaseDateFrom from, const std::string& fileName,
                               KeptBaseDates* kept)
{
    return BaseDateValue(SourceOf(from), fileName, kept);
}

DateTimeValue ReadBaseDateValue(const std::string& fileName)
{
    return ReadBaseDateFrom(BaseDateFrom::LastWrite, fileName);
}

namespace {

// Runs read(i) for every i in [0, count), ahead and on the file pool when the list is long
// enough, and use(i) on this thread for i in order, each once its read has been done: when
// use(i) runs, read(k) has returned for every k <= i.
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

void ReadBaseDatesAheadFrom(BaseDateFrom from, const PreviewRows& rows, const RowRecoder& make,
                            const std::function<void(int row, std::string& text)>& use,
                            SystemCalls& system, KeptBaseDates* kept)
{
    const BaseDateSource& source = SourceOf(from);
    const auto count = static_cast<size_t>(rows.count());
    std::vector<Made<std::string>> texts(count);
    const OpenFolders folders = FoldersOf(rows, system);
    ReadAheadInOrder(
        count, count > 0 ? rows.fileName(0) : std::string(),
        [&](size_t i) {
            texts[i].make([&] {
                try {
                    return make(static_cast<int>(i), BaseDateValue(source, folders.file(i), kept));
                } catch (const NoBaseDate& none) {
                    return none.text();
                }
            });
        },
        [&](size_t i) { use(static_cast<int>(i), texts[i].get()); });
}

void ReadBaseDatesAhead(const PreviewRows& rows, const RowRecoder& make,
                        const std::function<void(int row, std::string& text)>& use)
{
    ReadBaseDatesAheadFrom(BaseDateFrom::LastWrite, rows, make, use);
}

FilledRows FillPreviewRows(const std::vector<std::string>& entries, int32_t preselectIndex,
                           const FormatSettings& format, const ReportFailure& report,
                           SystemCalls& system, const ReportProgress& progress)
{
    const ProgressTicks ticks(progress, PassStage::Read, entries.size());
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
    const OpenFolders folders(
        count, [&entries](size_t k) -> const std::string& { return entries[k]; }, system);
    const auto read = [&](size_t j) {
        const size_t k = count - 1 - j;
        const FileDate date = system.readFileDate(folders.file(k), OpenFor::Read);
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
        ticks.done(j + 1);
    };
    ReadAheadInOrder(count, count > 0 ? entries.back() : std::string(), read, use);
    std::reverse(rows.begin(), rows.end());
    const int made = static_cast<int>(rows.size());
    if (made > 0)
        filled.selectedRow = keptAtPreselect > 0 ? made - keptAtPreselect : made - 1;
    return filled;
}

namespace {

// ReadAheadInOrder for work that asks the files nothing: on the pool for a local disk
// (many threads would only take turns on the cores).
void ComputeAheadInOrder(size_t count, const std::string& firstName,
                         const std::function<void(size_t)>& work,
                         const std::function<void(size_t)>& use)
{
    bool networkFiles = false;
    if (!WorthThePool(count, firstName, &networkFiles)) {
        for (size_t i = 0; i < count; ++i) {
            work(i);
            use(i);
        }
        return;
    }
    PoolFor(false).inOrder(count, work, use);
}

// Runs work(i) for every i in [0, count), ahead on the file pool when the list is long enough.
void ForEachFile(size_t count, const std::string& firstName,
                 const std::function<void(size_t)>& work)
{
    ReadAheadInOrder(count, firstName, work, [](size_t) {});
}

// What the write pass does with one row, decided before any file changes. A row whose source
// gave its file no base date (its New date says so) is Left as it is.
enum class RowStep { Write, Unopenable, Stop, Left };

struct RowPlan {
    RowStep step = RowStep::Write;
    DateFields local;
    TimeKinds kinds;
    std::optional<PlannedWrite> file; // for a Write row
    // For a Write row whose file other rows name too (the same identity): the index of that
    // file in StartPlan::sharedFiles and this row's place among its rows; -1 when the row
    // alone names its file.
    int sharedFile = -1;
    int placeInFile = -1;
    int entry = -1; // the file's journal entry, on the row that writes it first
};

// The Write rows that name one file, in row order: the write pass writes them one after the
// other, as if each were alone, in the work of the first of them.
struct SharedFile {
    std::vector<size_t> rows;
};

// The rows of a Start up to the one whose New date ends it (if any), with the journal of
// what the write pass will change.
struct StartPlan {
    std::vector<RowPlan> rows;
    std::vector<SharedFile> sharedFiles;
    std::exception_ptr stop; // the conversion error of a Stop row
    Journal journal;
    bool journalAsPlanned = true; // its entries as the looks made them, none merged
};

// Gathers the Write rows that name the same file into plan.sharedFiles.
void GatherRowsOfOneFile(StartPlan& plan)
{
    struct Named {
        FileIdentity identity;
        size_t row;
    };
    std::vector<Named> named;
    named.reserve(plan.rows.size());
    for (size_t i = 0; i < plan.rows.size(); ++i)
        if (plan.rows[i].step == RowStep::Write)
            named.push_back({plan.rows[i].file->identity, i});
    std::sort(named.begin(), named.end(), [](const Named& a, const Named& b) {
        return std::tie(a.identity.device, a.identity.number, a.row) <
               std::tie(b.identity.device, b.identity.number, b.row);
    });
    for (size_t first = 0, end = 0; first < named.size(); first = end) {
        end = first + 1;
        while (end < named.size() && named[end].identity == named[first].identity)
            ++end;
        if (end - first < 2)
            continue;
        SharedFile& shared = plan.sharedFiles.emplace_back();
        for (size_t k = first; k < end; ++k) {
            RowPlan& row = plan.rows[named[k].row];
            row.sharedFile = static_cast<int>(plan.sharedFiles.size() - 1);
            row.placeInFile = static_cast<int>(shared.rows.size());
            shared.rows.push_back(named[k].row);
        }
    }
}

// Gives each file one journal entry, on the first row that names it, however many rows
// name it: the take-back then judges the file once, by its times before the first row.
// True when that merged entries.
bool OneEntryPerFile(StartPlan& plan)
{
    std::vector<char> dropped(plan.journal.entries.size(), 0);
    for (const SharedFile& shared : plan.sharedFiles) {
        RowPlan& first = plan.rows[shared.rows[0]];
        for (size_t k = 1; k < shared.rows.size(); ++k) {
            RowPlan& later = plan.rows[shared.rows[k]];
            if (later.entry < 0)
                continue;
            if (first.entry < 0) {
                first.entry = later.entry;
            } else {
                MergeEntryOfOneFile(plan.journal.entries[static_cast<size_t>(first.entry)],
                                    plan.journal.entries[static_cast<size_t>(later.entry)]);
                dropped[static_cast<size_t>(later.entry)] = 1;
            }
            later.entry = -1;
        }
    }
    if (std::find(dropped.begin(), dropped.end(), 1) == dropped.end())
        return false;
    // The kept entries close up in place, in their order.
    std::vector<int> renumbered(dropped.size(), -1);
    size_t kept = 0;
    for (size_t k = 0; k < dropped.size(); ++k) {
        if (dropped[k])
            continue;
        renumbered[k] = static_cast<int>(kept);
        if (kept != k)
            plan.journal.entries[kept] = std::move(plan.journal.entries[k]);
        ++kept;
    }
    plan.journal.entries.resize(kept);
    for (RowPlan& row : plan.rows)
        if (row.entry >= 0)
            row.entry = renumbered[static_cast<size_t>(row.entry)];
    return true;
}

// Reads each row's New date and asks for its kinds, on this thread in FileList order, then
// looks at the files (ahead, on the file pool for a long list). A New date that cannot be
// read back ends the plan at its row, unless the file could not have been opened anyway
// (opening comes first): that row is Unopenable.
StartPlan PlanStart(const PreviewRows& rows, const OpenFolders& folders,
                    const std::function<TimeKinds()>& kinds, const FormatSettings& format,
                    int currentYear, const JournalPlace& place, const ReportProgress& progress,
                    std::optional<JournalStream>& stream)
{
    StartPlan plan;
    plan.journal.started = place.now;
    plan.journal.folder = place.currentFolder;
    const auto count = static_cast<size_t>(rows.count());
    const auto name = [&rows](size_t i) -> const std::string& {
        return rows.fileName(static_cast<int>(i));
    };
    std::vector<Made<DateFields>> locals(count);
    std::vector<char> left(count, 0);
    std::vector<size_t> unreadable;
    std::vector<std::exception_ptr> errors;
    ComputeAheadInOrder(
        count, count > 0 ? name(0) : std::string(),
        [&](size_t i) {
            const std::string& newDate = rows[static_cast<int>(i)].newDate;
            if (SourceWithoutDate(newDate) != nullptr) {
                left[i] = 1;
                return;
            }
            locals[i].make(
                [&] { return DecodeDateTime(ParsePreviewDate(newDate, format, currentYear)); });
        },
        [&](size_t i) {
            if (left[i])
                return;
            try {
                locals[i].get();
            } catch (const EConvertError&) {
                unreadable.push_back(i);
                errors.push_back(std::current_exception());
            }
        });
    std::vector<char> opens(unreadable.size());
    if (!unreadable.empty())
        ForEachFile(unreadable.size(), name(unreadable[0]), [&](size_t k) {
            opens[k] = folders.system().readFileDate(folders.file(unreadable[k]), OpenFor::Write)
                           .failure != ReadFailure::Open;
        });
    size_t end = count;
    for (size_t k = 0; k < unreadable.size(); ++k) {
        if (opens[k]) {
            end = unreadable[k] + 1;
            plan.stop = errors[k];
            break;
        }
    }
    plan.rows.resize(end);
    plan.journal.entries.reserve(end);
    for (size_t i = 0, k = 0; i < end; ++i) {
        RowPlan& row = plan.rows[i];
        if (k < unreadable.size() && unreadable[k] == i) {
            row.step = plan.stop && i + 1 == end ? RowStep::Stop : RowStep::Unopenable;
            ++k;
            continue;
        }
        if (left[i]) {
            row.step = RowStep::Left;
            continue;
        }
        row.local = locals[i].value;
        row.kinds = kinds();
    }
    // One look at each file gives the journal's times and what the write pass writes. The
    // UTC time of each date is made here, on this thread alone (see WrittenTimeOf). The
    // journal's lines go to its file meanwhile, a few thousand at a time.
    constexpr size_t kStreamEvery = 4096;
    const auto streamPlanned = [&] {
        if (stream)
            stream->planned(plan.journal.entries.data(), plan.journal.entries.size());
    };
    std::optional<PhaseTrace> looks(std::in_place, "Start: plan's looks");
    const ProgressTicks ticks(progress, PassStage::Read, end);
    ReadAheadInOrder(
        end, end > 0 ? name(0) : std::string(),
        [&](size_t i) {
            RowPlan& row = plan.rows[i];
            if (row.step == RowStep::Write)
                row.file = PlanFileWrite(folders.file(i), row.kinds, folders.system());
        },
        [&](size_t i) {
            ticks.done(i + 1);
            RowPlan& row = plan.rows[i];
            if (row.step != RowStep::Write)
                return;
            if (row.file)
                row.file->written = WrittenTimeOf(row.local, row.file->lastWrite);
            // A file with no UTC time for its date gets nothing written and needs no record.
            if (!row.file)
                row.step = RowStep::Unopenable;
            else if (row.file->written) {
                row.entry = static_cast<int>(plan.journal.entries.size());
                plan.journal.entries.push_back(
                    {name(i), row.kinds, *row.file->written, row.file->before, std::nullopt});
                // Entries never move: there is room for one a row.
                if (!stream)
                    stream.emplace(place.folder, plan.journal, row.kinds, end, folders.system());
                if (plan.journal.entries.size() % kStreamEvery == 0)
                    streamPlanned();
            }
        });
    looks.reset();
    streamPlanned();
    if (stream)
        stream->taken();
    GatherRowsOfOneFile(plan);
    plan.journalAsPlanned = !OneEntryPerFile(plan);
    return plan;
}

// The times a written file's file system stored (FAT keeps even seconds, and the day alone
// of a last access), which the take-back compares with what the file holds then: what the
// write itself learnt (its one read after writing, where the file system may round), or, for
// a file that several rows name, a read once its last row is written. This is the one place
// of Start that records them.
void RecordStoredTimes(SystemCalls& system, const FileName& name, const JournalEntry& entry,
                       const StoredTimes* written, std::optional<ExactTimes>* stored)
{
    *stored = written != nullptr ? std::optional(written->chosen)
                                 : ReadExactTimes(name.whole(), entry.kinds, nullptr, system);
}

// What the write pass did: one result per row that alone names its file, and per shared
// file one result per row of it.
struct WriteResults {
    std::vector<WriteFailure> alone;
    std::vector<std::vector<WriteFailure>> shared;

    WriteFailure of(const RowPlan& row, size_t i) const
    {
        if (row.sharedFile < 0)
            return alone[i];
        return shared[static_cast<size_t>(row.sharedFile)][static_cast<size_t>(row.placeInFile)];
    }
};

// What the write pass learnt of each row's file: for a row that alone names its file and
// had it written, what the file stored (for the refresh, and for the record of the Start);
// nullopt for every other row.
using StoredAfterWrite = std::vector<std::optional<StoredTimes>>;

// The write pass over the planned rows, ahead on the file pool for a long list, each file's
// failure reported in row order; a file the plan held open is let go once written.
// (*recorded)[k] gets the times stored for journal entry k when its file was written.
StoredAfterWrite WritePlannedDates(const PreviewRows& rows, const OpenFolders& folders,
                                   StartPlan& plan, const ReportFailure& report,
                                   std::vector<std::optional<ExactTimes>>* recorded,
                                   const ReportProgress& progress)
{
    const size_t count = plan.rows.size();
    const ProgressTicks ticks(progress, PassStage::Write, count);
    WriteResults results{std::vector<WriteFailure>(count, WriteFailure::None), {}};
    for (const SharedFile& shared : plan.sharedFiles)
        results.shared.emplace_back(shared.rows.size(), WriteFailure::None);
    // Slot i is filled by write(i) alone, and read by use(i) after it.
    StoredAfterWrite stored(static_cast<size_t>(rows.count()));
    const auto name = [&rows](size_t i) -> const std::string& {
        return rows.fileName(static_cast<int>(i));
    };
    // Each work(i) writes its own results only: a row's own slot, or for the first row of a
    // shared file that file's slots.
    const auto write = [&](size_t i) {
        const RowPlan& row = plan.rows[i];
        if (row.step != RowStep::Write || row.placeInFile > 0)
            return;
        const auto record = [&](const StoredTimes* written) {
            if (row.entry >= 0) {
                const auto k = static_cast<size_t>(row.entry);
                RecordStoredTimes(folders.system(), folders.file(i), plan.journal.entries[k],
                                  written, &(*recorded)[k]);
            }
        };
        if (row.sharedFile < 0) {
            results.alone[i] = WritePlannedTimes(folders.file(i), *row.file, row.kinds,
                                                 &stored[i].emplace(), folders.system());
            // The file's handle goes here, on the helper that wrote it: a few thousand
            // closes at the end of Start would keep the window waiting.
            plan.rows[i].file->held = HeldFile();
            if (results.alone[i] == WriteFailure::None)
                record(&*stored[i]);
            return;
        }
        // Each row of a file named more than once finds the file as the row before left
        // it, as in a pass of one file after the other: its own look at the file is made
        // again, and the last row's date is the one that stays.
        const auto file = static_cast<size_t>(row.sharedFile);
        const std::vector<size_t>& rowsOfFile = plan.sharedFiles[file].rows;
        for (size_t k = 0; k < rowsOfFile.size(); ++k) {
            const RowPlan& at = plan.rows[rowsOfFile[k]];
            results.shared[file][k] =
                WriteFileTimes(folders.file(rowsOfFile[k]), at.local, at.kinds, folders.system());
        }
        const auto& written = results.shared[file];
        if (std::find(written.begin(), written.end(), WriteFailure::None) != written.end())
            record(nullptr);
    };
    // use(i) may read the slots of a shared file whose first row came before i, which
    // ReadAheadInOrder allows: when use(i) runs, write(k) has returned for every k <= i.
    const auto use = [&](size_t i) {
        ticks.done(i + 1);
        const RowPlan& row = plan.rows[i];
        switch (row.step) {
        case RowStep::Write:
            break;
        case RowStep::Unopenable:
            report(FailureText(kErrorOpening, name(i)));
            return;
        case RowStep::Stop:
            std::rethrow_exception(plan.stop);
        case RowStep::Left:
            return;
        }
        const WriteFailure result = results.of(row, i);
        if (result != WriteFailure::None)
            stored[i].reset();
        switch (result) {
        case WriteFailure::None:
            break;
        case WriteFailure::Open:
            report(FailureText(kErrorOpening, name(i)));
            break;
        case WriteFailure::SetTime:
            report(FailureText(kErrorSettingTime, name(i)));
            break;
        }
    };
    ReadAheadInOrder(count, count > 0 ? name(0) : std::string(), write, use);
    return stored;
}

// The Old date that a planned row will show once its file holds what Start writes, made
// while the journal is flushed: the local date and its text.
struct ForeseenDate {
    ExactTime utc; // the last-write time the date was made from
    DateFields local;
    std::optional<std::string> text;
    // The text is the row's New date's: the date is the one read from it, and a date read
    // from a text has that text again.
    bool newDateText = false;

    bool hasText() const { return newDateText || text; }
    std::string takeText(const std::string& newDate)
    {
        return newDateText ? newDate : std::move(*text);
    }
};

std::vector<ForeseenDate> ForeseeOldDates(const PreviewRows& rows, const StartPlan& plan,
                                          const FormatSettings& format)
{
    // The local dates on this thread alone (the zone's conversion takes a lock that threads
    // would contend for), the texts that are no New date's on the pool.
    std::vector<ForeseenDate> foreseen(plan.rows.size());
    std::vector<char> dated(plan.rows.size(), 0);
    bool anyDated = false;
    for (size_t i = 0; i < plan.rows.size(); ++i) {
        const RowPlan& row = plan.rows[i];
        if (row.step != RowStep::Write || !row.file || !row.file->written)
            continue;
        const ExactTime utc = row.kinds.lastWrite ? *row.file->written : row.file->lastWrite;
        const FileDate date = LocalFileDate(utc);
        if (date.failure != ReadFailure::None)
            continue;
        foreseen[i].utc = utc;
        foreseen[i].local = date.local;
        // A date the clocks skip reads back later than the New date shows (02:30 as 03:30).
        foreseen[i].newDateText = row.kinds.lastWrite && date.local == row.local;
        dated[i] = !foreseen[i].newDateText;
        anyDated = anyDated || dated[i];
    }
    if (!anyDated)
        return foreseen;
    ComputeAheadInOrder(
        foreseen.size(), rows.count() > 0 ? rows.fileName(0) : std::string(),
        [&](size_t i) {
            if (!dated[i])
                return;
            Made<std::string> text;
            text.make([&] { return FormatPreviewDate(EncodeDateTime(foreseen[i].local), format); });
            if (!text.error)
                foreseen[i].text = std::move(text.value);
        },
        [](size_t) {});
    return foreseen;
}

// RefreshOldDates, each file opened as openFor says; a row with stored times (when given) has
// just been written by WritePlannedTimes, so its date is RefreshedFileDate's. A foreseen text
// (when given) stands for the text of the same date.
void Refresh(PreviewRows& rows, const OpenFolders& folders, OpenFor openFor,
             const FormatSettings& format, const ReportFailure& report,
             const StoredAfterWrite* stored, std::vector<ForeseenDate>* foreseen,
             const ReportProgress& progress)
{
    RowsUpdate update(rows);
    const auto count = static_cast<size_t>(rows.count());
    const ProgressTicks ticks(progress, PassStage::Read, count);
    struct Read {
        ReadFailure failure = ReadFailure::None;
        Made<std::string> text;
    };
    std::vector<Read> reads(count);
    ReadAheadInOrder(
        count, count > 0 ? rows.fileName(0) : std::string(),
        [&](size_t i) {
            const StoredTimes* written =
                stored != nullptr && (*stored)[i] ? &*(*stored)[i] : nullptr;
            ForeseenDate* ahead =
                foreseen != nullptr && i < foreseen->size() ? &(*foreseen)[i] : nullptr;
            // A file that stored just the time foreseen shows the foreseen text.
            if (written != nullptr && ahead != nullptr && ahead->hasText() &&
                ahead->utc == written->lastWrite) {
                reads[i].text.value = ahead->takeText(rows[static_cast<int>(i)].newDate);
                return;
            }
            const FileDate date = written != nullptr ? RefreshedFileDate(folders.file(i), *written)
                                                     : folders.system().readFileDate(
                                                           folders.file(i), openFor);
            reads[i].failure = date.failure;
            if (date.failure != ReadFailure::None)
                return;
            if (ahead != nullptr && ahead->hasText() && ahead->local == date.local)
                reads[i].text.value = ahead->takeText(rows[static_cast<int>(i)].newDate);
            else
                reads[i].text.make(
                    [&] { return FormatPreviewDate(EncodeDateTime(date.local), format); });
        },
        [&](size_t i) {
            ticks.done(i + 1);
            const int row = static_cast<int>(i);
            if (reads[i].failure != ReadFailure::None) {
                report(FailureText(ReadFailurePhrase(reads[i].failure), rows.fileName(row)));
                return;
            }
            rows.setOldDate(row, std::move(reads[i].text.get()));
        });
}

// Writes the journal's companion once the write pass is over: what each written file
// stored. Without it (a crash, a full disk) the take-back judges by what Start asked for.
// Its text is made here; it is written and flushed on a thread of its own, which the
// returned future waits for when it goes.
std::future<void> RecordJournalEnd(SystemCalls& system, const std::string& path,
                                   Journal& journal,
                                   std::vector<std::optional<ExactTimes>>& stored)
{
    for (size_t k = 0; k < stored.size(); ++k)
        journal.entries[k].stored = std::move(stored[k]);
    return std::async(std::launch::async, [&system, path, text = FormatStoredTimes(journal)] {
        std::string ignored;
        WriteStoredTimesText(path, text, &ignored, system);
    });
}

// The end of the write pass recorded in the journal however the pass ends: begun by begin()
// on the normal path, else as the scope is left, and waited for as the scope is left.
class JournalEnd {
  public:
    JournalEnd(SystemCalls& system, const std::optional<std::string>& path, Journal& journal,
               std::vector<std::optional<ExactTimes>>& recorded)
        : m_system(system), m_path(path), m_journal(journal), m_recorded(recorded)
    {
    }
    JournalEnd(const JournalEnd&) = delete;
    JournalEnd& operator=(const JournalEnd&) = delete;
    ~JournalEnd()
    {
        // Only after an error: that error goes on, and a companion that cannot be written
        // leaves the journal as a crash would (the take-back judges by what Start asked for).
        try {
            begin();
        } catch (const std::exception&) {
        }
    }

    // Begins writing the companion on a thread of its own (once).
    void begin()
    {
        if (m_path && !m_ending.valid())
            m_ending = RecordJournalEnd(m_system, *m_path, m_journal, m_recorded);
    }
    // Waits until the companion begun is on the disk.
    void wait()
    {
        if (m_ending.valid())
            m_ending.wait();
    }

  private:
    SystemCalls& m_system;
    const std::optional<std::string>& m_path;
    Journal& m_journal;
    std::vector<std::optional<ExactTimes>>& m_recorded;
    std::future<void> m_ending; // waits as it goes
};

} // namespace

void ApplyDates(PreviewRows& rows, const std::function<TimeKinds()>& kinds,
                const FormatSettings& format, int currentYear, const JournalPlace& place,
                const ReportFailure& report, std::string* journalPath, SystemCalls& system,
                const ReportProgress& progress)
{
    const PhaseTrace traced("Start");
    const OpenFolders folders = FoldersOf(rows, system);
    std::optional<JournalStream> stream;
    StartPlan plan = [&] {
        const PhaseTrace phase("Start: plan");
        return PlanStart(rows, folders, kinds, format, currentYear, place, progress, stream);
    }();
    // A Start that will change no file needs no journal. The rest of it is written and
    // flushed on a thread of its own while this thread and the pool make the refresh's
    // texts (both only read the plan). No file changes before it is on the disk.
    std::optional<std::string> journal;
    std::string error;
    std::future<std::optional<std::string>> writing;
    if (!plan.journal.entries.empty())
        writing = std::async(std::launch::async, [&] {
            return stream->finish(plan.journal, plan.journalAsPlanned, &error);
        });
    std::vector<ForeseenDate> foreseen = [&] {
        const PhaseTrace phase("Start: foresee");
        return ForeseeOldDates(rows, plan, format);
    }();
    if (writing.valid()) {
        const PhaseTrace phase("Start: journal flushed");
        journal = writing.get();
        if (!journal) {
            report(kJournalNotWritten + error);
            return;
        }
        if (journalPath != nullptr)
            *journalPath = *journal;
    }
    std::vector<std::optional<ExactTimes>> recorded(plan.journal.entries.size());
    JournalEnd end(system, journal, plan.journal, recorded);
    const StoredAfterWrite stored = [&] {
        const PhaseTrace phase("Start: writes");
        return WritePlannedDates(rows, folders, plan, report, &recorded, progress);
    }();
    // The companion goes to the disk while the rows are refreshed.
    end.begin();
    {
        const PhaseTrace phase("Start: refresh");
        Refresh(rows, folders, OpenFor::Write, format, report, &stored, &foreseen, progress);
    }
    const PhaseTrace phase("Start: journal's end");
    end.wait();
}

void RefreshOldDates(PreviewRows& rows, const FormatSettings& format, const ReportFailure& report,
                     SystemCalls& system, const ReportProgress& progress)
{
    Refresh(rows, FoldersOf(rows, system), OpenFor::TimesOnly, format, report, nullptr, nullptr,
            progress);
}

} // namespace kairon::filetimes
