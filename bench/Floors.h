#pragma once

#include <ctime>
#include <string>
#include <vector>

// The least work each measured operation must do, written as bare loops over the files.
namespace kairon::bench {

// Reads the list file, splits it into lines and stats every file named; returns a checksum
// of the times so that the work cannot be left out.
long long ReadListAndStat(const std::string& listFile);

// Stats every file once.
long long StatEach(const std::vector<std::string>& names);

// Sets each file's last-write time (access time omitted) and stats it once.
long long SetTimesAndStat(const std::vector<std::string>& names,
                          const std::vector<struct timespec>& lastWrites);

// Start's own calls and nothing else: every file stat'ed, then each file's last-write time
// set (access time omitted), each of the two passes shared by as many threads as the machine
// has cores: what a program pays at least that reads every file's times before it writes any.
long long StatThenSetOnAllCores(const std::vector<std::string>& names,
                                const std::vector<struct timespec>& lastWrites);

// The last-write times of the files now.
std::vector<struct timespec> LastWriteTimes(const std::vector<std::string>& names);

} // namespace kairon::bench
