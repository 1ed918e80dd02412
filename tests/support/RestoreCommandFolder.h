#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "restore/RestoreCommand.h"
#include "support/StartOnFiles.h"
#include "support/TempFolder.h"

namespace kairon::support {

// A fresh current folder for the restore command's tests: Starts made on files in it, and
// the command run on their journals with what it printed kept in out and err.
class RestoreCommandFolder : public TempFolderTest {
  protected:
    using Texts = std::vector<std::string>;

    RestoreCommandFolder() : TempFolderTest("kairon-restore", MakeCurrent::Yes) {}

    std::string Start(const Texts& names, const std::string& newDate)
    {
        return StartOnFiles(names, newDate, {}, stateFolder(), Reporter());
    }
    // A Start whose rows name the files with these New dates.
    std::string Start(const Texts& names, const Texts& newDates)
    {
        return StartOnFiles(names, newDates, {}, stateFolder(), Reporter());
    }

    // Runs the command at the clock's time (now when none is set); its exit code, and what
    // it printed in out and err.
    int Run(const Texts& arguments)
    {
        std::ostringstream outText, errText;
        const int code = restore::RunRestore(
            arguments, stateFolder(), clock.value_or(filetimes::CurrentTime()), outText, errText);
        out = outText.str();
        err = errText.str();
        return code;
    }

    std::string out, err;
    std::optional<filetimes::ExactTime> clock;
};

} // namespace kairon::support
