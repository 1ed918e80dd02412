#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "behaviour/SystemEnvironment.h"

// The environment of the behaviour's tests: the files are real (a test's own folder), the
// rest is made up where a test sets it: the program's path and arguments, the clock, the
// random seed, the state folder, and the reads of the files' BaseDates.
namespace kairon::support {

class FakeEnvironment : public behaviour::SystemEnvironment {
  public:
    std::string program = "kairon";
    std::vector<std::string> arguments;
    std::optional<int> year;
    std::optional<filetimes::ExactTime> clock;
    uint32_t seed = 1;
    std::optional<std::string> state;
    // The reason the list file cannot be read, when set.
    std::optional<std::string> listFileError;
    // Replaces the reads of the files' BaseDates; with `ahead` set, the passes read ahead.
    std::function<DateTimeValue(const std::string&)> baseDate;
    // Replaces them for the sources other than the last write, when set.
    std::function<DateTimeValue(filetimes::BaseDateFrom, const std::string&)> otherDate;
    // The source of each read of a BaseDate or batch of them, in order.
    std::vector<filetimes::BaseDateFrom> sources;
    BaseDateBatchReader ahead;
    // The kinds each Start was handed, as it asked for them.
    std::vector<filetimes::TimeKinds> startedKinds;
    // Each prune as it was asked for: the folder and the time.
    std::vector<std::pair<std::string, filetimes::ExactTime>> prunes;

    // The system the behaviour is told it runs on, and what it wrote to standard output.
    behaviour::Platform system = behaviour::Platform::Linux;
    std::string standardOutput;

    behaviour::Platform platform() const override { return system; }
    void writeStandardOutput(const std::string& text) override { standardOutput += text; }
    std::string programPath() override { return program; }
    std::vector<std::string> programArguments() override { return arguments; }
    int currentYear() override { return year ? *year : SystemEnvironment::currentYear(); }
    filetimes::ExactTime now() override { return clock ? *clock : SystemEnvironment::now(); }
    // The steady clock, when set: each reading may move it on.
    std::function<int64_t()> steadyClock;
    int64_t steadyMilliseconds() override
    {
        return steadyClock ? steadyClock() : SystemEnvironment::steadyMilliseconds();
    }
    uint32_t randomSeed() override { return seed; }
    std::string stateFolder() override { return state ? *state : SystemEnvironment::stateFolder(); }
    std::optional<std::string> readListFile(const std::string& path, std::string* error) override
    {
        if (!listFileError)
            return SystemEnvironment::readListFile(path, error);
        *error = *listFileError;
        return std::nullopt;
    }
    DateTimeValue readBaseDate(filetimes::BaseDateFrom from, const std::string& name) override
    {
        sources.push_back(from);
        if (otherDate && from != filetimes::BaseDateFrom::LastWrite)
            return otherDate(from, name);
        return baseDate ? baseDate(name) : SystemEnvironment::readBaseDate(from, name);
    }
    bool readsAhead() const override { return ahead || (!baseDate && !otherDate); }
    void readBaseDatesAhead(filetimes::BaseDateFrom from, const PreviewRows& rows,
                            const RowRecoder& make,
                            const std::function<void(int, std::string&)>& use) override
    {
        sources.push_back(from);
        if (ahead)
            ahead(rows, make, use);
        else
            SystemEnvironment::readBaseDatesAhead(from, rows, make, use);
    }
    void applyDates(PreviewRows& rows, const std::function<filetimes::TimeKinds()>& kinds,
                    const FormatSettings& format, const filetimes::JournalPlace& place,
                    const filetimes::ReportFailure& report, std::string* journalPath,
                    const filetimes::ReportProgress& progress) override
    {
        startedKinds.push_back(kinds());
        SystemEnvironment::applyDates(rows, kinds, format, place, report, journalPath, progress);
    }
    void pruneJournals(const std::string& folder, filetimes::ExactTime time) override
    {
        prunes.emplace_back(folder, time);
        SystemEnvironment::pruneJournals(folder, time);
    }
};

} // namespace kairon::support
