#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/FileList.h"

// How long a name may be to be opened as a path, and how a longer one is shown.
namespace kairon {

// The longest path the system opens, in the units PathLength counts: 4095 bytes on POSIX
// (PATH_MAX with its terminating zero), 32766 UTF-16 units on Windows (a long path).
size_t PathLimit(PathStyle style);

// The length of a UTF-8 name as the system counts it: bytes on POSIX, UTF-16 units on
// Windows (a character outside the Basic Multilingual Plane takes two).
size_t PathLength(std::string_view name, PathStyle style);

// The name as a message shows it: unchanged when it is no longer than the path limit;
// otherwise its first and last characters around an ellipsis, then its length in
// characters, so that a name that can never be opened costs a message box no more than
// any other name.
std::string ShownName(std::string_view name, PathStyle style);

} // namespace kairon
