#pragma once

#include <memory>
#include <optional>
#include <string>

#include "filetimes/SystemCalls.h"

// The calls that each platform file makes for PlatformCalls beside those of FileTimes.h: the
// same functions in posix.cpp and win32.cpp.
namespace kairon::filetimes {

// SystemCalls::lookAtFile, setFileTimes and readFileTimes on this platform.
std::optional<PlannedWrite> LookAtFile(const FileName& name, TimeKinds kinds, bool identity,
                                       bool hold);
SetResult SetFileTimes(const FileName& name, const PlannedWrite& look, const ExactTimes& times);
std::optional<ExactTimes> ReadFileTimes(const FileName& name, const PlannedWrite& look,
                                        TimeKinds kinds);

// SystemCalls::openForReading, createNewFile and fullPath on this platform.
std::unique_ptr<ReadableFile> OpenForReading(const std::string& path, std::string* error);
std::unique_ptr<NewFileWriter> CreateNewFile(const std::string& path, std::string* error);
std::string FullPath(const std::string& path);

} // namespace kairon::filetimes
