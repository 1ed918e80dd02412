#pragma once

#include <string>
#include <string_view>

// The one boundary between the program's UTF-8 texts and the Wide (UTF-16) calls of
// Windows, for the file layer and the window alike.
namespace kairon::filetimes {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

} // namespace kairon::filetimes
