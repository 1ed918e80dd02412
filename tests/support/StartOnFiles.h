#pragma once

#include <string>
#include <utility>
#include <vector>

#include "filetimes/FileDates.h"
#include "filetimes/FileTimes.h"
#include "support/Dates.h"

// Start as the window runs it, on rows that name the test's files, for the tests of the
// journal, the take-back and the restore command.
namespace kairon::support {

// Runs Start on rows naming the files (Old date "old"), each with its New date in
// SlashFormat() in 2024, journals kept in stateFolder; the journal's path ("" when none).
inline std::string StartOnFiles(const std::vector<std::string>& names,
                                const std::vector<std::string>& newDates,
                                filetimes::TimeKinds kinds, const std::string& stateFolder,
                                const filetimes::ReportFailure& report)
{
    std::vector<PreviewRow> made;
    for (size_t i = 0; i < names.size(); ++i)
        made.push_back({names[i], "old", newDates[i]});
    PreviewRows rows;
    rows.assign(std::move(made));
    std::string journal;
    filetimes::ApplyDates(
        rows, [kinds] { return kinds; }, SlashFormat(), 2024,
        {stateFolder, filetimes::CurrentTime(), filetimes::CurrentDirectory()}, report, &journal);
    return journal;
}

// The same with one New date for every file.
inline std::string StartOnFiles(const std::vector<std::string>& names, const std::string& newDate,
                                filetimes::TimeKinds kinds, const std::string& stateFolder,
                                const filetimes::ReportFailure& report)
{
    return StartOnFiles(names, std::vector<std::string>(names.size(), newDate), kinds, stateFolder,
                        report);
}

} // namespace kairon::support
