/*
 * Checks how DecodeListFile turns the raw bytes of a list file into UTF-8 entries and where
 * ListTextEnd says the text stops. Tables of small inputs cover byte-order marks, damaged UTF-16,
 * line breaks, NULs and the optional decoder for unmarked text; one large input covers size.
 * Utf16Bytes builds most of the UTF-16 inputs, so the expected entries can stand beside them as
 * plain UTF-8. The last test ties the two functions together: cutting a file at the offset
 * ListTextEnd gives must not change the entries decoded from it.
 */
#include "core/ListFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kairon {
namespace {

using Entries = std::vector<std::string>;

// Writes the mark and then two bytes per unit without checking surrogates, so a test can pass in
// broken pairs. The view carries its length, so NUL units inside it are written too. U+0416
// becomes 04 16 in big-endian order and 16 04 in little-endian order.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

TEST(DecodeListFileTest, ByteOrderMarkSelectsEncoding)
{
    // "C:\Grüße\Ж.txt", a line break, and G clef (U+1D11E, a surrogate pair in UTF-16).
    const std::u16string utf16 = u"C:\\Gr\u00FC\u00DFe\\\u0416.txt\r\n\U0001D11E";
    // The literal is split before "e" because a hex escape takes in every hex digit that follows:
    // "\x9Fe" would be read as one escape, not as byte 9F and a letter.
    const Entries expected = {"C:\\Gr\xC3\xBC\xC3\x9F"
                              "e\\\xD0\x96.txt",
                              "\xF0\x9D\x84\x9E"};
    // A mark counts when it is whole and at the very start: EF BB before "a" stays text, and so
    // does FF FE on a second line. With no decoder passed, unmarked bytes come back unchanged,
    // valid UTF-8 or not.
    const struct {
        const char* name;
        std::string bytes;
        Entries entries;
    } kCases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF" + expected[0] + "\r\n" + expected[1], expected},
        {"UTF-16 little-endian mark", Utf16Bytes(utf16, false), expected},
        {"UTF-16 big-endian mark", Utf16Bytes(utf16, true), expected},
        {"no mark: UTF-8 bytes stay", expected[0] + "\n" + expected[1], expected},
        {"no mark: bytes that are not UTF-8 stay",
         "C:\\\xE9t\xE9.txt\n\xFF\xFE",
         {"C:\\\xE9t\xE9.txt", "\xFF\xFE"}},
        {"a cut UTF-8 mark is text",
         "\xEF\xBB"
         "a\n",
         {"\xEF\xBB"
          "a"}},
        {"a mark only", "\xEF\xBB\xBF", {}},
        {"UTF-16 mark only", "\xFF\xFE", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeListFile(c.bytes), c.entries);
    }
}

TEST(DecodeListFileTest, Utf16Damage)
{
    // EF BF BD is U+FFFD, which takes the place of an unpaired surrogate and nothing else: the "z"
    // after a high surrogate survives. In D834 D834 DD1E the first unit is replaced and the other
    // two still pair up as U+1D11E. The last case has zero bytes in both byte orders, so a search
    // for a single zero byte would cut it short.
    const struct {
        const char* name;
        std::u16string text;
        std::string trailing;
        Entries entries;
    } kCases[] = {
        {"odd trailing byte dropped", u"ab", "\x41", {"ab"}},
        {"high surrogate before a letter", u"a\xD834z", "", {"a\xEF\xBF\xBDz"}},
        {"high surrogate at the end", u"a\xD834", "", {"a\xEF\xBF\xBD"}},
        {"lone low surrogate",
         u"\xDD1E"
         "b",
         "",
         {"\xEF\xBF\xBD"
          "b"}},
        {"two high surrogates then a low one",
         u"\xD834\xD834\xDD1E",
         "",
         {"\xEF\xBF\xBD\xF0\x9D\x84\x9E"}},
        {"NUL unit ends the text", std::u16string(u"a\nb") + u'\0' + u"c\nd", "", {"a", "b"}},
        {"zero bytes inside units end nothing", u"\x0100\x4100", "", {"\xC4\x80\xE4\x84\x80"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeListFile(Utf16Bytes(c.text, false) + c.trailing), c.entries);
        // The stray byte in trailing is added after the encoding, so it leaves an odd length in
        // either byte order.
        EXPECT_EQ(DecodeListFile(Utf16Bytes(c.text, true) + c.trailing), c.entries);
    }
}

TEST(DecodeListFileTest, LinesAndEnd)
{
    using namespace std::string_literals;
    // A break closes an entry, and text after the last break is one more entry only if it is not
    // empty. So "" gives no entries, "\r\n" gives one empty entry, and "\na\n\n\nb\n\n" gives six.
    // The s suffix is needed where the input holds a NUL, since a plain literal would end there
    // when made into a string.
    const struct {
        const char* name;
        std::string bytes;
        Entries entries;
    } kCases[] = {
        {"empty file", "", {}},
        {"no break", "a", {"a"}},
        {"CR LF, LF and CR mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"CR CR LF is two breaks", "a\r\r\nb", {"a", "", "b"}},
        {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
        {"break at the end adds nothing", "a\r\nb\r\n", {"a", "b"}},
        {"CR at the end adds nothing", "a\r", {"a"}},
        {"empty lines are entries", "\na\n\n\nb\n\n", {"", "a", "", "", "b", ""}},
        {"one break alone", "\r\n", {""}},
        {"blanks stay", " a \t\n  \n", {" a \t", "  "}},
        {"NUL ends the text", "a\nb\0c\nd"s, {"a", "b"}},
        {"NUL right after a break", "a\n\0b\n"s, {"a"}},
        {"NUL between CR and LF", "a\r\0\nb"s, {"a"}},
        {"NUL first", "\0a\n"s, {}},
        {"NUL in a UTF-8 marked file",
         "\xEF\xBB\xBF"
         "a\n\0b"s,
         {"a"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeListFile(c.bytes), c.entries);
    }
}

TEST(DecodeListFileTest, OnlyUnmarkedTextGoesThroughTheCodePageDecoder)
{
    using namespace std::string_literals;
    // A stand-in for Windows-1252: byte E9 is "é"; every call is recorded.
    std::vector<std::string> seen;
    // The lambda holds seen by reference, so seen has to be declared first and outlive it. The
    // recorded bytes are copied into strings because a view may not outlast the call.
    const CodePageDecoder latin1 = [&seen](std::string_view bytes) {
        seen.emplace_back(bytes);
        std::string utf8;
        for (const char c : bytes) {
            // Both sides are char, so the comparison holds whether char is signed or not; against
            // the int 0xE9 it would fail where char is signed.
            if (c == '\xE9')
                utf8 += "\xC3\xA9";
            else
                utf8 += c;
        }
        return utf8;
    };
    const struct {
        const char* name;
        std::string bytes;
        Entries entries;
        std::vector<std::string> decoded;
    } kCases[] = {
        {"unmarked text is decoded, then split",
         "caf\xE9\r\nb",
         {"caf\xC3\xA9", "b"},
         {"caf\xE9\r\nb"}},
        {"the text ends at NUL before decoding", "\xE9\0\xE9"s, {"\xC3\xA9"}, {"\xE9"}},
        {"UTF-8 mark: no decoding", "\xEF\xBB\xBF\xC3\xA9", {"\xC3\xA9"}, {}},
        {"UTF-16 mark: no decoding", "\xFF\xFE\xE9\x00"s, {"\xC3\xA9"}, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The cases share one recorder, so calls left from the case before would show up in this
        // one.
        seen.clear();
        EXPECT_EQ(DecodeListFile(c.bytes, latin1), c.entries);
        // Comparing the whole list also checks the number of calls: unmarked text is decoded once
        // as a whole, line breaks included, and not line by line.
        EXPECT_EQ(seen, c.decoded);
    }
}

TEST(DecodeListFileTest, HugeInput)
{
    // A million short lines and a last line of 1 MiB without a break give kLines + 1 entries.
    // Index 999,999 is divisible by 3 and so holds "a", while 999,998 leaves 2 and holds "b".
    constexpr size_t kLines = 1'000'000;
    const std::string longLine(1 << 20, 'x');
    std::string bytes;
    for (size_t i = 0; i < kLines; ++i)
        bytes += (i % 3 == 0) ? "a\r\n" : "b\n";
    bytes += longLine;
    const Entries entries = DecodeListFile(bytes);
    // This has to be an ASSERT, because the lines below index the vector up to kLines.
    ASSERT_EQ(entries.size(), kLines + 1);
    EXPECT_EQ(entries[0], "a");
    EXPECT_EQ(entries[kLines - 1], "a");
    EXPECT_EQ(entries[kLines - 2], "b");
    EXPECT_EQ(entries[kLines], longLine);
}

TEST(ListTextEndTest, FirstNulInTheListsEncoding)
{
    using namespace std::string_literals;
    constexpr size_t kNone = std::string_view::npos;
    // Offsets count bytes from the start of the file, mark included: after FF FE and the two units
    // of "ab", a zero unit is at 6. In UTF-16 a NUL is two zero bytes that begin at an even
    // offset, so the zeros at 3 and 4 in FF FE 61 00 00 62 do not count. The result can be lower
    // than from: an odd offset of 5 goes back to the unit at 4.
    const struct {
        const char* name;
        std::string bytes;
        size_t from;
        size_t end;
    } kCases[] = {
        {"no NUL", "a\nb", 0, kNone},
        {"a zero byte", "a\n\0b\0"s, 0, 2},
        {"UTF-8: a zero byte after the mark",
         "\xEF\xBB\xBF"
         "a\0"s,
         0, 4},
        {"UTF-16 LE: a zero byte inside a unit is text", Utf16Bytes(u"ab", false), 0, kNone},
        {"UTF-16 LE: a zero unit", Utf16Bytes(u"ab", false) + "\0\0c"s, 0, 6},
        {"UTF-16 BE: a zero unit", Utf16Bytes(u"a", true) + "\0\0"s, 0, 4},
        {"UTF-16: the zero bytes of two units are no zero unit",
         "\xFF\xFE"
         "a\0\0b"s,
         0, kNone},
        {"UTF-16: a lone zero byte at the end", Utf16Bytes(u"a", false) + "\0"s, 0, kNone},
        {"looked for from an offset", "\0a\0"s, 1, 2},
        {"UTF-16: an odd offset looks at its whole unit", Utf16Bytes(u"a", false) + "\0\0"s, 5, 4},
        {"UTF-16: an offset inside the mark", "\xFF\xFE\0\0"s, 1, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ListTextEnd(c.bytes, c.from), c.end);
    }
}

TEST(ListTextEndTest, PieceByPieceFindsWhatTheWholeFinds)
{
    // A reader scans each new piece once, from where the last one ended; a mark cut between
    // pieces must not hide a later zero unit, nor a zero byte inside a unit end the text.
    using namespace std::string_literals;
    const std::string kFiles[] = {
        Utf16Bytes(u"ab\r\ncd", false) + "\0\0tail"s,
        Utf16Bytes(u"\u0100\u0200", true) + "\0\0"s,
        "\xEF\xBB\xBF"
        "one\ntwo\0three"s,
        "plain\0"s,
    };
    for (const std::string& file : kFiles) {
        // Sizes 1 to 4 put the cuts inside marks, inside units and between them.
        for (size_t piece = 1; piece <= 4; ++piece) {
            SCOPED_TRACE("piece of " + std::to_string(piece));
            size_t end = std::string_view::npos;
            // The prefix handed over starts at byte 0 each time, so the mark stays visible while
            // read moves on. In the first file with pieces of 1, the zero unit is at 14: the
            // prefix of 15 bytes shows half of it and finds nothing, and the next call starts at
            // 15 and still answers 14.
            for (size_t read = 0; read < file.size() && end == std::string_view::npos;
                 read += piece)
                end = ListTextEnd(std::string_view(file).substr(0, read + piece), read);
            EXPECT_EQ(end, ListTextEnd(file));
            EXPECT_EQ(DecodeListFile(file), DecodeListFile(file.substr(0, end)));
        }
    }
}

} // namespace
} // namespace kairon
