// The list file on arbitrary bytes: DecodeListFile against a reading written apart from
// it, then BuildFileList in both path styles against what its drops and its relative
// names promise.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "core/FileList.h"
#include "core/ListFile.h"

namespace kairon::fuzz {
namespace {

using Entries = std::vector<std::string>;

void AppendCodePoint(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UTF-16 units to UTF-8 up to the first NUL unit, an unpaired surrogate as U+FFFD.
std::string ReferenceUtf16(std::string_view bytes, bool bigEndian)
{
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        const char16_t unit = bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
        if (unit == 0)
            break;
        units += unit;
    }
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        const uint32_t u = units[i];
        const bool high = u >= 0xD800 && u < 0xDC00;
        const bool lowNext =
            i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000;
        if (high && lowNext) {
            AppendCodePoint(out, 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00u));
        } else {
            AppendCodePoint(out, u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
        }
    }
    return out;
}

Entries ReferenceLines(std::string_view text)
{
    Entries lines;
    std::string line;
    bool open = false; // a line has begun since the last break
    for (size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += text[i];
            open = true;
        }
    }
    if (open)
        lines.push_back(line);
    return lines;
}

bool IsUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        size_t n = lead < 0x80                   ? 1
                   : lead >= 0xC2 && lead < 0xE0 ? 2
                   : lead >= 0xE0 && lead < 0xF0 ? 3
                   : lead >= 0xF0 && lead < 0xF5 ? 4
                                                 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

Entries CheckDecode(std::string_view bytes)
{
    const Entries entries = DecodeListFile(bytes);
    Entries expected;
    bool utf16 = false;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        expected = ReferenceLines(bytes.substr(3));
    } else if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
        utf16 = true;
        expected = ReferenceLines(ReferenceUtf16(bytes.substr(2), bytes[0] == '\xFE'));
    } else {
        expected = ReferenceLines(bytes);
    }
    Require(entries == expected, "the entries are the lines of the text up to its first NUL");
    for (const auto& e : entries) {
        Require(e.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
                "no entry holds a line break or a NUL", e);
        Require(!utf16 || IsUtf8(e), "an entry decoded from UTF-16 is UTF-8", e);
    }
    return entries;
}

std::vector<std::string_view> Split(std::string_view s, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = s.find(separator, start);
        parts.push_back(s.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// A POSIX folder that getcwd could return: absolute, no empty, "." or ".." segment.
bool IsPlainFolder(std::string_view folder)
{
    if (folder.empty() || folder[0] != '/')
        return false;
    if (folder == "/")
        return true;
    for (const auto segment : Split(folder.substr(1), '/'))
        if (segment.empty() || segment == "." || segment == ".." ||
            segment.find('\0') != std::string_view::npos)
            return false;
    return true;
}

// The relative form, resolved against the base by climbing for its leading "..", names
// the entry again (some count of leading ".." climbs must, since the entry's own
// segments may begin with "..").
bool ResolvesTo(const std::string& relative, const std::string& base, const std::string& name)
{
    std::vector<std::string_view> folders = Split(base, '/'); // "", segments..., ""
    folders.erase(folders.begin());
    folders.pop_back();
    std::string_view rest = relative;
    for (size_t climbed = 0;; ++climbed) {
        std::string joined = "/";
        for (size_t i = 0; i + climbed < folders.size(); ++i)
            joined.append(folders[i]).push_back('/');
        if (joined + std::string(rest) == name)
            return true;
        if (climbed == folders.size() || rest.substr(0, 3) != "../")
            return false;
        rest.remove_prefix(3);
    }
}

bool HasAsciiDrive(const std::string& name)
{
    return (name.size() >= 2 && name[1] == ':' && static_cast<unsigned char>(name[0]) < 0x80) ||
           name.rfind("\\\\", 0) == 0;
}

void CheckBuild(const Entries& entries, size_t seed, PathStyle style, std::string base)
{
    const char separator = style == PathStyle::Windows ? '\\' : '/';
    const std::string program = entries.empty() ? "" : entries[seed % entries.size()];
    const std::string preselect = entries.empty() ? "" : entries[seed / 7 % entries.size()];
    const bool hasPreselect = seed % 3 != 0;
    const FileListBuild built = BuildFileList(
        entries, program, hasPreselect, preselect, [&] { return base; }, style);

    std::vector<std::string> kept;
    int32_t preselectIndex = 0;
    for (const auto& e : entries) {
        if (!e.empty() && e.back() == separator)
            continue;
        if (IsProgramEntry(e, program, style))
            continue;
        if (hasPreselect && e == preselect)
            preselectIndex = static_cast<int32_t>(kept.size());
        kept.push_back(e);
    }
    Require(built.entries.size() == kept.size(), "folders and the program's own file are dropped");
    Require(built.preselectIndex == preselectIndex,
            "the last entry equal to the name is preselected");
    if (base.back() != separator)
        base += separator;
    for (size_t i = 0; i < kept.size(); ++i) {
        const std::string& name = kept[i];
        const std::string& relative = built.entries[i];
        if (style == PathStyle::Posix) {
            if (name.empty() || name[0] != '/')
                Require(relative == name, "a relative name stays as it is", name);
            else if (IsPlainFolder(base))
                Require(ResolvesTo(relative, base, name), "the relative form names the same file",
                        name + " | " + base + " | " + relative);
        } else {
            // The current directory always has a drive; a name without one stays.
            if (HasAsciiDrive(base) && !HasAsciiDrive(name) &&
                (name.size() < 2 || static_cast<unsigned char>(name[0]) < 0x80))
                Require(relative == name, "a name without a drive stays as it is", name);
        }
    }
}

} // namespace
} // namespace kairon::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kairon;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto entries = fuzz::CheckDecode(bytes);
    // The first entry, when it looks like a folder, serves as the current directory too.
    const std::string first = entries.empty() ? "" : entries.front();
    fuzz::CheckBuild(entries, size, PathStyle::Posix, "/work/sub");
    if (fuzz::IsPlainFolder(first))
        fuzz::CheckBuild(entries, size, PathStyle::Posix, first);
    fuzz::CheckBuild(entries, size, PathStyle::Windows, "C:\\Work\\Sub");
    if (!first.empty())
        fuzz::CheckBuild(entries, size, PathStyle::Windows, first);
    return 0;
}
