#pragma once

#include <string>
#include <vector>

namespace kairon {

// Splits a Windows command line by the platform's rule: blanks and control characters
// separate, double quotes group and are never part of an argument, an empty quoted
// argument is no argument. The first argument (the program) is dropped.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

} // namespace kairon
