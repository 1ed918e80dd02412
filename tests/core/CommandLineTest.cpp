#include "core/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kairon {
namespace {

TEST(SplitCommandLineTest, Arguments)
{
    using namespace std::string_literals;
    using Arguments = std::vector<std::string>;
    const struct {
        const char* name;
        std::string line;
        Arguments arguments;
    } kCases[] = {
        {"empty line", "", {}},
        {"program only", "kairon.exe", {}},
        {"one argument", "kairon.exe C:\\list.tmp", {"C:\\list.tmp"}},
        {"quoted program and list file with blanks",
         "\"C:\\Program Files\\Kairon\\kairon.exe\" \"C:\\My Lists\\l.tmp\" C:\\a.txt",
         {"C:\\My Lists\\l.tmp", "C:\\a.txt"}},
        {"further arguments kept", "k a b c d", {"a", "b", "c", "d"}},
        {"blanks before the program", "  \t k a", {"a"}},
        {"control characters separate",
         "k\ta\r\nb\x01"
         "c\x1F"
         "d e",
         {"a", "b", "c", "d", "e"}},
        {"empty quoted argument is none", "k \"\"", {}},
        {"empty quoted arguments are skipped", "k \"\" \"\"\"\" a", {"a"}},
        {"quoted blank is an argument", "k \" \"", {" "}},
        {"quotes may start mid-word", "k a\"b c\"d", {"ab cd"}},
        {"adjacent quoted stretches join", "k \"a\"\"b\"", {"ab"}},
        {"empty stretch mid-word", "k a\"\"b", {"ab"}},
        {"control characters inside quotes stay", "k \"a\tb\"", {"a\tb"}},
        {"unclosed quote runs to the end", "k \"C:\\My Lists\\l.tmp", {"C:\\My Lists\\l.tmp"}},
        {"lone quote at the end", "k a \"", {"a"}},
        {"backslash before a quote is no escape", "k \"C:\\Dir\\\" b", {"C:\\Dir\\", "b"}},
        {"UTF-8 bytes are no separators",
         "k Gr\xC3\xBC\xC3\x9F"
         "e.txt \xD0\x96 \xE3\x80\x80",
         {"Gr\xC3\xBC\xC3\x9F"
          "e.txt",
          "\xD0\x96", "\xE3\x80\x80"}},
        {"NUL ends the line", "k a\0b"s, {"a"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitCommandLine(c.line), c.arguments);
    }
}

} // namespace
} // namespace kairon
