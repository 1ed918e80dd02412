#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "filetimes/SystemCalls.h"
#include "filetimes/TimeKinds.h"

// kairon-restore: lists the journals of Start and takes one back after the window closed.
namespace kairon::restore {

// Runs the command with its arguments (argument 1 first) on the journals of stateFolder;
// what it reports goes to out, its errors to err. Returns the exit code: 0 when every file
// was given back its times or left as reported, 1 otherwise. now is the clock as the command
// starts, by which it tells a read since Start.
int RunRestore(const std::vector<std::string>& arguments, const std::string& stateFolder,
               filetimes::ExactTime now, std::ostream& out, std::ostream& err,
               filetimes::SystemCalls& system = filetimes::PlatformCalls());

} // namespace kairon::restore
