#include "core/FileList.h"

#include <algorithm>
#include <string_view>

#include "core/NameLength.h"
#include "core/Utf8.h"

namespace kairon {
namespace {

char SeparatorOf(PathStyle style)
{
    return style == PathStyle::Windows ? '\\' : '/';
}

// Length of the UTF-8 sequence a lead byte opens; a stray byte counts as one.
size_t SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

// Decodes the code point at text[pos], or returns false when the bytes there are not UTF-8.
bool DecodeAt(std::string_view text, size_t pos, char32_t& code, size_t& length)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    length = SequenceLength(lead);
    if (length == 1) {
        code = lead;
        return lead < 0x80;
    }
    if (pos + length > text.size())
        return false;
    code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80)
            return false;
        code = (code << 6) | (next & 0x3F);
    }
    return true;
}

char32_t LowerLatinAndGreek(char32_t c)
{
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2))
        return c + 0x20;
    if (c == 0x130)
        return U'i';
    if (c == 0x178)
        return 0xFF;
    const bool evenPairs = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if ((evenPairs && c % 2 == 0) || (oddPairs && c % 2 == 1))
        return c + 1;
    if (c == 0x386)
        return 0x3AC;
    if (c >= 0x388 && c <= 0x38A)
        return c + 0x25;
    if (c == 0x38C)
        return 0x3CC;
    if (c == 0x38E || c == 0x38F)
        return c + 0x3F;
    return c;
}

char32_t LowerCyrillic(char32_t c)
{
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    if (c == 0x4C0)
        return 0x4CF;
    const bool evenPairs =
        (c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F);
    if ((evenPairs && c % 2 == 0) || (c >= 0x4C1 && c <= 0x4CE && c % 2 == 1))
        return c + 1;
    return c;
}

char32_t LowerLetter(char32_t c)
{
    if (c >= U'A' && c <= U'Z')
        return c + 0x20;
    return c < 0x400 ? LowerLatinAndGreek(c) : LowerCyrillic(c);
}

// Lowers the letters the comparisons of Windows names fold; bytes that are not UTF-8 stay.
std::string LowerForComparison(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        char32_t code = 0;
        size_t length = 1;
        const bool decoded = DecodeAt(text, pos, code, length);
        if (decoded && code < 0x10000) {
            AppendUtf8(out, LowerLetter(code));
        } else {
            // A stray byte stays as it is, and what follows it is read afresh.
            length = decoded ? length : 1;
            out.append(text.substr(pos, length));
        }
        pos += length;
    }
    return out;
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return LowerForComparison(a) == LowerForComparison(b);
}

std::string_view WindowsDrive(std::string_view name)
{
    if (name.size() >= 2 && name[0] == '\\' && name[1] == '\\') {
        size_t found = 0;
        for (size_t i = 0; i < name.size(); ++i) {
            if (name[i] == '\\' && ++found == 4)
                return name.substr(0, i);
        }
        return name;
    }
    // The drive letter is one character, which in UTF-8 may take several bytes.
    const size_t letter = name.empty() ? 0 : SequenceLength(static_cast<unsigned char>(name[0]));
    if (name.size() > letter && name[letter] == ':')
        return name.substr(0, letter + 1);
    return {};
}

struct SplitName {
    std::vector<std::string_view> segments;
    std::string_view fileName;
};

// Cuts a name into the folder segments after its drive and its file name.
SplitName SplitFolders(std::string_view name, size_t driveLength, PathStyle style)
{
    const size_t last = style == PathStyle::Windows ? name.find_last_of("\\:") : name.rfind('/');
    SplitName split;
    if (last == std::string_view::npos) {
        split.fileName = name;
        return split;
    }
    split.fileName = name.substr(last + 1);
    const char separator = SeparatorOf(style);
    // The folder part, less its drive; its segments are the texts between its separators.
    std::string_view folder = name.substr(0, last + 1);
    folder.remove_prefix(std::min(driveLength, folder.size()));
    size_t start = folder.find(separator);
    while (start != std::string_view::npos) {
        const size_t end = folder.find(separator, start + 1);
        if (end == std::string_view::npos)
            break;
        split.segments.push_back(folder.substr(start + 1, end - start - 1));
        start = end;
    }
    return split;
}

std::string JoinRelative(const SplitName& base, const SplitName& name, PathStyle style)
{
    const bool windows = style == PathStyle::Windows;
    size_t common = 0;
    while (common < base.segments.size() && common < name.segments.size() &&
           (windows ? SameIgnoringCase(base.segments[common], name.segments[common])
                    : base.segments[common] == name.segments[common]))
        ++common;
    const char separator = SeparatorOf(style);
    std::string result;
    for (size_t i = common; i < base.segments.size(); ++i)
        result.append("..").push_back(separator);
    for (size_t i = common; i < name.segments.size(); ++i)
        result.append(name.segments[i]).push_back(separator);
    result.append(name.fileName);
    return result;
}

std::string RelativeWindowsName(const std::string& name, const std::string& base)
{
    const std::string_view nameDrive = WindowsDrive(name);
    if (!SameIgnoringCase(nameDrive, WindowsDrive(base)))
        return name;
    // A drive without a backslash after it ("C:a.txt") is relative to that drive's own
    // current folder, which need not be the base; such a name keeps its form.
    const bool letterDrive = !nameDrive.empty() && nameDrive.back() == ':';
    if (letterDrive && (name.size() == nameDrive.size() || name[nameDrive.size()] != '\\'))
        return name;
    const size_t baseDrive = WindowsDrive(base).size();
    return JoinRelative(SplitFolders(base, baseDrive, PathStyle::Windows),
                        SplitFolders(name, nameDrive.size(), PathStyle::Windows),
                        PathStyle::Windows);
}

std::string UpperAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

} // namespace

std::string RelativeName(const std::string& name, const std::string& base, PathStyle style)
{
    std::string relative;
    if (style == PathStyle::Windows)
        relative = RelativeWindowsName(name, base);
    else if (name.empty() || name[0] != '/')
        return name;
    else
        relative = JoinRelative(SplitFolders(base, 0, style), SplitFolders(name, 0, style), style);
    // Deep in the folder tree, a short name can take more "../" than the system opens.
    return PathLength(relative, style) <= PathLimit(style) ? relative : name;
}

bool IsFolderEntry(const std::string& entry, PathStyle style)
{
    return !entry.empty() && entry.back() == SeparatorOf(style);
}

bool IsProgramEntry(const std::string& entry, const std::string& programPath, PathStyle style)
{
    if (style == PathStyle::Posix)
        return entry == programPath;
    return UpperAscii(entry) == UpperAscii(programPath);
}

} // namespace kairon
