#pragma once

#include <string>
#include <vector>

// Other programs doing Start's writing over the same files, one date for all.
namespace kairon::bench {

// Writes the names, each ended by a zero byte, into a file that the peers read.
void WriteNameFile(const std::string& path, const std::vector<std::string>& names);

// Seconds taken by `xargs -0 touch -d DATE` over the names in the name file.
double TouchSeconds(const std::string& nameFile);

// Seconds taken by a Python loop of os.utime over the names in the name file (the loop
// alone, without the interpreter's start); negative when there is no python3.
double PythonUtimeSeconds(const std::string& nameFile);

} // namespace kairon::bench
