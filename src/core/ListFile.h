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

// Where the text of a list file ends: the offset of its first NUL in the list's encoding
// (a zero byte, or a zero unit after a UTF-16 mark), looked for from offset `from` on, so
// that a file read piece by piece is scanned once; npos when bytes holds no NUL yet.
size_t ListTextEnd(std::string_view bytes, size_t from = 0);

} // namespace kairon
