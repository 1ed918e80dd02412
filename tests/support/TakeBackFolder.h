#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filetimes/TakeBack.h"
#include "support/Dates.h"
#include "support/StartOnFiles.h"
#include "support/SystemFiles.h"
#include "support/TempFolder.h"

namespace kairon::support {

// A fresh current folder for the take-back tests: files with times of their own, Start on
// them with one New date, and the take-back of its journal with its reports in `reports`.
class TakeBackFolderTest : public TempFolderTest {
  protected:
    TakeBackFolderTest() : TempFolderTest("kairon-takeback", MakeCurrent::Yes) {}

    // Files with their own times, nanoseconds included (Windows keeps them to 100 ns), none
    // of them a whole second.
    void MakeFiles(const std::vector<std::string>& names)
    {
        uint32_t nanoseconds = 123456789;
        for (const auto& name : names) {
            MakeFile(name, "bytes of " + name);
            SetHeld(name, At(UtcSecond(2011, 2, 3, 3, 5, 6), nanoseconds + 1),
                    At(UtcSecond(2012, 3, 4, 4, 6, 7), nanoseconds));
            nanoseconds += 1111;
        }
    }

    std::map<std::string, Held> HeldByAll(const std::vector<std::string>& names)
    {
        std::map<std::string, Held> held;
        for (const auto& name : names)
            held[name] = HeldBy(name);
        return held;
    }

    // Runs Start on the files with the one New date; the journal's path.
    std::string Start(const std::vector<std::string>& names, const std::string& newDate,
                      filetimes::TimeKinds kinds = {})
    {
        return StartOnFiles(names, newDate, kinds, stateFolder(), Reporter());
    }

    filetimes::ReportRestore RestoreReporter()
    {
        return [this](const filetimes::RestoreReport& failure, const filetimes::JournalEntry& entry,
                      const std::string&) {
            reports.push_back(filetimes::RestoreReportPhrase(failure) + entry.name);
        };
    }

    filetimes::TakeBackCounts TakeBack(const std::string& journal)
    {
        std::string error;
        const auto counts = filetimes::TakeBackJournal(journal, filetimes::CurrentTime(),
                                                       RestoreReporter(), &error);
        EXPECT_TRUE(counts.has_value()) << error;
        EXPECT_EQ(error, "");
        return counts.value_or(filetimes::TakeBackCounts{});
    }
};

} // namespace kairon::support
