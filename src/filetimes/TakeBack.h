#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "filetimes/Journal.h"
#include "filetimes/PassProgress.h"

// Taking back a Start from its journal: each file gets back the times that Start wrote
// into it, kind by kind, unless something else has changed that kind since.
namespace kairon::filetimes {

// What taking back a Start finds in one file.
enum class RestoreStep {
    Restore,      // some written time still holds what Start left there: it gets its earlier one
    AlreadyBack,  // every written time holds what was there before
    ChangedSince, // some written time holds neither: that kind is left, the others given back
    Open,         // the file fails the open test (deleted, read-only, no right)
};

// The file's kinds as taking back treats them.
struct RestoreJudgement {
    RestoreStep step = RestoreStep::AlreadyBack;
    TimeKinds giveBack = TimeKinds::None(); // written back
    TimeKinds changed = TimeKinds::None();  // left as they are, and reported
};

// The two instants that date a read since Start: when the Start began and now.
struct TakeBackClock {
    ExactTime started, now;
};

// How taking back treats one file that holds the times `held` now (the entry's kinds).
// A kind is given back when it holds what the file system stored for Start (what Start
// asked for, within the coarsest rounding of a file system, when that was not recorded).
// A last access that a read has moved since (to a time between a day before the Start began
// and a day after now: the clock at the read, or its day where only the day is kept) is
// given back too: a read changes nothing worth keeping against the user's wish. Any other
// time is a change by something else, left as it is.
RestoreJudgement JudgeRestore(const JournalEntry& entry, const ExactTimes& held,
                              const TakeBackClock& clock);

// Which failure befell a file that was not given back all its times.
enum class RestoreFailure { None, ChangedSince, Open, SetTime };

inline constexpr const char* kChangedSince = "Changed since Start, left as it is";
inline constexpr const char* kTakeBackUnfinished =
    "Not every file could be given back its times. Ctrl+Z tries those files again.";

// One file that was not given back all its times.
struct RestoreReport {
    RestoreFailure failure = RestoreFailure::None;
    TimeKinds changed = TimeKinds::None(); // ChangedSince: the kinds left as they are
};

// The phrase that reports a file (then its name): "Changed since Start, left as it is (last
// write): ", "Error opening ", "Error setting time of ".
std::string RestoreReportPhrase(const RestoreReport& report);

// One file of a journal as taking back finds it: the entry (the entries of one file, under
// any of its names, merged into the first), its full path, what is to be done and what the
// one look at it found (its identity and times), which its write goes by.
struct TakeBackFile {
    JournalEntry entry;
    std::string fullName;
    RestoreJudgement judgement;
    PlannedWrite look;
};

// The entries of a journal handed to visit in order, as often as asked: a journal in
// memory (EntriesOf) or one read from its file (JournalFileReader::forEach); false with the
// reason in *error when they cannot be read.
using EachEntry = std::function<bool(const EntryVisitor& visit, std::string* error)>;
EachEntry EntriesOf(const Journal& journal);

// Looks at every file of a journal (header: when, where, whether complete) without changing
// any, handing each to visit in the journal's order, each file once however many names the
// journal gives it; a file that the Start recorded as not written (its write failed and put
// its times back) is left out. Each file is looked at once, as its identity is asked, before
// the first is handed to visit; holds its identity and times for each entry, not the entries.
// False with the reason in *error when the entries cannot be read.
bool LookAtFiles(const Journal& header, const EachEntry& each, const TakeBackClock& clock,
                 const std::function<void(const TakeBackFile& file)>& visit, std::string* error,
                 SystemCalls& system = PlatformCalls());

// Shows one file that was not given back all its times: the entry (with its FileList name)
// and the file's full path.
using ReportRestore = std::function<void(const RestoreReport& report, const JournalEntry& entry,
                                         const std::string& fullName)>;

struct TakeBackCounts {
    int restored = 0;     // given back their times
    int alreadyBack = 0;  // found with their earlier times (taken back before, say)
    int changedSince = 0; // a kind changed since was left as it is (the others given back)
    int failed = 0;       // could not be opened or written: a later take-back retries them
};

// Takes back the Start of the journal (the files of a long journal several at a time, on
// the file pool); every file that was not given back all its times is reported, in the
// journal's order, and the work goes on with the next.
TakeBackCounts TakeBackStart(const Journal& journal, const TakeBackClock& clock,
                             const ReportRestore& report, SystemCalls& system = PlatformCalls());

// True when the journal's Start recorded that it changed no file: nothing to take back.
bool ChangedNothing(const JournalFileReader& journal);

// Reads the journal at path, takes its Start back and marks it as taken back: wholly, or
// partly when files could not be given back their times (a later take-back retries them);
// nullopt with the reason in *error when the journal cannot be read (nothing is changed
// then). When the mark cannot be written, *error says why and the counts are still
// returned; otherwise *error is left empty. now is the clock as the take-back begins: a read
// since Start moved a last access to before it. The files given back are told to progress.
std::optional<TakeBackCounts> TakeBackJournal(const std::string& path, ExactTime now,
                                              const ReportRestore& report, std::string* error,
                                              SystemCalls& system = PlatformCalls(),
                                              const ReportProgress& progress = {});

} // namespace kairon::filetimes
