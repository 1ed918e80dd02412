#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kairon {

// Converts text in the system's code page to UTF-8 (the file layer's recoding pass).
using CodePageDecoder = std::function<std::string(std::string_view)>;

// Splits the bytes of a list file into its entries. A UTF-8 or UTF-16 (LE/BE) byte-order
// mark selects that encoding and the text is converted to UTF-8 (an unpaired surrogate
// becomes U+FFFD); without a mark the bytes are in the system code page and go through
// fromSystemCodePage (taken as they stand when it is empty).
// Lines end at CR, LF or CR LF; the text ends at its first NUL; no trailing empty entry.
std::vector<std::string> DecodeListFile(std::string_view bytes,
                                        const CodePageDecoder& fromSystemCodePage = {});

} // namespace kairon
