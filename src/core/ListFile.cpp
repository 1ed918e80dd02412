/*
 * Turns the raw bytes of a list file into UTF-8 entries. The encoding is taken from the byte-order
 * mark first, then the bytes are cut at the first NUL in that encoding, and only then is the mark
 * dropped and the text converted and split into lines. ListTextEnd finds the cut for
 * DecodeListFile and can also serve a caller that is still reading the file. No state is kept
 * between calls.
 */
#include "core/ListFile.h"

#include <cstdint>

#include "core/Utf8.h"

namespace kairon {
namespace {

enum class Encoding { Bytes, Utf8, Utf16Le, Utf16Be };

bool StartsWith(std::string_view bytes, std::string_view mark)
{
    return bytes.substr(0, mark.size()) == mark;
}

Encoding DetectEncoding(std::string_view bytes)
{
    if (StartsWith(bytes, "\xEF\xBB\xBF"))
        return Encoding::Utf8;
    if (StartsWith(bytes, "\xFF\xFE"))
        return Encoding::Utf16Le;
    if (StartsWith(bytes, "\xFE\xFF"))
        return Encoding::Utf16Be;
    return Encoding::Bytes;
}

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Converts UTF-16 without a NUL unit to UTF-8; an odd trailing byte is dropped.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    const auto unitAt = [&](size_t i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        return static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    };
    const size_t units = bytes.size() / 2;
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < units; ++i) {
        const char16_t unit = unitAt(i);
        if (IsHighSurrogate(unit) && i + 1 < units && IsLowSurrogate(unitAt(i + 1))) {
            const char16_t low = unitAt(++i);
            // Each surrogate carries ten bits of the value above 0x10000: D83D DE00 gives 0x10000
            // + (0x3D << 10) + 0x200 = 0x1F600.
            AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (low - 0xDC00));
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        // Skipping the LF keeps CR LF one line end, while blank lines stay as empty entries:
        // "a\r\n\r\nb" gives "a", "" and "b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

} // namespace

std::vector<std::string> DecodeListFile(std::string_view bytes,
                                        const CodePageDecoder& fromSystemCodePage)
{
    const Encoding encoding = DetectEncoding(bytes);
    // Without a NUL, npos keeps all the bytes. No mark holds a zero byte and the UTF-16 search
    // starts behind its mark, so the cut leaves the mark whole and the substr calls below stay in
    // range.
    bytes = bytes.substr(0, ListTextEnd(bytes));
    switch (encoding) {
    case Encoding::Utf8:
        return SplitLines(bytes.substr(3));
    case Encoding::Utf16Le:
        return SplitLines(Utf16ToUtf8(bytes.substr(2), false));
    case Encoding::Utf16Be:
        return SplitLines(Utf16ToUtf8(bytes.substr(2), true));
    case Encoding::Bytes:
        break;
    }
    if (fromSystemCodePage)
        return SplitLines(fromSystemCodePage(bytes));
    return SplitLines(bytes);
}

size_t ListTextEnd(std::string_view bytes, size_t from)
{
    // The mark is looked for at the start of bytes on each call, so a caller reading in pieces
    // must pass everything read so far, not just the new piece.
    const Encoding encoding = DetectEncoding(bytes);
    if (encoding != Encoding::Utf16Le && encoding != Encoding::Utf16Be)
        return bytes.find('\0', from);
    // Units start after the two bytes of the mark; a unit cut by the last piece is looked
    // at again from its first byte.
    for (size_t i = from < 2 ? 2 : from - (from % 2); i + 1 < bytes.size(); i += 2)
        if (bytes[i] == '\0' && bytes[i + 1] == '\0')
            return i;
    return std::string_view::npos;
}

} // namespace kairon
