/*
 * Measures names against the system's path limit and shortens those over it for display. The
 * helpers tell UTF-8 lead bytes from continuation bytes, so counts and cuts fall on whole
 * characters, while PathLength counts in the units of the given style.
 */
#include "core/NameLength.h"

namespace kairon {
namespace {

// Characters kept at each end of a name that is shortened.
constexpr size_t kKeptCharacters = 120;

bool IsContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

size_t CharacterCount(std::string_view text)
{
    size_t count = 0;
    for (const char byte : text)
        count += IsContinuation(byte) ? 0 : 1;
    return count;
}

// The offset after the first `count` characters; a cut never splits a character.
size_t AfterCharacters(std::string_view text, size_t count)
{
    size_t pos = 0;
    for (; pos < text.size(); ++pos)
        if (!IsContinuation(text[pos]) && count-- == 0)
            break;
    return pos;
}

// The offset of the last `count` characters.
size_t BeforeLastCharacters(std::string_view text, size_t count)
{
    size_t pos = text.size();
    while (pos > 0 && count > 0)
        if (!IsContinuation(text[--pos]))
            --count;
    return pos;
}

} // namespace

size_t PathLimit(PathStyle style)
{
    return style == PathStyle::Windows ? 32767 - 1 : 4096 - 1;
}

size_t PathLength(std::string_view name, PathStyle style)
{
    if (style == PathStyle::Posix)
        return name.size();
    size_t units = 0;
    for (const char byte : name) {
        const auto lead = static_cast<unsigned char>(byte);
        // A lead byte from 0xF0 on starts a character that needs a surrogate pair in UTF-16:
        // U+1F600 counts 2 units, U+00E9 only 1.
        units += (lead & 0xC0) == 0x80 ? 0 : (lead >= 0xF0 ? 2 : 1);
    }
    return units;
}

std::string ShownName(std::string_view name, PathStyle style)
{
    if (PathLength(name, style) <= PathLimit(style))
        return std::string(name);
    // The two ends cannot overlap: a well-formed name over the smaller limit, 4095 bytes, holds at
    // least 1024 characters, more than the 240 kept.
    const size_t headEnd = AfterCharacters(name, kKeptCharacters);
    const size_t tailStart = BeforeLastCharacters(name, kKeptCharacters);
    std::string shown(name.substr(0, headEnd));
    shown += "\u2026";
    shown += name.substr(tailStart);
    shown += " (" + std::to_string(CharacterCount(name)) + " characters)";
    return shown;
}

} // namespace kairon
