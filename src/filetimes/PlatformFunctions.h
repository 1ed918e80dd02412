#pragma once

#include <memory>
#include <string>

#include "filetimes/SystemCalls.h"

// The calls of small files that each platform file makes beside those of FileTimes.h, for
// PlatformCalls: the same functions in posix.cpp and win32.cpp.
namespace kairon::filetimes {

// SystemCalls::openForReading, writeNewFile and fullPath on this platform.
std::unique_ptr<ReadableFile> OpenForReading(const std::string& path, std::string* error);
NewFile WriteNewFile(const std::string& path, const std::string& content, std::string* error);
std::string FullPath(const std::string& path);

} // namespace kairon::filetimes
