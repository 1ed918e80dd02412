#include "restore/RestoreCommand.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "filetimes/FileDates.h"
#include "filetimes/Journal.h"
#include "filetimes/TakeBack.h"

namespace kairon::restore {
namespace {

using namespace filetimes;

// Why StateFolder() found no folder, in the platform's terms.
const char* NoStateFolderText()
{
    return kPathStyle == PathStyle::Windows
               ? "There is no folder for Kairon's journals: LOCALAPPDATA is not set."
               : "There is no folder for Kairon's journals: neither XDG_STATE_HOME nor HOME is "
                 "set, and the user has no home folder in the password database.";
}

constexpr const char* kUsage =
    "Usage: kairon-restore                      list the journals of Start\n"
    "       kairon-restore [--dry-run] last     take back the newest Start not yet taken back\n"
    "       kairon-restore [--dry-run] JOURNAL  take back the Start of that journal\n";

// A name on one line of its own: control characters (a line break, too) as %XX, and '%'
// itself as %25, so that every printed name stands for one name only.
std::string OneLine(const std::string& name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || byte == '%')
            text += {'%', kHex[byte >> 4], kHex[byte & 0xF]};
        else
            text += c;
    }
    return text;
}

// A journal's time as the local clock showed it, with the zone's offset from UTC then
// ("2024-01-05 11:30:12 UTC+01:00"); in UTC where the local calendar cannot show it.
std::string WhenText(ExactTime time)
{
    const auto local = LocalClockAt(time);
    if (!local)
        return UtcText(time, "%04d-%02u-%02u %02d:%02d:%02d UTC");
    const DateFields& f = local->fields;
    const int offset = std::abs(local->offsetMinutes);
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u UTC%c%02d:%02d", f.year,
                  f.month, f.day, f.hour, f.minute, f.second,
                  local->offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

std::string KindsText(TimeKinds kinds)
{
    std::string text;
    for (const auto& row : kTimeKinds)
        if (kinds[row.kind])
            text += (text.empty() ? "" : ", ") + std::string(row.restoreWord);
    return text.empty() ? "no time" : text;
}

std::string FileName(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* TakenBackText(TakenBack takenBack)
{
    switch (takenBack) {
    case TakenBack::No:
        break;
    case TakenBack::Partly:
        return "partly taken back";
    case TakenBack::Wholly:
        return "taken back";
    }
    return "not taken back";
}

int ListAll(SystemCalls& system, const std::string& folder, std::ostream& out)
{
    const auto journals = ListJournals(folder, system);
    if (journals.empty()) {
        out << "No journals in " << OneLine(folder) << ".\n";
        return 0;
    }
    out << "Journals in " << OneLine(folder) << ", oldest first:\n";
    for (const auto& journal : journals) {
        const auto summary = ReadJournalSummary(journal.path, system);
        out << FileName(journal.path) << "  " << WhenText(journal.started) << "  ";
        if (summary)
            out << summary->files << (summary->files == 1 ? " file  " : " files  ")
                << KindsText(summary->kinds);
        else
            out << "damaged";
        out << "  " << TakenBackText(journal.takenBack) << '\n';
    }
    return 0;
}

// Whether `last` takes the journal: not one whose Start changed no file, nor one that cannot
// be read (cut off by a crash, say); each of those is named with a line saying why.
bool WorthTakingBack(SystemCalls& system, const JournalFile& journal, std::ostream& out)
{
    std::string error;
    const auto read = JournalFileReader::Open(journal.path, &error, system);
    if (read && !ChangedNothing(*read))
        return true;
    out << "Skipped " << OneLine(FileName(journal.path)) << ": "
        << (read ? "its Start changed no file." : error) << '\n';
    return false;
}

// The newest journal not wholly taken back whose Start changed files.
std::optional<std::string> LastJournal(SystemCalls& system, const std::string& folder,
                                       std::ostream& out, std::ostream& err)
{
    const auto journals = ListJournals(folder, system);
    bool skipped = false;
    for (auto it = journals.rbegin(); it != journals.rend(); ++it) {
        if (it->takenBack == TakenBack::Wholly)
            continue;
        if (WorthTakingBack(system, *it, out))
            return it->path;
        skipped = true;
    }
    if (journals.empty())
        err << "No journals in " << OneLine(folder) << ".\n";
    else if (skipped)
        err << "No journal in " << OneLine(folder) << " is left to take back.\n";
    else
        err << "Every journal in " << OneLine(folder) << " has been taken back already.\n";
    return std::nullopt;
}

// The journal an argument names: "last", a path, or a file name in the state folder.
std::optional<std::string> JournalNamed(SystemCalls& system, const std::string& argument,
                                        const std::string& folder, std::ostream& out,
                                        std::ostream& err)
{
    if (argument == "last")
        return LastJournal(system, folder, out, err);
    if (FileExists(argument))
        return argument;
    for (const auto& journal : ListJournals(folder, system))
        if (FileName(journal.path) == argument)
            return journal.path;
    err << "No journal \"" << OneLine(argument) << "\" here or in " << OneLine(folder) << ".\n";
    return std::nullopt;
}

std::string DryRunPhrase(const RestoreJudgement& judgement)
{
    switch (judgement.step) {
    case RestoreStep::Restore:
        return "Would restore ";
    case RestoreStep::AlreadyBack:
        return "Already as before: ";
    case RestoreStep::ChangedSince:
        return RestoreReportPhrase({RestoreFailure::ChangedSince, judgement.changed});
    case RestoreStep::Open:
        break;
    }
    return kErrorOpening;
}

int DryRun(SystemCalls& system, const std::string& path, ExactTime now, std::ostream& out,
           std::ostream& err)
{
    std::string error;
    const auto journal = JournalFileReader::Open(path, &error, system);
    int cannot = 0;
    const auto show = [&](const TakeBackFile& file) {
        cannot += file.judgement.step == RestoreStep::Open ? 1 : 0;
        out << DryRunPhrase(file.judgement) << OneLine(file.fullName) << '\n';
    };
    const auto each = [&](const EntryVisitor& visit, std::string* failed) {
        return journal->forEach(visit, failed);
    };
    if (!journal ||
        !LookAtFiles(journal->header(), each, {journal->header().started, now}, show, &error,
                     system)) {
        err << OneLine(path) << ": " << error << '\n';
        return 1;
    }
    const TakenBack takenBack = TakenBackState(path, system);
    out << "Nothing was changed (dry run"
        << (takenBack == TakenBack::No ? "" : std::string("; ") + TakenBackText(takenBack) +
                                                   " already")
        << ").\n";
    return cannot == 0 ? 0 : 1;
}

int TakeBack(SystemCalls& system, const std::string& path, ExactTime now, std::ostream& out,
             std::ostream& err)
{
    std::string error;
    const auto report = [&out](const RestoreReport& failure, const JournalEntry&,
                               const std::string& fullName) {
        out << RestoreReportPhrase(failure) << OneLine(fullName) << '\n';
    };
    const auto counts = TakeBackJournal(path, now, report, &error, system);
    if (!counts) {
        err << OneLine(path) << ": " << error << '\n';
        return 1;
    }
    if (!error.empty())
        err << "The journal could not be marked as taken back: " << error << '\n';
    out << counts->restored << " restored, " << counts->alreadyBack << " already as before, "
        << counts->changedSince << " left as they are, " << counts->failed
        << " could not be restored.\n";
    if (counts->failed > 0)
        out << "Partly taken back: \"kairon-restore last\" tries the files that could not be "
               "restored again.\n";
    return counts->failed == 0 ? 0 : 1;
}

} // namespace

int RunRestore(const std::vector<std::string>& arguments, const std::string& stateFolder,
               ExactTime now, std::ostream& out, std::ostream& err, SystemCalls& system)
{
    bool dryRun = false;
    std::vector<std::string> rest;
    for (const auto& argument : arguments) {
        if (argument == "--dry-run")
            dryRun = true;
        else if (argument == "--help" || argument == "-h" ||
                 (argument == "/?" && kPathStyle == PathStyle::Windows)) {
            out << kUsage;
            return 0;
        } else
            rest.push_back(argument);
    }
    if (rest.size() > 1 || (rest.empty() && dryRun)) {
        err << kUsage;
        return 1;
    }
    if (stateFolder.empty()) {
        err << NoStateFolderText() << '\n';
        return 1;
    }
    if (rest.empty())
        return ListAll(system, stateFolder, out);
    const auto path = JournalNamed(system, rest[0], stateFolder, out, err);
    if (!path)
        return 1;
    return dryRun ? DryRun(system, *path, now, out, err) : TakeBack(system, *path, now, out, err);
}

} // namespace kairon::restore
